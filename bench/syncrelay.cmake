# Sync forwarding over loopback, the server against a bare ENet relay (a load program, not a
# Google Benchmark: it reads thread CPU times).
if(TARGET server_core)
  add_executable(sync-relay-load ${CMAKE_CURRENT_LIST_DIR}/SyncRelayLoad.cpp)
  target_link_libraries(sync-relay-load PRIVATE server_core loadgen)
endif()
