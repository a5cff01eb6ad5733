#!/usr/bin/env bash
# Installs, from Debian's packages, what the named purposes need and this
# machine lacks.
#
#   scripts/install-deps.sh PURPOSE...        install what is missing
#   scripts/install-deps.sh --report PURPOSE...
#                                             only name what is missing
#
# Run as root, it installs whatever is missing. Run as anyone else, it
# names the missing packages and the command that installs them, and
# exits with 1; with --report (for checks that are skipped without their
# packages) it only names them, and exits with 0.
#
# Purposes: program (building zunt), tests (building and running its
# tests), and the further checks, each of which the suite skips when its
# packages are missing: packaging, windows, dos, fuzz, valgrind, bench. "all"
# is every one of them.
#
# Package names are those that Debian's next release still resolves: no
# version in a name (libclang-rt-dev, not libclang-rt-14-dev).
set -euo pipefail

declare -A packages=(
    [program]="cmake ninja-build g++ pkg-config libutf8proc-dev"
    [tests]="libgtest-dev libgmock-dev tmux python3 strace"
    [packaging]="mandoc groff-base man-db dpkg-dev file lintian"
    [windows]="g++-mingw-w64-x86-64 googletest wine wine64 debian-archive-keyring"
    [dos]="clang lld zip dosbox qemu-system-x86 dosfstools mtools"
    [fuzz]="clang libclang-rt-dev"
    [valgrind]="valgrind"
    [bench]="time fd-find gnuplot-nox linux-perf valgrind"
)
order=(program tests packaging windows dos fuzz valgrind bench)

report_only=0
if [ "${1:-}" = --report ]; then
    report_only=1
    shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--report] PURPOSE... (${order[*]} all)" >&2; exit 2; }
purposes=()
for p; do
    if [ "$p" = all ]; then
        purposes+=("${order[@]}")
    elif [ -n "${packages[$p]+set}" ]; then
        purposes+=("$p")
    else
        echo "install-deps: unknown purpose '$p' (${order[*]} all)" >&2
        exit 2
    fi
done

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q ' ok installed$'
}

missing=() lines=()
for p in "${purposes[@]}"; do
    lacking=()
    for pkg in ${packages[$p]}; do
        installed "$pkg" || lacking+=("$pkg")
    done
    [ ${#lacking[@]} -gt 0 ] || continue
    lines+=("  $p: ${lacking[*]}")
    for pkg in "${lacking[@]}"; do
        [[ " ${missing[*]} " == *" $pkg "* ]] || missing+=("$pkg")
    done
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -ne 0 ] || [ $report_only = 1 ]; then
    if [ $report_only = 1 ]; then
        echo "install-deps: these Debian packages are missing, and the checks that need them are skipped:"
    else
        echo "install-deps: these Debian packages are missing:"
    fi
    printf '%s\n' "${lines[@]}"
    echo "install-deps: as root, install them with:"
    echo "  apt-get install --no-install-recommends ${missing[*]}"
    [ $report_only = 1 ] && exit 0
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
