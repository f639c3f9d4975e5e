# The binary and text readers on untrusted bytes.
brindle_fuzzer(StreamReadFuzz ${CMAKE_CURRENT_LIST_DIR}/StreamReadFuzz.cpp engine)
