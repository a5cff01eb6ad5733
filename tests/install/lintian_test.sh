#!/usr/bin/env bash
# The .deb passes Debian's lintian without an error or a warning. Skipped
# (77) without lintian or the packaging tools.
set -euo pipefail
export TZ=UTC LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
. "$here/inner_build.sh"
need_tools
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed (Debian package lintian): skipped"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build_packages "$ZUNT_SOURCE_DIR" "$work/build"
debs=("$work"/build/zunt_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no .deb was made" >&2; exit 1; }

# Every tag of warning level or above is shown with its explanation and
# fails the test; the info tags kept are named in docs/packaging.md.
if ! lintian --info --display-level '>=warning' --fail-on error,warning "${debs[0]}" 2>"$work/err"; then
    grep -v 'running with root privileges' "$work/err" >&2 || true
    echo "FAIL: lintian finds fault with $(basename "${debs[0]}") (above)" >&2
    exit 1
fi
echo "lintian: $(basename "${debs[0]}") has no error or warning"
