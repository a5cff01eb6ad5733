#!/usr/bin/env bash
# cpack makes a Debian package and a tarball from one plain build; the
# package's control data is complete, its files are where Debian expects
# them, and the program it installs sweeps a throwaway drive.
set -euo pipefail
export TZ=UTC LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
. "$here/inner_build.sh"
need_tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The last commit's time, before and after the build (someone may commit
# meanwhile), when the sources are a git work tree of their own.
commit_time() {
    local top
    top=$(git -C "$ZUNT_SOURCE_DIR" rev-parse --show-toplevel 2>/dev/null) || return 0
    [ "$(realpath "$top")" = "$(realpath "$ZUNT_SOURCE_DIR")" ] || return 0
    date -d "@$(git -C "$ZUNT_SOURCE_DIR" log -1 --format=%ct)" '+%F %T'
}
commit_before=$(commit_time)
build_packages "$ZUNT_SOURCE_DIR" "$work/build"
commit_after=$(commit_time)

fail=0
check() {  # check DESCRIPTION COMMAND...
    if ! "${@:2}"; then
        echo "FAIL: $1" >&2
        fail=1
    fi
}
has_line() {  # has_line TEXT EXTENDED-REGEX: some line of TEXT matches
    grep -Eq -- "$2" <<<"$1"
}

