# Runs one fuzz target under ctest: first replays every kept input (the
# regression cases) on its own, then fuzzes for SECONDS from the kept inputs
# and the seeds.  Any crash, sanitizer report, timeout or memory overrun
# fails the test; libFuzzer writes the input that caused it into WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB kept_inputs ${KEPT}/*)
set(common -timeout=10 -rss_limit_mb=${RSS_MB} -malloc_limit_mb=${RSS_MB} -artifact_prefix=${WORK}/)
if(kept_inputs)
  execute_process(COMMAND ${TARGET} ${common} ${kept_inputs} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TARGET}: a kept input fails again (exit ${rc})")
  endif()
endif()
set(dirs ${WORK}/corpus ${KEPT})
if(EXISTS ${SEEDS})
  list(APPEND dirs ${SEEDS})
endif()
execute_process(COMMAND ${TARGET} ${common} -max_total_time=${SECONDS} -print_final_stats=1 ${dirs}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/timeout-* ${WORK}/oom-* ${WORK}/leak-*)
  message(FATAL_ERROR "${TARGET}: finding (exit ${rc}): ${found}")
endif()
