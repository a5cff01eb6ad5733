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

# The owner of the screen (screen.cpp) and the console, standard output
# and diagnostics over it, for every host: each provides host_screen.h.
set(ZUNT_CORE_SCREEN_SOURCES
  console.cpp
  diag.cpp
  output.cpp
  screen.cpp
)
list(TRANSFORM ZUNT_CORE_SCREEN_SOURCES PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
