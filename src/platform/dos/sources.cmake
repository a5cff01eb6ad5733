# The DOS host's sources, for the DOS build (cmake/dos.cmake), which
# builds them over the freestanding core.
set(ZUNT_DOS_SOURCES
  display.cpp
  drive.cpp
  errors.cpp
  remove.cpp
  search.cpp
  start.cpp
  streams.cpp
  string.cpp
)
list(TRANSFORM ZUNT_DOS_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
