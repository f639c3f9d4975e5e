# Encoding and decoding of script argument values (element data, network event arguments).
brindle_benchmark(ArgumentsBench ${CMAKE_CURRENT_LIST_DIR}/ArgumentsBench.cpp engine)
