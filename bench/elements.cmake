# The element manager's streaming and sync passes in process, on a transport that only counts
# bytes per peer.
if(TARGET server_core)
  brindle_benchmark(ElementsBench ${CMAKE_CURRENT_LIST_DIR}/ElementsBench.cpp server_core)
endif()