debs=("$work"/build/zunt_*.deb)
tars=("$work"/build/zunt-*.tar.gz)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ] ||
   [ ${#tars[@]} -ne 1 ] || [ ! -f "${tars[0]}" ]; then
    echo "FAIL: expected one .deb and one .tar.gz, found:" >&2
    ls -l "$work/build" >&2
    exit 1
fi
deb=${debs[0]} tarball=${tars[0]}
arch=$(dpkg --print-architecture)
check "the package is named zunt_1.0.0_$arch.deb (is $(basename "$deb"))" \
    test "$(basename "$deb")" = "zunt_1.0.0_$arch.deb"

# Control data: fixed fields from the table, then the computed ones.
field() { dpkg-deb -f "$deb" "$1"; }
while IFS='|' read -r name want; do
    got=$(field "$name")
    check "control field $name is '$want' (is '$got')" test "$got" = "$want"
done <<EOF
Package|zunt
Version|1.0.0
Architecture|$arch
Section|utils
Priority|optional
Maintainer|ZUNT developers <maintainers@users.noreply.c-seed-87374046.example>
Homepage|https://zunt.invalid/
EOF
depends=$(field Depends)
check "Depends names the C library (computed: '$depends')" has_line "$depends" '(^|, )libc6( |,|$)'
description=$(field Description)
summary=$(head -n1 <<<"$description")
check "the description has a one-line summary under 80 characters ('$summary')" \
    test -n "$summary" -a "${#summary}" -lt 80
check "the description has a long part" test "$(wc -l <<<"$description")" -gt 2

# Contents: the program and its page under /usr, owned by root, with
# every time the same and, in a git work tree, that of the last commit.
listing=$(dpkg-deb -c "$deb")
tar_listing=$(tar -tvzf "$tarball" --full-time)
for want in ' \./usr/bin/zunt$' ' \./usr/share/man/man1/zunt\.1(\.gz)?$' \
            ' \./usr/share/doc/zunt/copyright$' ' \./usr/share/doc/zunt/changelog\.gz$'; do
    check "the .deb holds $want" has_line "$listing" "$want"
done
check "the .deb holds no LICENSE beside its copyright file" \
    bash -c '! grep -q "/LICENSE$" <<<"$1"' _ "$listing"
for want in ' zunt-1\.0\.0-Linux/bin/zunt$' ' zunt-1\.0\.0-Linux/share/man/man1/zunt\.1$' \
            ' zunt-1\.0\.0-Linux/share/doc/zunt/LICENSE$'; do
    check "the tarball holds $want" has_line "$tar_listing" "$want"
done
check "the .deb installs nothing outside /usr" \
    test -z "$(awk '$6 !~ /^\.\/(usr\/.*)?$/' <<<"$listing")"
check "every entry of the .deb is root's" \
    test -z "$(awk '$2 != "root/root"' <<<"$listing")"
check "every entry of the tarball is root's" \
    test -z "$(awk '$2 != "root/root"' <<<"$tar_listing")"

stamps=$( (dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time; echo "$tar_listing") |
          awk '{print $4 " " $5}' | sort -u)
check "every entry has the same time (found: $stamps)" test "$(wc -l <<<"$stamps")" -eq 1
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ -n "$commit_before" ]; then
    check "the entries' time is the last commit's, $commit_before (is $stamps)" \
        test "$stamps" = "$commit_before" -o "$stamps" = "$commit_after"
fi

# Unpacked, the copyright file and the changelog are what Debian's tools
# read, the page renders cleanly and the program sweeps a drive.
root=$work/root
dpkg -x "$deb" "$root"
doc=$root/usr/share/doc/zunt
copyright=$(cat "$doc/copyright")
check "the copyright file is in the machine-readable format" \
    has_line "$copyright" '^Format: https://www\.debian\.org/doc/packaging-manuals/copyright-format/1\.0/$'
check "the copyright file names the licence's holder" \
    has_line "$copyright" '^Copyright: 2026 The ZUNT authors$'
check "the copyright file says the licence is Expat (MIT)" has_line "$copyright" '^License: Expat$'
# The licence's text, each line as a continuation line (" ." for a blank).
licence_text=$(sed -n '/^Permission is hereby granted/,$p' "$ZUNT_SOURCE_DIR/LICENSE" |
               sed -e 's/^$/./' -e 's/^/ /')
check "the copyright file holds the whole licence text from LICENSE" \
    test "$(sed -n '/^ Permission is hereby granted/,$p' "$doc/copyright")" = "$licence_text"
changelog=$work/changelog
if gzip -dc "$doc/changelog.gz" >"$changelog"; then
    parsed() { dpkg-parsechangelog -l "$changelog" -S "$1"; }
    check "the changelog's entry is for zunt (is '$(parsed Source)')" test "$(parsed Source)" = zunt
    check "the changelog's version is the package's (is '$(parsed Version)')" \
        test "$(parsed Version)" = "$(field Version)"
    check "the changelog's distribution is unstable (is '$(parsed Distribution)')" \
        test "$(parsed Distribution)" = unstable
    check "the changelog's maintainer is the package's (is '$(parsed Maintainer)')" \
        test "$(parsed Maintainer)" = "$(field Maintainer)"
    check "the changelog's date is the entries' time (is '$(parsed Date)', files at $stamps)" \
        test "$(date -u -d "$(parsed Date)" '+%F %T')" = "$stamps"
else
    check "changelog.gz is gzip data" false
fi
check "changelog.gz carries no name or time of its own" \
    test "$(od -An -tx1 -j3 -N5 "$doc/changelog.gz" | tr -d ' ')" = 0000000000
check "usr/bin/zunt is there, executable" test -x "$root/usr/bin/zunt"
pages=("$root"/usr/share/man/man1/zunt.1*)
check "usr/share/man/man1/zunt.1 or zunt.1.gz is there" test -f "${pages[0]}"
check "the installed page renders without warnings" \
    bash "$here/silent.sh" mandoc -T lint -W warning "${pages[0]}"

drive=$(mktemp -d)
trap 'rm -rf "$work" "$drive"' EXIT
# Never without a fresh drive to sweep: an empty ZUNT_DRIVE_C would mean
# the whole filesystem.
if [ -z "$drive" ] || [ ! -d "$drive" ] || [ -n "$(ls -A "$drive")" ]; then
    echo "FAIL: no fresh temporary drive ('$drive')" >&2
    exit 1
fi
mkdir "$drive/sub"
touch "$drive/a.bak" "$drive/keep.txt" "$drive/sub/c.OLD" "$drive/sub/keep.bakup"
set +e
(cd "$drive" &&
 env -i PATH=/usr/bin:/bin TERM=dumb ZUNT_DRIVE_C="$drive" \
     setsid -w "$root/usr/bin/zunt" </dev/null >"$work/out" 2>"$work/err")
status=$?
set -e
check "the installed zunt exits with 0 (exit status $status)" test "$status" -eq 0
check "a.bak is removed" test ! -e "$drive/a.bak"
check "sub/c.OLD is removed" test ! -e "$drive/sub/c.OLD"
check "keep.txt stays" test -e "$drive/keep.txt"
check "sub/keep.bakup stays" test -e "$drive/sub/keep.bakup"
check "the report, on standard error, names C:\\\\a.bak as deleted" \
    grep -Fq 'DELETED ===> C:\\a.bak' "$work/err"
check "no file is reported as not deleted" bash -c '! grep -Fq "NOT DELETED" "$1"' _ "$work/err"
check "standard output holds only line breaks" \
    test -z "$(tr -d '\r\n' <"$work/out")" -a -s "$work/out"
if [ $fail -ne 0 ]; then
    echo "--- standard error of zunt:" >&2
    cat -v "$work/err" >&2
fi
exit $fail
