# The freestanding core's sources, for the platform's build and for the
# DOS build (cmake/dos.cmake), which compiles every one of them with the
# DOS flags: what does not build freestanding fails there.
set(ZUNT_CORE_SOURCES
  console_format.cpp
  cursor.cpp
  diagnostic_line.cpp
  failure.cpp
  screen_facts.cpp
  stdout_buffer.cpp
)
list(TRANSFORM ZUNT_CORE_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
