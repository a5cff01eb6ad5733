# The fuzzers as tests of the main build (tests/CMakeLists.txt includes
# this file): built with clang++ as a project of their own in this build
# tree (fuzz/) whatever compiler builds the program, then each run for a
# bounded time. A crash or a broken property fails its test.
option(ZUNT_FUZZ "Build the fuzzers with clang++ and run each briefly as a test" ON)
set(ZUNT_FUZZ_SECONDS 20 CACHE STRING "How long each fuzzer runs as a test")
# They are built without this build's sanitizers, so a sanitized build
# leaves them to the plain one. (The block keeps this file's variables
# out of the includer's scope.)
block()
if(ZUNT_FUZZ AND NOT ZUNT_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ZUNT_FUZZ_CXX ${CMAKE_CXX_COMPILER})
  else()
    find_program(ZUNT_FUZZ_CXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++-14)
  endif()
  set(fuzz_ok FALSE)
  set(fuzz_missing "no clang++ (Debian package clang)")
  if(ZUNT_FUZZ_CXX)
    # clang++ alone is not enough: libFuzzer's runtime is a package of
    # its own (libclang-rt-dev on Debian).
    set(probe ${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/fuzz_probe.cpp)
    file(WRITE ${probe} [=[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]=])
    execute_process(
      COMMAND ${ZUNT_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${probe}
              -o ${CMAKE_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/fuzz_probe
      RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
    if(probe_rc EQUAL 0)
      set(fuzz_ok TRUE)
    else()
      set(fuzz_missing
        "${ZUNT_FUZZ_CXX} cannot link a fuzzer (no libFuzzer runtime: Debian package libclang-rt-dev)")
    endif()
  endif()
  if(NOT fuzz_ok)
    # One test in their place, skipped with the reason.
    message(STATUS "The fuzzers are not run as tests: ${fuzz_missing}")
    add_test(NAME fuzz.build
      COMMAND ${CMAKE_COMMAND} -E echo "fuzz.build skipped: ${fuzz_missing}")
    set_tests_properties(fuzz.build PROPERTIES
      LABELS "hostile;fuzz" SKIP_REGULAR_EXPRESSION "skipped: ")
  endif()
  if(fuzz_ok)
    set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
    set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME fuzz.build
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${fuzz_dir} -DBUILD=${fuzz_build}
              -DCXX=${ZUNT_FUZZ_CXX} "-DGENERATOR=${CMAKE_GENERATOR}"
              -P ${fuzz_dir}/build_fuzzers.cmake)
    set_tests_properties(fuzz.build PROPERTIES
      FIXTURES_SETUP zunt_fuzzers LABELS "hostile;fuzz" TIMEOUT 300)
    foreach(target wildcard dir_text)
      add_test(NAME fuzz.${target}
        COMMAND ${CMAKE_COMMAND} -DFUZZER=${fuzz_build}/${target}_fuzz
                -DSEEDS=${fuzz_dir}/corpus/${target} -DWORK=${fuzz_build}/run-${target}
                -DSECONDS=${ZUNT_FUZZ_SECONDS} -P ${fuzz_dir}/run_fuzzer.cmake)
      set_tests_properties(fuzz.${target} PROPERTIES
        FIXTURES_REQUIRED zunt_fuzzers LABELS "hostile;fuzz" TIMEOUT 120)
    endforeach()
  endif()
endif()
endblock()
