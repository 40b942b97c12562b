# The executable started from a terminal, as a script or a new user does:
#   cmake -DVELLUMET=<program> -DEXAMPLES=<examples folder> -DWORK=<scratch folder> -P StartupProcess.cmake
# Help and "no display" are answered without touching the window system; a
# batch run with a display variable that names no display (the toolkit would
# abort there) stays on the console.  Every run has a time limit, so a run
# that waits for an answer fails instead of hanging.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(name coax.pbm coax.mod coax.des wire.pbm wire.mod wire.dms)
  file(COPY "${EXAMPLES}/${name}" DESTINATION "${WORK}")
endforeach()

set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM)
set(bad_display ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM DISPLAY=:97)

# run(<name> <expected status> <env...> -- <arguments...>): sets out and err.
function(run name expected)
  cmake_parse_arguments(RUN "" "" "ENV;ARGS" ${ARGN})
  execute_process(COMMAND ${RUN_ENV} "${VELLUMET}" ${RUN_ARGS}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
  if(NOT "${status}" STREQUAL "${expected}")
    message(FATAL_ERROR "${name}: status ${status}, expected ${expected}\nstdout:\n${stdout}\nstderr:\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

function(expect name text where)
  string(FIND "${where}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: \"${text}\" not found in:\n${where}")
  endif()
endfunction()

foreach(flag -h --help)
  run("${flag}" 0 ENV ${no_display} ARGS ${flag})
  expect("${flag}" "Usage:" "${out}")
endforeach()

foreach(args "" "coax.pbm" "-nologo")
  run("no display '${args}'" 2 ENV ${no_display} ARGS ${args})
  expect("no display" "needs a display" "${err}")
  expect("no display" "-solve" "${err}")
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "no display: nothing belongs on standard output, got:\n${out}")
  endif()
endforeach()

run("--solve" 0 ENV ${bad_display} ARGS --solve coax.pbm wire.pbm)
expect("--solve" "coax.pbm solved in " "${out}")
expect("--solve" "wire.pbm solved in " "${out}")
expect("--solve" "2 solved, 0 failed" "${out}")
expect("--solve" "Solving coax.pbm" "${err}")  # progress stays on standard error

run("-solve model" 1 ENV ${bad_display} ARGS -solve coax.mod)
expect("-solve model" "is a model file, not a problem" "${err}")
expect("-solve model" "0 solved, 1 failed" "${out}")
message(STATUS "start-up from a terminal behaves")
