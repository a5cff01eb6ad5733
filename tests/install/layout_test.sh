#!/usr/bin/env bash
# cmake --install puts the program and its manual page where a Unix
# command's belong, under any prefix.
#   layout_test.sh CMAKE BUILD_DIR MANUAL_SOURCE
set -euo pipefail
cmake=$1 build=$2 manual=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 1; }

fail=0
check() {  # check DESCRIPTION COMMAND...
    if ! "${@:2}"; then
        echo "FAIL: $1" >&2
        fail=1
    fi
}
check "bin/zunt is installed and executable" test -x "$work/prefix/bin/zunt"
check "bin/zunt is a regular file" test -f "$work/prefix/bin/zunt"
check "share/man/man1/zunt.1 is the manual page from docs/" \
    cmp -s "$manual" "$work/prefix/share/man/man1/zunt.1"
check "the manual page is readable by everyone" \
    test "$(stat -c %a "$work/prefix/share/man/man1/zunt.1")" = 644
check "the program is executable by everyone" \
    test "$(stat -c %a "$work/prefix/bin/zunt")" = 755
installed=$(cd "$work/prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
check "nothing but the program and its page is installed (found: $installed)" \
    test "$installed" = "./bin/zunt ./share/man/man1/zunt.1 "
exit $fail
