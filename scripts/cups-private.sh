#!/usr/bin/env bash
# A private CUPS server with one PDF queue for the printing tests, in a temporary folder.
#
#   cups-private.sh start   starts it and prints "export NAME=value" lines for eval:
#                           CUPS_SERVER (its socket), QUILLMAR_TEST_CUPS_QUEUE (the PDF
#                           queue), QUILLMAR_TEST_CUPS_OUT (where the queue's PDF files go)
#                           and QUILLMAR_TEST_CUPS_DIR
#   cups-private.sh stop [folder]
#                           stops the server of that folder (default: QUILLMAR_TEST_CUPS_DIR)
#                           and removes the folder
#
# The server listens only on a Unix socket in its folder and never reads the machine's
# configuration. The queue prints through cups-pdf (printer-driver-cups-pdf), which must
# run as root and writes each job as "<title>...pdf" into the PDF folder of the job's user
# ($HOME/PDF, from /etc/cups/cups-pdf.conf); without root the server is not started.
set -euo pipefail

marker=.quillmar-private-cups
log() { echo "cups-private: $*" >&2; }

find_tool() {
  local name=$1 dir
  command -v "$name" 2>/dev/null && return 0
  for dir in /usr/sbin /usr/local/sbin /usr/bin; do
    [[ -x "$dir/$name" ]] && { echo "$dir/$name"; return 0; }
  done
  return 1
}

stop_folder() {
  local dir=$1
  [[ -n "$dir" && -d "$dir" ]] || return 0
  if [[ ! -f "$dir/$marker" ]]; then
    log "refusing to remove $dir: not a private CUPS folder"
    return 1
  fi
  if [[ -f "$dir/cupsd.pid" ]]; then
    local pid
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$dir"
}

start() {
  local cupsd lpadmin
  cupsd=$(find_tool cupsd) || { log "cupsd is not installed (package cups)"; return 1; }
  lpadmin=$(find_tool lpadmin) || { log "lpadmin is not installed (package cups-client)"; return 1; }
  local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  [[ -x /usr/lib/cups/backend/cups-pdf && -f $ppd ]] || { log "cups-pdf is not installed (package printer-driver-cups-pdf)"; return 1; }
  [[ $(id -u) -eq 0 ]] || { log "cups-pdf runs only for a server started as root"; return 1; }
  local home
  home=$(getent passwd "$(id -un)" | cut -d: -f6)
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-cups.XXXXXX")
  touch "$dir/$marker"
  mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/ppd"
  local sock=$dir/cups.sock
  cat > "$dir/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Sandboxing Relaxed
CONF
  # Run as root, cupsd hands jobs to backends as the unprivileged lp user: it must reach
  # the folder.
  chmod 755 "$dir"
  # In the foreground of a session of its own, so that its id is known and it outlives
  # this script.
  setsid "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! > "$dir/cupsd.pid"
  for _ in $(seq 1 50); do [[ -S "$sock" ]] && break; sleep 0.1; done
  if [[ ! -S "$sock" ]]; then
    log "cupsd did not start: $(cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -3)"
    stop_folder "$dir"; return 1
  fi
  local queue=QuillmarPDF
  if ! CUPS_SERVER=$sock "$lpadmin" -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>"$dir/log/lpadmin.out"; then
    log "the queue was not made: $(cat "$dir/log/lpadmin.out")"
    stop_folder "$dir"; return 1
  fi
  CUPS_SERVER=$sock "$lpadmin" -d "$queue" 2>/dev/null || true
  echo "export CUPS_SERVER=$sock"
  echo "export QUILLMAR_TEST_CUPS_QUEUE=$queue"
  echo "export QUILLMAR_TEST_CUPS_OUT=$home/PDF"
  echo "export QUILLMAR_TEST_CUPS_DIR=$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop_folder "${2:-${QUILLMAR_TEST_CUPS_DIR:-}}" ;;
  *) echo "usage: $0 start|stop [folder]" >&2; exit 2 ;;
esac
