#!/usr/bin/env bash
# A throwaway ~/scratch for the documented sweeps, and the checks of what
# they did. Run by tests/docs/commands.txt with HOME a temporary directory.
#   scratch.sh make       makes ~/scratch afresh and notes what it holds
#   scratch.sh preview    $OUT, a documented find's listing, names what a
#                         sweep should remove, and no more
#   scratch.sh swept      the sweep removed what the preview named, but
#                         the read-only file, and reported that file
#   scratch.sh report     ~/scratch/report.txt holds the report, in order,
#                         one line per CR LF
set -euo pipefail
s=$HOME/scratch
list() { (cd "$s" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }
fail() { echo "scratch.sh $1: $2" >&2; exit 1; }

case $1 in
make)
    [ -n "$HOME" ] && [ "$HOME" != / ] || fail make "HOME is not a temporary directory"
    chmod -R u+w "$s" 2>/dev/null || true
    rm -rf "$s"
    mkdir -p "$s/WORK/deep" "$s/d.bak"
    cd "$s"
    touch a.bak A.TMP x.tar.old .bak b.cps 'WORK/~s.$$$' WORK/deep/n.Old \
          keep.txt a.bakup a.bak.txt d.bak/inner.txt $'k.ba\u212a' ro.bak
    ln -s nowhere l.old
    mkfifo f.tmp
    chmod 444 ro.bak
    list >"$HOME/before"
    ;;
preview)
    sed 's|^\./||' "$OUT" | LC_ALL=C sort >"$HOME/preview"
    want='.bak
A.TMP
WORK/deep/n.Old
WORK/~s.$$$
a.bak
b.cps
l.old
ro.bak
x.tar.old'
    [ "$(cat "$HOME/preview")" = "$want" ] ||
        fail preview "the listing is not what a sweep removes:$(printf '\n%s' "$(cat "$HOME/preview")")"
    ;;
swept)
    removed=$(LC_ALL=C comm -23 "$HOME/before" <(list))
    expected=$(grep -vx ro.bak "$HOME/preview")
    [ "$removed" = "$expected" ] ||
        fail swept "removed:$(printf '\n  %s' $removed), not what the preview named"
    # With no terminal, and standard output apart, the report runs on.
    tr -d '\r\n' <"$OUT" | grep -q 'NOT DELETED ===> C:\\\\ro.bak *(read-only)' ||
        fail swept "no report of the read-only file"
    ;;
report)
    r=$s/report.txt
    [ -f "$r" ] || fail report "no report.txt"
    if grep -q $'\e' "$r"; then fail report "escape sequences in the file"; fi
    # Every line break is CR LF, but the bare LF before the banner.
    [ "$(grep -c $'\r$' "$r")" -ge 5 ] || fail report "too few CR LF lines"
    tr -d '\r' <"$r" | grep -qx 'DELETED ===> C:\\\\a.bak *' || fail report "no line of its own for a.bak"
    tr -d '\r' <"$r" | grep -qx 'Sweeps the whole current drive, from its root.' ||
        fail report "the banner runs on"
    ;;
*) fail "$1" "unknown step" ;;
esac
