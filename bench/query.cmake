# Server-browser query answers built from a full server's snapshot.
brindle_benchmark(QueryBench ${CMAKE_CURRENT_LIST_DIR}/QueryBench.cpp server_core)
