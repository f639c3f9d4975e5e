# Refuses an include of a higher layer's header from a lower layer, at two levels: the top-level
# folders (the engine at the bottom, the server at the top) and the sub-folders of Server/. A file
# may include headers of its own layer and of layers listed before it, none after; folders on one
# line are peers and may include each other. Public headers under include/<folder>/ belong to
# <folder>. The files directly in Server/ are the composition root, above every Server/ layer.
# Run by the build (cmake -P) before server_core compiles:
#   cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckLayers.cmake
set(top_layers "Engine" "Squirrel" "Network" "Multiplayer" "Scripting"
    "LuaScripting JSScripting SquirrelScripting" "Server")
set(server_layers "Elements World" "Services" "Session" "App" "ScriptApi")

# Sets rank_<prefix>_<folder> for every folder of the list and <prefix>_top to the rank above all.
macro(rank_layers prefix layers)
  set(rank 0)
  foreach(line ${layers})
    string(REPLACE " " ";" peers "${line}")
    foreach(folder ${peers})
      set(rank_${prefix}_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${prefix}_top ${rank})
endmacro()
rank_layers(top "${top_layers}")
rank_layers(server "${server_layers}")

# The rank of a path's first folder ("App/BaseServer.h"); a path without one ranks as the top.
function(layer_rank prefix path out)
  if(path MATCHES "^([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
    if(NOT DEFINED rank_${prefix}_${folder})
      message(FATAL_ERROR "${folder} of ${path} is in no layer: add it to cmake/CheckLayers.cmake")
    endif()
    set(${out} ${rank_${prefix}_${folder}} PARENT_SCOPE)
  else()
    set(${out} ${${prefix}_top} PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
# Appends a fault for every include of "<quoted prefix>X/..." in the file whose layer ranks above
# own_rank; quoted is "" for the top level and "Server/" for the server's layers.
function(check_includes prefix quoted path own_rank)
  file(STRINGS ${SOURCE_DIR}/${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"${quoted}[A-Za-z]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"${quoted}([^\"]+)\".*" "\\1" target "${line}")
    string(REGEX REPLACE "/.*" "" folder "${target}")
    if(NOT DEFINED rank_${prefix}_${folder} AND NOT folder STREQUAL target)
      continue() # a library's own header, not one of ours
    endif()
    layer_rank(${prefix} ${target} other)
    if(other GREATER own_rank)
      string(APPEND faults "\n  ${path} includes ${quoted}${target}")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(line ${top_layers})
  string(REPLACE " " ";" peers "${line}")
  foreach(folder ${peers})
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
         ${SOURCE_DIR}/include/${folder}/*.h)
    foreach(path ${files})
      check_includes(top "" ${path} ${rank_top_${folder}})
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}/Server ${SOURCE_DIR}/Server/*.h ${SOURCE_DIR}/Server/*.cpp)
foreach(file ${files})
  layer_rank(server ${file} own)
  check_includes(server "Server/" Server/${file} ${own})
endforeach()

if(faults)
  string(JOIN ", " top_text ${top_layers})
  string(JOIN ", " server_text ${server_layers})
  message(FATAL_ERROR "A lower layer includes a higher layer's header:${faults}\n"
    "Layers, lowest first (peers share an entry): ${top_text}; within Server/: ${server_text}, "
    "then the composition root, Server/ itself.")
endif()
file(WRITE ${STAMP} "")
