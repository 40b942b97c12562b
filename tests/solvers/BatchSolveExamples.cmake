# Solves copies of the example problems with the batch run of the program:
#   cmake -DVELLUMET=<program> -DEXAMPLES=<examples folder> -DWORK=<scratch folder> -P BatchSolveExamples.cmake
# Fails unless the program exits with 0 and every problem has its results file.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB inputs "${EXAMPLES}/*")
file(COPY ${inputs} DESTINATION "${WORK}")
file(GLOB problems "${WORK}/*.pbm")
# A problem linked to others is solved after them (the link check wants
# their results): the linked examples go last, each after its sources.
foreach(linked pipestress platepull)
  list(REMOVE_ITEM problems "${WORK}/${linked}.pbm")
  list(APPEND problems "${WORK}/${linked}.pbm")
endforeach()
list(LENGTH problems count)
if(count EQUAL 0)
  message(FATAL_ERROR "no example problems in ${EXAMPLES}")
endif()
execute_process(COMMAND "${VELLUMET}" -solve ${problems}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the batch run ended with status ${status}")
endif()
foreach(problem ${problems})
  string(REGEX REPLACE "\\.pbm$" ".res" results "${problem}")
  if(NOT EXISTS "${results}")
    message(FATAL_ERROR "no results for ${problem}")
  endif()
endforeach()
message(STATUS "${count} example problems solved")
