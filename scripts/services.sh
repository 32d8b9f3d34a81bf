# Throwaway services for the tests and the demo: a MariaDB server with its own data folder
# under a temporary directory (unix socket, a loopback port) and a private D-Bus session bus.
# Source this file, call services_start, and services_stop when done (also on failure).

services_tmp=""
services_mysql_pid=""
services_dbus_pid=""

services_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

services_start_mariadb() {
  local data="$services_tmp/mysql" sock="$services_tmp/mysql.sock" port
  port=$(services_free_port)
  mkdir -p "$data"
  mariadb-install-db --no-defaults --datadir="$data" --user="$(id -un)" \
    --auth-root-authentication-method=normal --skip-test-db >"$services_tmp/mysql-install.log" 2>&1
  mariadbd --no-defaults --datadir="$data" --socket="$sock" --port="$port" --bind-address=127.0.0.1 \
    --pid-file="$services_tmp/mysql.pid" --user="$(id -un)" --skip-log-bin --innodb-buffer-pool-size=64M \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --log-error="$services_tmp/mysql.err" &
  services_mysql_pid=$!
  local i
  for i in $(seq 1 150); do
    if mariadb --no-defaults -uroot --socket="$sock" -e 'select 1' >/dev/null 2>&1; then break; fi
    if ! kill -0 "$services_mysql_pid" 2>/dev/null; then
      cat "$services_tmp/mysql.err" >&2; return 1
    fi
    sleep 0.2
  done
  mariadb --no-defaults -uroot --socket="$sock" <<SQL
CREATE USER 'mensora'@'localhost' IDENTIFIED BY 'mensora';
CREATE USER 'mensora'@'127.0.0.1' IDENTIFIED BY 'mensora';
GRANT ALL PRIVILEGES ON *.* TO 'mensora'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO 'mensora'@'127.0.0.1' WITH GRANT OPTION;
SQL
  export MENSORA_TEST_MYSQL_HOST=127.0.0.1
  export MENSORA_TEST_MYSQL_PORT=$port
  export MENSORA_TEST_MYSQL_SOCKET=$sock
  export MENSORA_TEST_MYSQL_USER=mensora
  export MENSORA_TEST_MYSQL_PASSWORD=mensora
  export MENSORA_TEST_MYSQL_PID=$services_mysql_pid
  export MENSORA_TEST_MYSQL_DATADIR=$data
  echo "services: MariaDB on 127.0.0.1:$port"
}

services_start_dbus() {
  local out
  out=$(dbus-daemon --config-file=/usr/share/dbus-1/session.conf --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  services_dbus_pid=$(echo "$out" | sed -n 2p)
  echo "services: D-Bus session bus at $DBUS_SESSION_BUS_ADDRESS"
}

services_start() {
  services_tmp=$(mktemp -d "${TMPDIR:-/tmp}/mensora-services.XXXXXX")
  export MENSORA_TEST_TMP=$services_tmp
  services_start_mariadb
  services_start_dbus
}

services_stop() {
  if [ -n "$services_mysql_pid" ] && kill -0 "$services_mysql_pid" 2>/dev/null; then
    kill "$services_mysql_pid" 2>/dev/null || true
    wait "$services_mysql_pid" 2>/dev/null || true
  fi
  if [ -n "$services_dbus_pid" ]; then
    kill "$services_dbus_pid" 2>/dev/null || true
  fi
  [ -n "$services_tmp" ] && rm -rf "$services_tmp"
  services_mysql_pid=""; services_dbus_pid=""; services_tmp=""
}
