# The POSIX host's sources, for every build of the platform on it
# (src/platform/CMakeLists.txt).
set(ZUNT_POSIX_SOURCES
  attributes.cpp
  breaks.cpp
  directory.cpp
  drive_config.cpp
  drives.cpp
  errors.cpp
  identity.cpp
  listing.cpp
  read_ahead.cpp
  read_ahead_io.cpp
  read_ahead_keys.cpp
  read_ahead_readers.cpp
  read_ahead_window.cpp
  remove.cpp
  screen.cpp
  stack.cpp
  start.cpp
  streams.cpp
  syscalls.cpp
)
list(TRANSFORM ZUNT_POSIX_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
