# The layer check runs on every build, not only when the project is
# configured: a tree that passed is configured and built, then a header of
# core/ is edited to reach up into browse/, and the next build, with no
# reconfigure, must fail on that line before the stand-in library builds.
#
#   cmake -DWORK=<scratch dir> -DLAYERS_FILE=<cmake/WavoriaLayers.cmake>
#         -DGENERATOR=<generator> [-DMAKE_PROGRAM=<tool>] -P EditAfterConfigure.cmake

set(tree "${WORK}/tree")
set(build "${WORK}/build")
set(stamp "${build}/library-built")
set(header "${tree}/core/Record.h")

file(REMOVE_RECURSE "${WORK}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/clean/" DESTINATION "${tree}")

set(configure_args -S "${CMAKE_CURRENT_LIST_DIR}/step" -B "${build}" -G "${GENERATOR}"
    "-DWAVORIA_LAYERS_FILE=${LAYERS_FILE}" "-DTREE=${tree}")
if(MAKE_PROGRAM)
  list(APPEND configure_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure_args}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the probe project does not configure:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT EXISTS "${stamp}")
  message(FATAL_ERROR "the clean tree does not build:\n${out}")
endif()

file(REMOVE "${stamp}")
file(APPEND "${header}" "\n#include <browse/View.h>\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the build passed a core header edited to include browse/:\n${out}")
endif()
string(FIND "${out}" "core/ must not include browse/" rule_at)
string(FIND "${out}" "${header}: #include <browse/View.h>" line_at)
if(rule_at EQUAL -1 OR line_at EQUAL -1)
  message(FATAL_ERROR "the build failed without naming the rule, the file and the include:\n${out}")
endif()
if(EXISTS "${stamp}")
  message(FATAL_ERROR "the stand-in library was built although the layer check failed:\n${out}")
endif()
message("refused after the edit:\n${out}")
