# A network event from a script to a protocol client and back, over loopback against the real
# game server running in process.
if(TARGET server_core AND TARGET protoclient)
  brindle_benchmark(NetworkEventsBench ${CMAKE_CURRENT_LIST_DIR}/NetworkEventsBench.cpp server_core protoclient)
endif()
