# Sourced by the package and reproducibility tests: a plain build of the
# project and its packages, in directories of the test's own.
#
# CTest passes the tools of the enclosing build in the environment:
# ZUNT_SOURCE_DIR, ZUNT_CMAKE, ZUNT_CPACK, ZUNT_GENERATOR,
# ZUNT_MAKE_PROGRAM and ZUNT_CXX_COMPILER.

: "${ZUNT_SOURCE_DIR:?}" "${ZUNT_CMAKE:?}" "${ZUNT_CPACK:?}" "${ZUNT_GENERATOR:?}"
: "${ZUNT_CXX_COMPILER:?}"

# Every tool the packaging needs, with the Debian package that brings it;
# without one, the test is skipped (77).
need_tools() {
    local missing=() tool
    for tool in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file tar:tar gzip:gzip \
                setsid:util-linux mandoc:mandoc; do
        command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (Debian package ${tool#*:})")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        printf 'missing: %s\n' "${missing[@]}"
        echo "skipped (scripts/install-deps.sh packaging installs them)"
        exit 77
    fi
}

# build_packages SOURCE BUILD [RUNNER...]: configures, builds and packs
# SOURCE in BUILD, without sanitizers or tests, whatever the enclosing
# build uses; RUNNER (for instance setpriv ...) runs each step. The log
# is BUILD.log, shown when a step fails.
build_packages() {
    local src=$1 build=$2
    shift 2
    local log=$build.log
    local -a clean_env=(env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS
                        -u CMAKE_BUILD_TYPE -u CMAKE_GENERATOR -u DESTDIR)
    local -a configure=("$ZUNT_CMAKE" -S "$src" -B "$build" -G "$ZUNT_GENERATOR"
                        -DCMAKE_CXX_COMPILER="$ZUNT_CXX_COMPILER"
                        -DZUNT_TESTS=OFF -DZUNT_SANITIZE=OFF)
    if [ -n "${ZUNT_MAKE_PROGRAM:-}" ]; then
        configure+=(-DCMAKE_MAKE_PROGRAM="$ZUNT_MAKE_PROGRAM")
    fi
    if ! { "$@" "${clean_env[@]}" "${configure[@]}" &&
           "$@" "${clean_env[@]}" "$ZUNT_CMAKE" --build "$build" &&
           (cd "$build" && "$@" "${clean_env[@]}" "$ZUNT_CPACK"); } >"$log" 2>&1; then
        echo "FAIL: building the packages in $build:" >&2
        cat "$log" >&2
        exit 1
    fi
}

# copy_sources FROM TO: the source tree without git's data or any build
# tree inside it.
copy_sources() {
    mkdir -p "$2"
    tar -C "$1" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . |
        tar -C "$2" -xf - --no-same-owner
}
