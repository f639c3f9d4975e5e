# A Lua resource driving 16,000 vehicles with 127 clients joined, whole main-loop passes of the
# server on the in-process fake transport.
if(TARGET server_core)
  brindle_benchmark(ScriptLoadBench ${CMAKE_CURRENT_LIST_DIR}/ScriptLoadBench.cpp server_core)
endif()
