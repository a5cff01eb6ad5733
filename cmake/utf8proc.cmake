# utf8proc, which the console uses for widths and decoding: Debian's
# package on a POSIX host; for Windows, its one source file compiled from
# the directory given (tests/win32/windows-test.sh unpacks Debian's
# source package there). Sets ZUNT_UTF8PROC to the target to link.
if(WIN32)
  enable_language(C)
  set(ZUNT_UTF8PROC_SOURCE "" CACHE PATH "Directory holding utf8proc.c and utf8proc.h")
  if(NOT EXISTS "${ZUNT_UTF8PROC_SOURCE}/utf8proc.c")
    message(FATAL_ERROR "Set ZUNT_UTF8PROC_SOURCE to a directory holding utf8proc.c")
  endif()
  add_library(zunt_utf8proc STATIC "${ZUNT_UTF8PROC_SOURCE}/utf8proc.c")
  target_compile_definitions(zunt_utf8proc PUBLIC UTF8PROC_STATIC)
  target_include_directories(zunt_utf8proc SYSTEM PUBLIC "${ZUNT_UTF8PROC_SOURCE}")
  set(ZUNT_UTF8PROC zunt_utf8proc)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  set(ZUNT_UTF8PROC PkgConfig::UTF8PROC)
endif()
