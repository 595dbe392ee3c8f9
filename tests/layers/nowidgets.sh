#!/bin/bash
# The layers below the widgets link no Qt Widgets: the program named links no
# libQt5Widgets, and no archive named calls a symbol of it.
# nowidgets.sh <libQt5Widgets.so> <program> <archive>...
set -u
export LC_ALL=C
widgets=$1
program=$2
shift 2
status=0
if readelf -d "$program" | grep -q 'NEEDED.*libQt5Widgets'; then
    echo "$(basename "$program") links libQt5Widgets"
    status=1
fi
exported=$(mktemp)
trap 'rm -f "$exported"' EXIT
nm -D --defined-only "$widgets" | awk '{sub(/@.*/, "", $3); print $3}' | sort -u >"$exported"
for archive in "$@"; do
    used=$(nm -u "$archive" 2>/dev/null | awk '{print $2}' | sort -u | comm -12 - "$exported")
    if [ -n "$used" ]; then
        echo "$(basename "$archive") calls Qt Widgets:"
        echo "$used" | head -10 | c++filt
        status=1
    fi
done
[ $status -eq 0 ] && echo "no Qt Widgets below the widgets: $(basename "$program") $*"
exit $status
