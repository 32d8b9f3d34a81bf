#!/usr/bin/env bash
# install_test.sh cmake|deb BUILD_DIR VERSION
# Installs the product into a scratch root (cmake --install with DESTDIR, or the .deb built by
# CPack and unpacked with dpkg -x), checks what landed there and runs the installed program.
set -euo pipefail

method=$1 build=$2 version=$3
scratch=$(mktemp -d "$build/install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case $method in
cmake)
  DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log"
  ;;
deb)
  (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
  deb=$(ls "$scratch"/package/*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  # The library scan and the drivers loaded at run time.
  for package in libqt6widgets6 libqt6webenginecore6 libqt6sql6-mysql libqt6webenginecore6-bin; do
    [[ $depends == *"$package"* ]] || fail "the package does not depend on $package: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
  dpkg -x "$deb" "$root"
  ;;
*)
  fail "unknown method $method"
  ;;
esac

for file in bin/mensora share/mensora/js.abr share/applications/mensora.desktop share/mensora/autostart/mensora.desktop \
  share/icons/hicolor/scalable/apps/mensora.svg share/metainfo/org.mensora.Mensora.metainfo.xml \
  share/man/man1/mensora.1.gz lib/systemd/user/mensora.service; do
  [ -f "$root/usr/$file" ] || fail "not installed: /usr/$file"
done
# Only the product: no simulator, tests or benchmarks.
extra=$(find "$root/usr/bin" -type f ! -name mensora)
[ -z "$extra" ] || fail "more than the product installed: $extra"

grep -qx 'ExecStart=/usr/bin/mensora $MENSORA_ARGS' "$root/usr/lib/systemd/user/mensora.service" ||
  fail "the unit does not start /usr/bin/mensora"
desktop-file-validate "$root/usr/share/applications/mensora.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/org.mensora.Mensora.metainfo.xml" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log"; fail "AppStream metadata"; }
warnings=$(man --warnings -l "$root/usr/share/man/man1/mensora.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page: $warnings"

out=$("$root/usr/bin/mensora" --version)
[ "$out" = "mensora $version" ] || fail "--version said: $out"

# Installed, the program keeps its files in the user's folders, never beside itself.
help() {
  env -u MENSORA_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$scratch/home" "$@" "$root/usr/bin/mensora" --help
}
expect_folders() {
  local out=$1 settings=$2 data=$3
  grep -Eq "^  settings \(.*\): +$settings/\$" <<<"$out" || fail "settings folder not $settings: $out"
  grep -Eq "^  data \(.*\): +$data/\$" <<<"$out" || fail "data folder not $data: $out"
}
expect_folders "$(help)" "$scratch/home/.config/mensora" "$scratch/home/.local/share/mensora"
expect_folders "$(help XDG_CONFIG_HOME="$scratch/cfg" XDG_DATA_HOME="$scratch/data")" "$scratch/cfg/mensora" "$scratch/data/mensora"
echo "installed by $method and ran mensora $version"
