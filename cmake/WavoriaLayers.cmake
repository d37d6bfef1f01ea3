# The program's folders are layered, bottom to top:
#
#   core <- resources <- extras <- browse <- collections <- app
#
# A folder may include its own headers and those of the folders below it,
# never one above. wavoria_check_layer(<dir>) stops the configure step with
# an error naming the file and the include that reaches up. The same file
# runs as a script (cmake -DFOLDER=<dir> -P WavoriaLayers.cmake), which is how
# the tests prove that a back-edge is refused. The rule goes by the folder's
# name, so a probe folder named browse/ is held to browse's rule.

set(WAVORIA_LAYERS core resources extras browse collections app)

function(wavoria_check_layer dir)
  get_filename_component(own "${dir}" NAME)
  list(FIND WAVORIA_LAYERS "${own}" level)
  if(level EQUAL -1)
    message(FATAL_ERROR "${dir} is not one of the layered folders: ${WAVORIA_LAYERS}")
  endif()
  file(GLOB sources "${dir}/*.h" "${dir}/*.cpp")
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" folder "${line}")
      list(FIND WAVORIA_LAYERS "${folder}" target)
      if(target GREATER level)
        message(FATAL_ERROR "${own}/ must not include ${folder}/ (layers, bottom to top: ${WAVORIA_LAYERS}): ${src}: ${line}")
      endif()
    endforeach()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND FOLDER)
  wavoria_check_layer("${FOLDER}")
endif()
