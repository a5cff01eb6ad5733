#!/usr/bin/env bash
# man(1) itself, as a reader runs it, warns of nothing in the manual page,
# in the C locale (groff's ASCII device) and in a UTF-8 one; skipped (77)
# when man-db is not installed.
#   man_warnings.sh PAGE
set -u
if ! command -v man >/dev/null; then
    echo "man_warnings.sh: man is not installed (scripts/install-deps.sh packaging installs man-db): skipped"
    exit 77
fi
status=0
for locale in C C.UTF-8; do
    # The page goes to /dev/null; what is left is man's and groff's own words.
    out=$(LC_ALL=$locale MANPAGER=cat man --warnings -l "$1" 2>&1 >/dev/null)
    if [ -n "$out" ]; then
        printf 'LC_ALL=%s man --warnings -l %s:\n%s\n' "$locale" "$1" "$out" >&2
        status=1
    fi
done
exit $status
