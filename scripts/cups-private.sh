#!/usr/bin/env bash
# A private CUPS server with PDF queues for the printing tests, in a temporary folder.
#
#   cups-private.sh start   starts it and prints "export NAME=value" lines for eval:
#                           CUPS_SERVER (its socket), QUILLMAR_TEST_CUPS_FILE_QUEUE (the
#                           queue that keeps each job as it was printed),
#                           QUILLMAR_TEST_CUPS_FILE_OUT (its folder), QUILLMAR_TEST_CUPS_QUEUE
#                           (the cups-pdf queue, as root only), QUILLMAR_TEST_CUPS_OUT (where
#                           that queue's PDF files go) and QUILLMAR_TEST_CUPS_DIR
#   cups-private.sh stop [folder]
#                           stops the server of that folder (default: QUILLMAR_TEST_CUPS_DIR)
#                           and removes the folder
#
# The server listens only on a Unix socket in its folder and never reads the machine's
# configuration. The file queue ("QuillmarAsPrinted") runs no filter: a backend of the
# folder writes each job's file unchanged as "<job id>-<title>.pdf" into its out folder, so
# that the text and pictures a program printed can be read back. The PDF queue
# ("QuillmarPDF") prints through cups-pdf (printer-driver-cups-pdf), which renders the
# pages again, must run as root and writes each job as "<title>...pdf" into the PDF folder
# of the job's user ($HOME/PDF, from /etc/cups/cups-pdf.conf); without root it is left out.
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
  local serverbin=/usr/lib/cups
  [[ -d $serverbin/filter ]] || { log "the CUPS filters are not installed (package cups-filters)"; return 1; }
  local ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  local cupspdf=1
  if [[ ! -x $serverbin/backend/cups-pdf || ! -f $ppd ]]; then
    log "cups-pdf is not installed (package printer-driver-cups-pdf): no PDF queue"
    cupspdf=0
  elif [[ $(id -u) -ne 0 ]]; then
    log "cups-pdf runs only for a server started as root: no PDF queue"
    cupspdf=0
  fi
  local home
  home=$(getent passwd "$(id -un)" | cut -d: -f6)
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quillmar-cups.XXXXXX")
  touch "$dir/$marker"
  mkdir -p "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/ppd" "$dir/out" "$dir/bin/backend"
  # The server's programs: the machine's filters and cups-pdf, and the backend of the file
  # queue.
  local part
  for part in "$serverbin"/*; do
    [[ $(basename "$part") == backend ]] || ln -s "$part" "$dir/bin/"
  done
  [[ $cupspdf -eq 0 ]] || ln -s "$serverbin/backend/cups-pdf" "$dir/bin/backend/cups-pdf"
  cat > "$dir/bin/backend/asprinted" <<'BACKEND'
#!/bin/sh
# Writes the job's file unchanged as "<job id>-<title>.pdf" into the folder of the device
# (asprinted:/folder); without arguments it names itself to the server.
if [ $# -eq 0 ]; then
  echo 'file asprinted "Unknown" "Files as printed"'
  exit 0
fi
folder=${DEVICE_URI#asprinted:}
title=$(printf '%s' "$3" | tr -c 'A-Za-z0-9.-' '_')
name="$folder/$1-$title.pdf"
if [ $# -ge 6 ]; then cp "$6" "$name.part" || exit 1; else cat > "$name.part" || exit 1; fi
chmod 644 "$name.part"
mv "$name.part" "$name"
BACKEND
  chmod 755 "$dir/bin/backend/asprinted"
  # The backend runs as the unprivileged lp user when the server runs as root.
  chmod 777 "$dir/out"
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
ServerBin $dir/bin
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
  # The file queue is a colour printer of any paper size that takes PDF as it comes: no
  # filter runs between the program and the backend.
  cat > "$dir/ppd/asprinted.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ASPRINT.PPD"
*Manufacturer: "Quillmar"
*Product: "(As printed)"
*ModelName: "Quillmar as printed"
*ShortNickName: "Quillmar as printed"
*NickName: "Quillmar as printed"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *ColorModel/Color Mode: PickOne
*DefaultColorModel: RGB
*ColorModel RGB/Color: ""
*ColorModel Gray/Grayscale: ""
*CloseUI: *ColorModel
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: ""
*PageSize Letter/Letter: ""
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: ""
*PageRegion Letter/Letter: ""
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
*VariablePaperSize: True
*MaxMediaWidth: "2000"
*MaxMediaHeight: "2000"
*HWMargins: 0 0 0 0
*CustomPageSize True: ""
*ParamCustomPageSize Width: 1 points 36 2000
*ParamCustomPageSize Height: 2 points 36 2000
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
PPD
  local files=QuillmarAsPrinted
  if ! CUPS_SERVER=$sock "$lpadmin" -p "$files" -E -v "asprinted:$dir/out" -P "$dir/ppd/asprinted.ppd" \
      2>"$dir/log/lpadmin.out"; then
    log "the file queue was not made: $(cat "$dir/log/lpadmin.out")"
    stop_folder "$dir"; return 1
  fi
  local queue=QuillmarPDF
  if [[ $cupspdf -eq 1 ]]; then
    if ! CUPS_SERVER=$sock "$lpadmin" -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>"$dir/log/lpadmin.out"; then
      log "the queue was not made: $(cat "$dir/log/lpadmin.out")"
      stop_folder "$dir"; return 1
    fi
    CUPS_SERVER=$sock "$lpadmin" -d "$queue" 2>/dev/null || true
  fi
  echo "export CUPS_SERVER=$sock"
  echo "export QUILLMAR_TEST_CUPS_FILE_QUEUE=$files"
  echo "export QUILLMAR_TEST_CUPS_FILE_OUT=$dir/out"
  if [[ $cupspdf -eq 1 ]]; then
    echo "export QUILLMAR_TEST_CUPS_QUEUE=$queue"
    echo "export QUILLMAR_TEST_CUPS_OUT=$home/PDF"
  fi
  echo "export QUILLMAR_TEST_CUPS_DIR=$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop_folder "${2:-${QUILLMAR_TEST_CUPS_DIR:-}}" ;;
  *) echo "usage: $0 start|stop [folder]" >&2; exit 2 ;;
esac
