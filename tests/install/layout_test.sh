#!/usr/bin/env bash
# cmake --install puts the program, its manual page and its licence where
# a Unix command's belong, under any prefix.
#   layout_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 src=$3 manual=$3/docs/zunt.1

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
check "share/doc/zunt/LICENSE is the licence" \
    cmp -s "$src/LICENSE" "$work/prefix/share/doc/zunt/LICENSE"
check "the licence is readable by everyone" \
    test "$(stat -c %a "$work/prefix/share/doc/zunt/LICENSE")" = 644
installed=$(cd "$work/prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
check "nothing but the program, its page and its licence is installed (found: $installed)" \
    test "$installed" = "./bin/zunt ./share/doc/zunt/LICENSE ./share/man/man1/zunt.1 "
exit $fail
