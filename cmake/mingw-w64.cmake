# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64):
#
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64.cmake \
#         -DZUNT_UTF8PROC_SOURCE=<directory holding utf8proc.c>
#
# tests/win32/windows-test.sh does all of it, and runs the tests under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZUNT_MINGW_TRIPLET x86_64-w64-mingw32)

# The posix thread model: GoogleTest needs std::mutex, which GCC 12's
# win32 model lacks. Everything is linked statically (see the top-level
# CMakeLists.txt), so there is no runtime DLL to ship either way.
find_program(CMAKE_C_COMPILER NAMES ${ZUNT_MINGW_TRIPLET}-gcc-posix ${ZUNT_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZUNT_MINGW_TRIPLET}-g++-posix ${ZUNT_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZUNT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZUNT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# With Wine at hand, ctest in the cross build runs the tests through it.
find_program(ZUNT_WINE NAMES wine wine64)
if(ZUNT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ZUNT_WINE}")
endif()
