#!/usr/bin/env bash
# Builds zunt and runs it on a sample drive made in a temporary
# directory, so that nothing of yours is touched. Installs what building
# the program needs when it is missing (as root; otherwise it names the
# Debian packages and stops). Works from any directory.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/install-deps.sh" program

log=$(mktemp "${TMPDIR:-/tmp}/zunt-demo-build.XXXXXX")
if ! (cd "$top" && cmake --preset demo && cmake --build --preset demo) >"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: building zunt failed (above)" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
zunt=$top/build/demo/zunt

drive=$(mktemp -d "${TMPDIR:-/tmp}/zunt-demo.XXXXXX")
trap 'chmod -R u+w "$drive"; rm -rf "$drive"' EXIT
mkdir -p "$drive/WORK/REPORTS" "$drive/OLD.BAK" "$drive/.cache" "$drive/SRC"
cd "$drive"
touch AUTOEXEC.BAK notes.txt notes.txt.bak WORK/draft.tmp WORK/draft.doc \
      WORK/REPORTS/q3.old WORK/REPORTS/q3.xls 'WORK/REPORTS/~save.$$$' \
      OLD.BAK/keep.txt .cache/index.tmp SRC/main.c SRC/main.c.cps a.bakup
# Read-only on purpose: zunt leaves such a file and says so.
touch locked.bak && chmod 444 locked.bak

echo "Sample drive C: is $drive; zunt starts in C:\\WORK\\REPORTS."
# zunt writes its report to the terminal, or to standard error when there
# is none (a CI log, an IDE), and only the line breaks to standard output.
# Standard error joined to standard output keeps report and line breaks
# together, in order, wherever this script's output goes.
(cd WORK/REPORTS && ZUNT_DRIVE_C="$drive" "$zunt" 2>&1) && status=0 || status=$?
if [ "$status" = 1 ] && [ -e locked.bak ]; then
    echo "zunt exited with status 1 because it did not remove C:\\locked.bak, which this demo"
    echo "made read-only on purpose: zunt never removes a file no one may write."
else
    echo "zunt exited with status $status."
fi
echo "Left on the drive:"
find . -mindepth 1 | sed 's|^\./|  |' | sort
