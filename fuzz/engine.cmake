# Decoding of script argument values and indexing of tar archives from untrusted bytes.
brindle_fuzzer(ArgumentDecodeFuzz ${CMAKE_CURRENT_LIST_DIR}/ArgumentDecodeFuzz.cpp engine)
brindle_fuzzer(TarReadFuzz ${CMAKE_CURRENT_LIST_DIR}/TarReadFuzz.cpp engine)
