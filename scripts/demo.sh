#!/usr/bin/env bash
# Builds zunt and runs it on a sample drive made in a temporary
# directory, so that nothing of yours is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset default >/dev/null
cmake --build --preset default --target zunt >/dev/null

drive=$(mktemp -d "${TMPDIR:-/tmp}/zunt-demo.XXXXXX")
trap 'chmod -R u+w "$drive"; rm -rf "$drive"' EXIT
mkdir -p "$drive/WORK/REPORTS" "$drive/OLD.BAK" "$drive/.cache" "$drive/SRC"
cd "$drive"
touch AUTOEXEC.BAK notes.txt notes.txt.bak WORK/draft.tmp WORK/draft.doc \
      WORK/REPORTS/q3.old WORK/REPORTS/q3.xls 'WORK/REPORTS/~save.$$$' \
      OLD.BAK/keep.txt .cache/index.tmp SRC/main.c SRC/main.c.cps a.bakup
touch locked.bak && chmod 444 locked.bak

echo "Sample drive C: is $drive; zunt starts in C:\\WORK\\REPORTS."
(cd WORK/REPORTS && ZUNT_DRIVE_C="$drive" "$top/build/default/zunt") && status=0 || status=$?
echo "zunt exited with status $status. Left on the drive:"
find . -mindepth 1 | sed 's|^\./|  |' | sort
