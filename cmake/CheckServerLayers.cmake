# Refuses an include of a higher layer's header from a lower layer of Server/. Each sub-folder is a
# layer; a file may include headers of its own layer, of layers listed before it, and none after.
# Folders on one line are peers and may include each other. The files directly in Server/ are the
# composition root, above every layer. Run by the build (cmake -P) before server_core compiles:
#   cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckServerLayers.cmake
set(layers "Elements World" "Services" "Session" "App" "ScriptApi")

set(rank 0)
foreach(line ${layers})
  string(REPLACE " " ";" peers "${line}")
  foreach(folder ${peers})
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
set(root_rank ${rank})

# The layer rank of a path below Server/ ("App/BaseServer.h" or "ServerComposition.h").
function(layer_rank path out)
  if(path MATCHES "^([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
    if(NOT DEFINED rank_${folder})
      message(FATAL_ERROR "Server/${folder} is in no layer: add it to cmake/CheckServerLayers.cmake")
    endif()
    set(${out} ${rank_${folder}} PARENT_SCOPE)
  else()
    set(${out} ${root_rank} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/Server ${SOURCE_DIR}/Server/*.h ${SOURCE_DIR}/Server/*.cpp)
set(faults "")
foreach(file ${files})
  layer_rank(${file} own)
  file(STRINGS ${SOURCE_DIR}/Server/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"Server/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"Server/([^\"]+)\".*" "\\1" target "${line}")
    layer_rank(${target} other)
    if(other GREATER own)
      string(APPEND faults "\n  Server/${file} includes Server/${target}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A lower layer of Server/ includes a higher layer's header:${faults}\n"
    "Layers, lowest first (peers on one line): ${layers}; then the composition root, Server/ itself.")
endif()
file(WRITE ${STAMP} "")
