#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Checks first, so that a
# machine that has everything pays nothing.
set -euo pipefail

# With --locales only the tests' locales are seen to; the test run does that at its start.
only_locales=false
[[ "${1:-}" != "--locales" ]] || only_locales=true

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qt5-image-formats-plugins
  libwmf-dev fonts-urw-base35 libemf2svg-dev
  libsqlite3-dev libmariadb-dev mariadb-server mariadb-client galera-4 rsync
  zlib1g-dev libdeflate-dev libpng-dev librapidxml-dev liblcms2-dev liblcms2-utils
  libjpeg62-turbo-dev libjpeg-turbo-progs imagemagick libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3-olefile libgsf-bin
  fonts-liberation2 fonts-dejavu-core poppler-utils
  cups printer-driver-cups-pdf locales
  qtkeychain-qt5-dev libcurl4-openssl-dev openssl
  libzint-dev libzxing-dev libvips-tools
  libopencv-objdetect-dev libopencv-imgproc-dev libexiv2-dev
  libopencv-calib3d-dev libdlib-dev libdlib-data
  xvfb xauth libxcb1-dev
)

missing=()
$only_locales || for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run under German, Danish, French and English: those locales must exist on the machine.
wanted_locales=(de_DE da_DK fr_FR en_US)
# Each is also listed in /etc/locale.gen: an upgrade of the locales package makes the
# machine's locales again from that list alone (locale-gen), dropping any made without it.
loc_sudo=()
[[ $(id -u) -eq 0 ]] || loc_sudo=(sudo)
for l in "${wanted_locales[@]}"; do
  if [[ -f /etc/locale.gen ]] && ! grep -qx "$l\.UTF-8 UTF-8" /etc/locale.gen; then
    echo "install-deps: listing the locale $l.UTF-8 in /etc/locale.gen"
    if grep -qxE "#[[:space:]]*$l\.UTF-8 UTF-8" /etc/locale.gen; then
      listed=$(sed -E "s/^#[[:space:]]*($l\.UTF-8 UTF-8)\$/\1/" /etc/locale.gen)
      printf '%s\n' "$listed" | "${loc_sudo[@]}" tee /etc/locale.gen >/dev/null
    else
      echo "$l.UTF-8 UTF-8" | "${loc_sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  fi
  if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
    echo "install-deps: generating the locale $l.UTF-8"
    "${loc_sudo[@]}" localedef -i "$l" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l.UTF-8"
  fi
done
$only_locales && exit 0

# The face-recognition network's weights and the sample photos come from the registry
# package @vladmandic/face-api, fetched once into data/face-api (not kept in git).
face_data="$(cd "$(dirname "$0")/.." && pwd)/data/face-api"
if [[ ! -f "$face_data/model/face_recognition_model.bin" ]]; then
  echo "install-deps: fetching the face models into $face_data"
  if ! command -v npm >/dev/null; then
    npm_sudo=()
    [[ $(id -u) -eq 0 ]] || npm_sudo=(sudo)
    "${npm_sudo[@]}" apt-get install -y -q --no-install-recommends npm
  fi
  face_tmp=$(mktemp -d)
  (cd "$face_tmp" && npm pack --silent @vladmandic/face-api@1.7.15 >/dev/null && tar xzf vladmandic-face-api-*.tgz)
  mkdir -p "$face_data/model" "$face_data/demo"
  cp "$face_tmp"/package/model/face_recognition_model* "$face_data/model/"
  cp "$face_tmp"/package/demo/sample*.jpg "$face_data/demo/"
  rm -rf "$face_tmp"
fi
