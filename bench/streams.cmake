# Binary writer and reader throughput on in-memory streams.
brindle_benchmark(StreamsBench ${CMAKE_CURRENT_LIST_DIR}/StreamsBench.cpp engine)
