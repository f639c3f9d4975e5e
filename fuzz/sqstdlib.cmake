# The Squirrel standard library's regular-expression and format engines on untrusted patterns.
brindle_fuzzer(RegexFuzz ${CMAKE_CURRENT_LIST_DIR}/RegexFuzz.cpp sqstdlib)
brindle_fuzzer(FormatFuzz ${CMAKE_CURRENT_LIST_DIR}/FormatFuzz.cpp sqstdlib)
