# Configures and builds the fuzzers (fuzz/CMakeLists.txt) with clang++ in
# a build directory of their own.
#   cmake -DSOURCE=fuzz -DBUILD=DIR -DCXX=clang++ [-DGENERATOR=Ninja] -P build_fuzzers.cmake
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzzers failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzzers failed: ${rc}")
endif()
