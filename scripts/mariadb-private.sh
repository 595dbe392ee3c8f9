#!/usr/bin/env bash
# A private MariaDB server for the database tests, in a temporary folder of its own.
#
#   mariadb-private.sh start   starts it and prints "export NAME=value" lines for eval:
#                              QUILLMAR_TEST_MYSQL_HOST, _PORT, _SOCKET, _USER, _PASSWORD,
#                              _DB (a database loaded from sql/schema/*.sql) and _DIR
#   mariadb-private.sh stop [folder]
#                              stops the server started in that folder (default: the one
#                              named by QUILLMAR_TEST_MYSQL_DIR) and removes the folder
#
# The server listens on 127.0.0.1 at a free port and on a Unix socket in its folder; it
# never reads the machine's option files and never touches another server.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
marker=.quillmar-private-mariadb

log() { echo "mariadb-private: $*" >&2; }
# shellcheck source=privateserver.sh
source "$(dirname "$0")/privateserver.sh"

free_port() {
  local py
  for py in /usr/bin/python3 python3; do
    if command -v "$py" >/dev/null 2>&1; then
      "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()' && return 0
    fi
  done
  # Without Python: a random high port that nothing listens on yet.
  local port
  for _ in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return 0; fi
  done
  return 1
}

# Stops the server of a folder and removes the folder; only folders this script made.
stop_folder() {
  local dir=$1
  [[ -n "$dir" && -d "$dir" ]] || return 0
  if [[ ! -f "$dir/$marker" ]]; then
    log "refusing to remove $dir: not a private server folder"
    return 1
  fi
  local pidfile=$dir/mariadbd.pid
  [[ -f "$pidfile" ]] || pidfile=$dir/mariadbd.pid.launch
  if [[ -f "$pidfile" ]]; then
    local pid
    pid=$(cat "$pidfile")
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      stop_pid "$pid" server
    fi
  fi
  rm -rf -- "$dir"
}

start() {
  local mariadbd install_db client
  mariadbd=$(find_tool mariadbd mysqld) || { log "mariadbd not found (package mariadb-server)"; exit 1; }
  install_db=$(find_tool mariadb-install-db mysql_install_db) || { log "mariadb-install-db not found"; exit 1; }
  client=$(find_tool mariadb mysql) || { log "mariadb client not found (package mariadb-client)"; exit 1; }

  # Memory-backed when there is room: tests create many databases, and every table
  # created costs file syncs on a disk. Unix socket paths are limited to 107 bytes.
  local base=${TMPDIR:-/tmp}
  local shm_free
  shm_free=$(df -Pk /dev/shm 2>/dev/null | awk 'NR==2 {print $4}')
  if [[ -w /dev/shm && ${shm_free:-0} -ge 1048576 ]]; then base=/dev/shm; fi
  if (( ${#base} > 60 )); then base=/tmp; fi
  local dir
  dir=$(mktemp -d "$base/quillmar-mariadb.XXXXXX")
  touch "$dir/$marker"
  trap 'stop_folder "$dir"' ERR

  local run_as=()
  if [[ $(id -u) -eq 0 ]]; then run_as=(--user=root); fi

  local user=quillmar_test
  local password
  password=$(random_password)
  # The administrator is the calling system user over the socket only; the tests log in as
  # a user with a password, which is made once the server runs.
  local admin
  admin=$(id -un)
  # Its own temporary folder: the bootstrap server's temporary tables must not meet another's in /tmp.
  if ! "$install_db" --no-defaults --datadir="$dir/data" --tmpdir="$dir" "${run_as[@]}" \
        --auth-root-authentication-method=socket --auth-root-socket-user="$admin" \
        --skip-test-db >"$dir/install.log" 2>&1; then
    log "mariadb-install-db failed:"; cat "$dir/install.log" >&2
    stop_folder "$dir"; exit 1
  fi

  local socket=$dir/mariadbd.sock
  local port started=0
  for _attempt in 1 2 3; do
    port=$(free_port) || { log "no free port"; stop_folder "$dir"; exit 1; }
    "$mariadbd" --no-defaults "${run_as[@]}" \
      --datadir="$dir/data" --tmpdir="$dir" --socket="$socket" --pid-file="$dir/mariadbd.pid" \
      --log-error="$dir/error.log" --bind-address=127.0.0.1 --port="$port" \
      --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
      --innodb-buffer-pool-size=64M --innodb-log-file-size=16M \
      --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0 --innodb-file-per-table=0 --innodb-flush-method=fsync \
      --max-allowed-packet=32M --max-connections=400 \
      </dev/null >/dev/null 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/mariadbd.pid.launch"
    for _ in $(seq 1 600); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if "$client" --no-defaults --socket="$socket" --user="$admin" \
           --connect-timeout=2 -e 'SELECT 1' >/dev/null 2>&1; then
        started=1; break
      fi
      sleep 0.1
    done
    [[ $started -eq 1 ]] && break
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    log "server did not start on port $port, retrying"
  done
  if [[ $started -ne 1 ]]; then
    log "mariadbd did not start:"; tail -n 40 "$dir/error.log" >&2 || true
    stop_folder "$dir"; exit 1
  fi

  # The test user may give rights, so that tests make the logins of a site whose users hold
  # rights on some databases only.
  if ! "$client" --no-defaults --socket="$socket" --user="$admin" <<SQL
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1' WITH GRANT OPTION;
SQL
  then
    log "creating the test user failed"; stop_folder "$dir"; exit 1
  fi

  local db=quillmar_test
  MYSQL_PWD=$password "$client" --no-defaults --socket="$socket" --user="$user" \
    -e "CREATE DATABASE $db CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci"
  local file
  while IFS= read -r file; do
    if ! MYSQL_PWD=$password "$client" --no-defaults --socket="$socket" --user="$user" \
           --database="$db" <"$file"; then
      log "loading $(basename "$file") failed"
      stop_folder "$dir"; exit 1
    fi
  done < <(LC_ALL=C ls -1 "$root"/sql/schema/*.sql | LC_ALL=C sort)

  trap - ERR
  printf 'export QUILLMAR_TEST_MYSQL_HOST=%q\n' 127.0.0.1
  printf 'export QUILLMAR_TEST_MYSQL_PORT=%q\n' "$port"
  printf 'export QUILLMAR_TEST_MYSQL_SOCKET=%q\n' "$socket"
  printf 'export QUILLMAR_TEST_MYSQL_USER=%q\n' "$user"
  printf 'export QUILLMAR_TEST_MYSQL_PASSWORD=%q\n' "$password"
  printf 'export QUILLMAR_TEST_MYSQL_DB=%q\n' "$db"
  printf 'export QUILLMAR_TEST_MYSQL_DIR=%q\n' "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop_folder "${2:-${QUILLMAR_TEST_MYSQL_DIR:-}}" ;;
  *) echo "usage: $0 start | stop [folder]" >&2; exit 2 ;;
esac
