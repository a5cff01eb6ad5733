#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need
# that this machine lacks. Run as root (or with sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config libutf8proc-dev   # the build
    libgtest-dev libgmock-dev tmux                     # unit and terminal tests
    mandoc groff-base dpkg-dev file                    # manual page and packages
    python3 time fd-find                               # benchmark
    clang libclang-rt-14-dev valgrind                  # fuzzers, memcheck
    g++-mingw-w64-x86-64 googletest wine wine64        # the Windows build under Wine
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
