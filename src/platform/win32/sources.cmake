# The Win32 host's sources, for every build of the platform on it
# (src/platform/CMakeLists.txt).
set(ZUNT_WIN32_SOURCES
  attributes.cpp
  breaks.cpp
  calls.cpp
  console_text.cpp
  console_window.cpp
  directory.cpp
  drive_config.cpp
  drives.cpp
  errors.cpp
  listing.cpp
  plain_display.cpp
  remove.cpp
  screen.cpp
  stack.cpp
  streams.cpp
  utf.cpp
)
list(TRANSFORM ZUNT_WIN32_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
