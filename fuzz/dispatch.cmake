# Client messages of every id through admission and dispatch of an in-process server.
brindle_fuzzer(DispatchFuzz ${CMAKE_CURRENT_LIST_DIR}/DispatchFuzz.cpp server_core)
