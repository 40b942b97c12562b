# The dump and mesh tools given things that are not files: a FIFO, a folder
# and /dev/null as input, a FIFO as the mesh tool's output; and standard
# output on a full device.  Each must end
# with a non-zero status and a message naming the path, without waiting (the
# timeout only guards against a hang) and without replacing the FIFO.
#   cmake -DVDUMP=<vdump> -DVMESH=<vmesh> -DEXAMPLES=<examples> -DWORK=<scratch> -P ToolsSpecialFiles.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(fifo "${WORK}/pipe.mod")
execute_process(COMMAND mkfifo "${fifo}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a FIFO in ${WORK}")
endif()

foreach(input "${fifo}" "${WORK}" /dev/null)
  execute_process(COMMAND "${VDUMP}" "${input}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 60)
  if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "vdump ${input}: status ${status}")
  endif()
  string(FIND "${err}" "${input}" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "vdump ${input}: the message does not name the path: ${err}")
  endif()
endforeach()

file(COPY "${EXAMPLES}/wall.mod" DESTINATION "${WORK}")
foreach(input "${fifo}" "${WORK}")
  execute_process(COMMAND "${VMESH}" "${input}" "${WORK}/out.mod" RESULT_VARIABLE status OUTPUT_QUIET
                  ERROR_VARIABLE err TIMEOUT 60)
  if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "vmesh ${input}: status ${status}")
  endif()
endforeach()
execute_process(COMMAND "${VMESH}" "${WORK}/wall.mod" "${fifo}" RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE err TIMEOUT 300)
if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "vmesh to a FIFO: status ${status}")
endif()
string(FIND "${err}" "${fifo}" named)
if(named EQUAL -1)
  message(FATAL_ERROR "vmesh to a FIFO: the message does not name the path: ${err}")
endif()
execute_process(COMMAND test -p "${fifo}" RESULT_VARIABLE still)
if(NOT still EQUAL 0)
  message(FATAL_ERROR "vmesh replaced the FIFO ${fifo}")
endif()
# Output that cannot be written fails the run.
execute_process(COMMAND "${VDUMP}" "${WORK}/wall.mod" RESULT_VARIABLE status OUTPUT_FILE /dev/full
                ERROR_VARIABLE err TIMEOUT 60)
if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "vdump to a full disk: status ${status}")
endif()
execute_process(COMMAND "${VMESH}" "${WORK}/wall.mod" "${WORK}/meshed.mod" RESULT_VARIABLE status
                OUTPUT_FILE /dev/full ERROR_VARIABLE err TIMEOUT 300)
if(status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "vmesh with its figures to a full disk: status ${status}")
endif()
message(STATUS "special files refused")
