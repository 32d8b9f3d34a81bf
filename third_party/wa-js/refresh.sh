#!/bin/sh
# Replaces the pinned in-page library with another published version, so the injected script
# can follow the chat page's changes without a new program release:
#
#     third_party/wa-js/refresh.sh 4.6.0
#
# Needs npm and the network; the build itself never does. Rebuild afterwards and run the
# contract test (ctest -R WppContract): it fails when the new version lost a function the
# adapter calls.
set -eu

version=${1:-}
case "$version" in
  ''|*[!0-9A-Za-z.+-]*) echo "usage: $0 VERSION (for example 4.6.0)" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@wppconnect/wa-js@$version" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work"
package="$work/package"
test -s "$package/dist/wppconnect-wa.js" || { echo "the package has no dist/wppconnect-wa.js" >&2; exit 1; }

cp "$package/dist/wppconnect-wa.js" "$here/wppconnect-wa.js"
cp "$package/LICENSE" "$here/LICENSE"
if [ -f "$package/dist/wppconnect-wa.js.LICENSE.txt" ]; then
  cp "$package/dist/wppconnect-wa.js.LICENSE.txt" "$here/wppconnect-wa.js.LICENSE.txt"
fi
if [ -f "$package/NOTICE" ]; then
  cp "$package/NOTICE" "$here/NOTICE"
fi
echo "$version" > "$here/VERSION"
echo "wa-js $version in $here"
