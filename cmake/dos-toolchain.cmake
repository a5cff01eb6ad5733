# Cross-building for MS-DOS with Debian's clang and lld: 16-bit real-mode
# code for an i386 or later (clang -m16 writes 32-bit code with operand
# and address prefixes), freestanding, linked as one .COM image.
#
#   cmake --preset dos && cmake --build --preset dos   ->  build/dos/ZUNT.COM
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ZUNT_DOS ON)

find_program(ZUNT_DOS_CLANG NAMES clang++ clang++-14 REQUIRED)
find_program(ZUNT_DOS_LLD NAMES ld.lld ld.lld-14 REQUIRED)
set(CMAKE_CXX_COMPILER "${ZUNT_DOS_CLANG}")
set(CMAKE_LINKER "${ZUNT_DOS_LLD}")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Only clang's own freestanding headers (stddef.h, stdarg.h, stdint.h)
# and the build's own <cstring> and <cstddef>: nothing of the host's C
# or C++ library.
execute_process(COMMAND "${ZUNT_DOS_CLANG}" -print-resource-dir
  OUTPUT_VARIABLE ZUNT_DOS_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
-ffunction-sections -fdata-sections -nostdinc -isystem ${ZUNT_DOS_RESOURCE_DIR}/include \
-mregparm=3 -D__MSDOS__")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-Os")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-Os")

# The linker writes the bare image itself; see src/platform/dos/com.ld.
set(CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES> -o <TARGET>")
