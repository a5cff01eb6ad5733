# Runs one fuzzer for a bounded time, starting from the seeds in the
# source tree; what it finds new goes to a working corpus in the build
# tree, a crash or a broken property leaves its input there as crash-*
# and fails the test.
#   cmake -DFUZZER=EXE -DSEEDS=DIR -DWORK=DIR -DSECONDS=N -P run_fuzzer.cmake
file(MAKE_DIRECTORY ${WORK}/corpus)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the input is in ${WORK}")
endif()
