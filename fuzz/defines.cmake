# The lexer and enumeration parser of the game constant headers.
brindle_fuzzer(SourceCodeParserFuzz ${CMAKE_CURRENT_LIST_DIR}/SourceCodeParserFuzz.cpp engine)
