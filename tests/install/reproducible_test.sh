#!/usr/bin/env bash
# Two builds of the same sources, from copies in different directories,
# under different umasks and (when run as root) by different users, give
# the same program and the same packages, byte for byte. Before the
# bytes, the packages' contents are compared, so that a difference is
# shown as what it is: a listing, a control field or a file's hash.
set -euo pipefail
export TZ=UTC LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
. "$here/inner_build.sh"
need_tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

one=$work/one second=$work/second-tree
copy_sources "$ZUNT_SOURCE_DIR" "$one/src"
copy_sources "$one/src" "$second/zunt-source"

# The second build runs as nobody when it can (nobody must be able to
# reach the temporary directory), so that a user or group name taken
# from the files would show.
runner=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    chown -R nobody "$second"
    if "${as_nobody[@]}" test -w "$second" -a -x "$second"; then
        runner=("${as_nobody[@]}" env HOME="$second")
    else
        echo "nobody cannot reach $second: the second build runs as $(id -un)"
    fi
fi
(umask 022 && build_packages "$one/src" "$one/build")
(umask 077 && build_packages "$second/zunt-source" "$second/build" "${runner[@]}")

# describe PACKAGE DIR: what the package holds, as text; DIR receives
# the unpacked files.
describe() {
    local pkg=$1 dir=$2
    mkdir -p "$dir"
    case $pkg in
    *.deb)
        echo "== control"
        dpkg-deb -I "$pkg" | grep -v '^ new Debian package\|^ size '
        echo "== control files"
        mkdir -p "$dir.control"
        dpkg-deb -e "$pkg" "$dir.control"
        (cd "$dir.control" && find . -type f | sort | xargs sha256sum)
        echo "== data listing"
        dpkg-deb --fsys-tarfile "$pkg" | tar -tv --full-time
        dpkg-deb -x "$pkg" "$dir"
        ;;
    *.tar.gz)
        echo "== listing"
        tar -tvzf "$pkg" --full-time
        tar -xzf "$pkg" -C "$dir"
        ;;
    esac
    echo "== file hashes"
    (cd "$dir" && find . -type f | sort | xargs sha256sum)
}

fail=0
same() {  # same DESCRIPTION FILE-A FILE-B
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1 differ: $2 and $3" >&2
        fail=1
    fi
}

same "the zunt binaries" "$one/build/zunt" "$second/build/zunt"
for pattern in 'zunt_*.deb' 'zunt-*.tar.gz'; do
    a=$(find "$one/build" -maxdepth 1 -name "$pattern")
    b=$(find "$second/build" -maxdepth 1 -name "$pattern")
    if [ -z "$a" ] || [ "$(basename "$a")" != "$(basename "$b")" ]; then
        echo "FAIL: $pattern: the builds made '$(basename "$a")' and '$(basename "$b")'" >&2
        fail=1
        continue
    fi
    name=$(basename "$a")
    describe "$a" "$work/unpacked-one/$name" >"$work/$name.one.txt"
    describe "$b" "$work/unpacked-second/$name" >"$work/$name.second.txt"
    if ! diff -u "$work/$name.one.txt" "$work/$name.second.txt" >&2; then
        echo "FAIL: the contents of $name differ (above)" >&2
        fail=1
    fi
    same "the packages $name" "$a" "$b"
done
exit $fail
