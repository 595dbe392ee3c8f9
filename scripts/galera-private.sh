#!/usr/bin/env bash
# A private three-node MariaDB Galera cluster for the cluster tests, in a temporary folder of
# its own.
#
#   galera-private.sh start    starts the cluster and prints "export NAME=value" lines for
#                              eval: QUILLMAR_TEST_GALERA_HOST, _PORTS (the three client ports,
#                              comma-separated, node 1 first), _USER, _PASSWORD, _DIR and
#                              _SCRIPT (this script, for the tests that revive a node)
#   galera-private.sh revive [folder]
#                              starts again every node of that cluster that is not running
#                              and waits until each is synced
#   galera-private.sh stop [folder]
#                              stops every node of the cluster started in that folder
#                              (default: QUILLMAR_TEST_GALERA_DIR) and removes the folder
#
# Every node listens on 127.0.0.1 only (client, replication, state transfer ports) and on a
# Unix socket in its folder. Each node reads only the option file this script writes into
# its folder, never the machine's. Node 1 starts a new cluster; nodes 2 and 3 join it and
# receive its state by rsync (the joiner runs an rsync daemon on its loopback state transfer
# port while it receives). A node revived after a crash catches up from a peer's cache.
set -euo pipefail

marker=.quillmar-private-galera
nodes=(1 2 3)

log() { echo "galera-private: $*" >&2; }
# shellcheck source=privateserver.sh
source "$(dirname "$0")/privateserver.sh"

find_provider() {
  local path
  for path in /usr/lib/galera/libgalera_smm.so /usr/lib/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so \
              /usr/lib/x86_64-linux-gnu/galera/libgalera_smm.so; do
    if [[ -f "$path" ]]; then echo "$path"; return 0; fi
  done
  return 1
}

# Free loopback ports, one a line; held open together so that no two answers are the same.
free_ports() {
  local count=$1 py
  for py in /usr/bin/python3 python3; do
    if command -v "$py" >/dev/null 2>&1; then
      "$py" - "$count" <<'PY' && return 0
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket(); s.bind(("127.0.0.1", 0)); held.append(s)
print("\n".join(str(s.getsockname()[1]) for s in held))
PY
    fi
  done
  local port n=0
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; n=$((n + 1)); fi
    (( n < count )) || return 0
  done
  return 1
}

node_pid() {
  local node_dir=$1 pidfile
  for pidfile in "$node_dir/mariadbd.pid" "$node_dir/mariadbd.pid.launch"; do
    if [[ -f "$pidfile" ]]; then
      local pid
      pid=$(cat "$pidfile")
      if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then echo "$pid"; return 0; fi
    fi
  done
  return 1
}

# The node's state as the admin sees it over its socket ("Synced" when it serves clients).
node_state() {
  local node_dir=$1
  "$client" --no-defaults --socket="$node_dir/mariadbd.sock" --user="$admin" --connect-timeout=2 \
    -N -B -e "SHOW STATUS LIKE 'wsrep_local_state_comment'" 2>/dev/null | awk '{print $2}'
}

# Starts one node from its option file and waits (at most 120 s) until it is synced.
start_node() {
  local dir=$1 n=$2 bootstrap=${3:-}
  local node_dir=$dir/node$n
  local args=(--defaults-file="$node_dir/my.cnf")
  [[ -z "$bootstrap" ]] || args+=(--wsrep-new-cluster)
  [[ $(id -u) -ne 0 ]] || args+=(--user=root)
  rm -f "$node_dir/mariadbd.pid"
  # A joiner's rsync daemon drops root's rights to "nobody", which must be able to write
  # the data folder it receives.
  if [[ -z "$bootstrap" && $(id -u) -eq 0 ]]; then
    mkdir -p "$node_dir/data"
    chown -R nobody "$node_dir/data"
  fi
  "$mariadbd" "${args[@]}" </dev/null >>"$node_dir/console.log" 2>&1 &
  local pid=$!
  echo "$pid" >"$node_dir/mariadbd.pid.launch"
  for _ in $(seq 1 1200); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if [[ $(node_state "$node_dir") == Synced ]]; then return 0; fi
    sleep 0.1
  done
  log "node $n did not reach the synced state:"
  tail -n 30 "$node_dir/error.log" >&2 || true
  return 1
}

stop_node() {
  local node_dir=$1 pid
  pid=$(node_pid "$node_dir") || return 0
  stop_pid "$pid" node
}

# Stops the nodes of a folder and removes the folder; only folders this script made. The
# joiners go first, so that the last node to leave is a clean one.
stop_folder() {
  local dir=$1
  [[ -n "$dir" && -d "$dir" ]] || return 0
  if [[ ! -f "$dir/$marker" ]]; then
    log "refusing to remove $dir: not a private cluster folder"
    return 1
  fi
  local n
  for n in 3 2 1; do stop_node "$dir/node$n"; done
  rm -rf -- "$dir"
}

find_tools() {
  mariadbd=$(find_tool mariadbd mysqld) || { log "mariadbd not found (package mariadb-server)"; exit 1; }
  client=$(find_tool mariadb mysql) || { log "mariadb client not found (package mariadb-client)"; exit 1; }
  admin=$(id -un)
}

