# Random argument lists through natives of every mask shape in the three languages: the fast and
# boxed native frames must record the same results and errors.
brindle_fuzzer(NativePathsFuzz ${CMAKE_CURRENT_LIST_DIR}/NativePathsFuzz.cpp luascripting jsscripting sqscripting)
