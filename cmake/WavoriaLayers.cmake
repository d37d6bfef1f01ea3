# The program's folders are layered, bottom to top:
#
#   core <- analysis <- index <- resources <- extras <- browse <- collections <- app
#
# A folder may include its own headers and those of the folders below it,
# never one above, whether the include is written "browse/X.h" or
# <browse/X.h>. core/, analysis/ and index/ also keep Qt out entirely, and core keeps
# libsndfile out of its headers (libsndfile's types stay in core's sources).
#
# The rule goes by the folder's name, so a probe folder named browse/ is held
# to browse's rule. Only the folder's own *.h and *.cpp are read.
#
# wavoria_add_layer_check(<target> ROOT <dir> BEFORE <targets>...) adds a
# build step that checks every layered folder under <dir> on every build,
# ahead of the given targets, so an include edited in after the last
# configure is refused before anything compiles. wavoria_check_layer(<dir>)
# checks one folder when it is called. The same file runs
# as a script, which is what the build step runs and how the tests prove that
# a back-edge is refused:
#
#   cmake -DFOLDER=<dir> -P WavoriaLayers.cmake   one folder
#   cmake -DROOT=<dir> -P WavoriaLayers.cmake     every layered folder under
#                                                 <dir>, in one process
#
# Every offending line is reported, each naming the folder's rule, the file
# and the include line, and then the check fails.

set(WAVORIA_LAYERS core analysis index resources extras browse collections app)
set(WAVORIA_LAYERS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# An include line, and the first folder of its path ("../" steps skipped,
# since from a layered folder they lead to the top of the tree). Anything in
# angle brackets whose first folder is not a layer (<vector>, <QWidget>,
# <sys/stat.h>) is no concern of the layer rule.
set(_wavoria_include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]")
set(_wavoria_project_include "${_wavoria_include_line}(\\.\\./)*([a-z]+)/")
# Qt by any spelling: <QString>, <QtCore/QString>, <qt6/QtCore/QString> or a
# full path through the qt6 folder.
set(_wavoria_qt_include "${_wavoria_include_line}(Q[A-Z]|Qt[A-Za-z]*/|([^<>\"]*/)?qt6/)")
set(_wavoria_sndfile_include "${_wavoria_include_line}([^<>\"]*/)?sndfile")

# Appends to <out_var> (in the caller's scope) one message per offending
# include line in <dir>.
function(_wavoria_layer_violations dir out_var)
  get_filename_component(own "${dir}" NAME)
  list(FIND WAVORIA_LAYERS "${own}" level)
  if(level EQUAL -1)
    message(FATAL_ERROR "${dir} is not one of the layered folders: ${WAVORIA_LAYERS}")
  endif()
  list(JOIN WAVORIA_LAYERS " <- " order)
  set(found "${${out_var}}")
  file(GLOB sources "${dir}/*.h" "${dir}/*.cpp")
  foreach(src IN LISTS sources)
    # One read per file; the lines of interest are sorted out below.
    file(STRINGS "${src}" includes REGEX "${_wavoria_include_line}")
    foreach(line IN LISTS includes)
      if(line MATCHES "${_wavoria_project_include}")
        list(FIND WAVORIA_LAYERS "${CMAKE_MATCH_2}" target)
        if(target GREATER level)
          list(APPEND found "${own}/ must not include ${CMAKE_MATCH_2}/ (layers, bottom to top: ${order}): ${src}: ${line}")
        endif()
      endif()
      if(own STREQUAL "core" OR own STREQUAL "analysis" OR own STREQUAL "index")
        if(line MATCHES "${_wavoria_qt_include}")
          list(APPEND found "${own}/ must not include Qt: ${src}: ${line}")
        endif()
      endif()
      if(own STREQUAL "core")
        if(src MATCHES "\\.h$" AND line MATCHES "${_wavoria_sndfile_include}")
          list(APPEND found "core's headers must not include libsndfile: ${src}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Each violation on a line of its own, unwrapped, so the file and the include
# read (and match) whole; then the failure.
function(_wavoria_fail_on violations)
  if(violations)
    foreach(violation IN LISTS violations)
      message("${violation}")
    endforeach()
    list(LENGTH violations count)
    message(FATAL_ERROR "${count} include(s) break the folder layers (cmake/WavoriaLayers.cmake)")
  endif()
endfunction()

function(wavoria_check_layer dir)
  set(violations "")
  _wavoria_layer_violations("${dir}" violations)
  _wavoria_fail_on("${violations}")
endfunction()

# Checks every layered folder that <root> holds; a root holding none is an
# error, so a wrong path cannot pass as a clean tree.
function(wavoria_check_layers root)
  set(violations "")
  set(checked 0)
  foreach(layer IN LISTS WAVORIA_LAYERS)
    if(IS_DIRECTORY "${root}/${layer}")
      _wavoria_layer_violations("${root}/${layer}" violations)
      math(EXPR checked "${checked} + 1")
    endif()
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "${root} holds none of the layered folders: ${WAVORIA_LAYERS}")
  endif()
  _wavoria_fail_on("${violations}")
endfunction()

# The build step. A custom target has no outputs, so it is never up to date
# and runs on every build; each target after BEFORE waits for it, compiles
# and code generators included.
function(wavoria_add_layer_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT" "BEFORE")
  if(NOT arg_ROOT OR NOT arg_BEFORE OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: wavoria_add_layer_check(<target> ROOT <dir> BEFORE <targets>...)")
  endif()
  add_custom_target(${name}
    COMMAND ${CMAKE_COMMAND} "-DROOT=${arg_ROOT}" -P "${WAVORIA_LAYERS_SCRIPT}"
    COMMENT "Checking the folder layers"
    VERBATIM)
  foreach(target IN LISTS arg_BEFORE)
    add_dependencies(${target} ${name})
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED FOLDER)
    wavoria_check_layer("${FOLDER}")
  elseif(DEFINED ROOT)
    wavoria_check_layers("${ROOT}")
  else()
    message(FATAL_ERROR "usage: cmake -DFOLDER=<dir> | -DROOT=<dir> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
endif()
