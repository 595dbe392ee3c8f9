# Sourced by the scripts that start private database servers for the tests; each defines
# log() before it sources this.

find_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    for dir in /usr/sbin /usr/local/sbin /usr/bin; do
      if [[ -x "$dir/$name" ]]; then echo "$dir/$name"; return 0; fi
    done
  done
  return 1
}

random_password() {
  head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24
}

# Stops a server process: asks it to end, and kills it after 30 s. The second argument names
# it in the log ("server", "node").
stop_pid() {
  local pid=$1 what=$2
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  log "$what $pid did not stop in 30 s; killing it"
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.2
}