write_options() {
  local dir=$1 n=$2 provider=$3 cluster=$4 client_port=$5 group_port=$6 ist_port=$7 sst_port=$8
  local node_dir=$dir/node$n
  # A Galera node needs row events and interleaved auto-increment locks. The short lock wait:
  # a node's applier sometimes fails to abort a local transaction that is just starting to
  # wait for a lock ("BF lock wait long" in the log); the applier then waits until that
  # transaction's own wait times out, and the whole cluster with it (flow control). The
  # server's 50 s made such stalls last 50 s; 5 s keeps them short. The aborted transaction
  # still ends as a deadlock, which the program runs again.
  cat >"$node_dir/my.cnf" <<CNF
[mariadbd]
datadir=$node_dir/data
tmpdir=$node_dir
socket=$node_dir/mariadbd.sock
pid-file=$node_dir/mariadbd.pid
log-error=$node_dir/error.log
bind-address=127.0.0.1
port=$client_port
skip-name-resolve
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
max-allowed-packet=32M
max-connections=200
innodb-buffer-pool-size=64M
innodb-log-file-size=16M
innodb-flush-log-at-trx-commit=0
innodb-doublewrite=0
innodb-file-per-table=0
innodb-flush-method=fsync
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=quillmar_test
wsrep-cluster-address=gcomm://$cluster
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1:$group_port
wsrep-node-incoming-address=127.0.0.1:$client_port
wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$group_port;ist.recv_addr=127.0.0.1:$ist_port;gcache.size=32M;evs.suspect_timeout=PT3S;evs.inactive_timeout=PT6S;evs.install_timeout=PT4S"
wsrep-sst-method=rsync
wsrep-sst-receive-address=127.0.0.1:$sst_port
wsrep-slave-threads=2
innodb-lock-wait-timeout=5

[sst]
progress=0
CNF
}

start() {
  find_tools
  local install_db provider
  install_db=$(find_tool mariadb-install-db mysql_install_db) || { log "mariadb-install-db not found"; exit 1; }
  provider=$(find_provider) || { log "the Galera provider libgalera_smm.so was not found (package galera-4)"; exit 1; }

  local base=${TMPDIR:-/tmp}
  local shm_free
  shm_free=$(df -Pk /dev/shm 2>/dev/null | awk 'NR==2 {print $4}')
  if [[ -w /dev/shm && ${shm_free:-0} -ge 2097152 ]]; then base=/dev/shm; fi
  if (( ${#base} > 50 )); then base=/tmp; fi
  local dir
  dir=$(mktemp -d "$base/quillmar-galera.XXXXXX")
  touch "$dir/$marker"
  trap 'stop_folder "$dir"' ERR

  local ports
  mapfile -t ports < <(free_ports 12) || true
  if (( ${#ports[@]} != 12 )); then log "no free ports"; stop_folder "$dir"; exit 1; fi
  local cluster="" n
  for n in "${nodes[@]}"; do
    cluster+="${cluster:+,}127.0.0.1:${ports[$(( (n - 1) * 4 + 1 ))]}"
  done
  for n in "${nodes[@]}"; do
    mkdir -p "$dir/node$n"
    local i=$(( (n - 1) * 4 ))
    write_options "$dir" "$n" "$provider" "$cluster" "${ports[$i]}" "${ports[$((i + 1))]}" \
      "${ports[$((i + 2))]}" "${ports[$((i + 3))]}"
  done

  find_tool rsync >/dev/null || { log "rsync not found (package rsync)"; exit 1; }

  local run_as=()
  if [[ $(id -u) -eq 0 ]]; then run_as=(--user=root); fi
  if ! "$install_db" --defaults-file="$dir/node1/my.cnf" "${run_as[@]}" --wsrep-on=OFF \
        --auth-root-authentication-method=socket --auth-root-socket-user="$admin" \
        --skip-test-db >"$dir/install.log" 2>&1; then
    log "mariadb-install-db failed:"; cat "$dir/install.log" >&2
    stop_folder "$dir"; exit 1
  fi

  start_node "$dir" 1 bootstrap || { stop_folder "$dir"; exit 1; }

  local user=quillmar_test password
  password=$(random_password)
  if ! "$client" --no-defaults --socket="$dir/node1/mariadbd.sock" --user="$admin" <<SQL
CREATE USER '$user'@'localhost' IDENTIFIED BY '$password';
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
SQL
  then
    log "creating the test user failed"; stop_folder "$dir"; exit 1
  fi
  for n in 2 3; do
    start_node "$dir" "$n" || { stop_folder "$dir"; exit 1; }
  done

  trap - ERR
  printf 'export QUILLMAR_TEST_GALERA_HOST=%q\n' 127.0.0.1
  printf 'export QUILLMAR_TEST_GALERA_PORTS=%q\n' "${ports[0]},${ports[4]},${ports[8]}"
  printf 'export QUILLMAR_TEST_GALERA_USER=%q\n' "$user"
  printf 'export QUILLMAR_TEST_GALERA_PASSWORD=%q\n' "$password"
  printf 'export QUILLMAR_TEST_GALERA_DIR=%q\n' "$dir"
  printf 'export QUILLMAR_TEST_GALERA_SCRIPT=%q\n' "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
}

revive() {
  local dir=$1 n
  [[ -f "$dir/$marker" ]] || { log "$dir is not a private cluster folder"; exit 1; }
  find_tools
  for n in "${nodes[@]}"; do
    if ! node_pid "$dir/node$n" >/dev/null; then
      start_node "$dir" "$n" || exit 1
    fi
  done
}

case "${1:-}" in
  start) start ;;
  revive) revive "${2:-${QUILLMAR_TEST_GALERA_DIR:-}}" ;;
  stop) stop_folder "${2:-${QUILLMAR_TEST_GALERA_DIR:-}}" ;;
  *) echo "usage: $0 start | revive [folder] | stop [folder]" >&2; exit 2 ;;
esac
