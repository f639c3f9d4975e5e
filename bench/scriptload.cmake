# A Lua, JavaScript or Squirrel resource driving 16,000 vehicles with 127 clients joined, whole
# main-loop passes of the server on the in-process fake transport, with the script's share.
if(TARGET server_core)
  brindle_benchmark(ScriptLoadBench ${CMAKE_CURRENT_LIST_DIR}/ScriptLoadBench.cpp server_core)
endif()
