# The DXF tool's exit status tells a whole import from one that left
# something out: each drawing of tests/files/model/dxf with the status and a
# line of the output it must give.
#   cmake -DVDXF=<vdxf> -DFILES=<tests/files/model/dxf> -DWORK=<scratch> -P VdxfExitStatus.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(cases
    "whole-drawing|0|edges: 6"
    "stale-header-extents|0|edges: 6"
    "chamfered-plate-far-from-origin|3|vertices: 4\nedges: 4\nblocks: 3"
    "text-only|3|the model is empty"
    "damaged-after-a-whole-line|1|edges: 2")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  list(GET parts 2 line)
  execute_process(COMMAND "${VDXF}" "${FILES}/${name}.dxf" "${WORK}/${name}.mod" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status STREQUAL expected)
    message(FATAL_ERROR "vdxf ${name}.dxf: status ${status}, expected ${expected}\n${out}${err}")
  endif()
  string(FIND "${out}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "vdxf ${name}.dxf: no \"${line}\" in\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND "${VDXF}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 60)
if(NOT status STREQUAL "2" OR NOT err MATCHES "exit status")
  message(FATAL_ERROR "vdxf without arguments: status ${status}\n${err}")
endif()
