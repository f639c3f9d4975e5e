# Random source through our Squirrel compiler; what compiles runs under an instruction budget.
brindle_fuzzer(SquirrelCompileFuzz ${CMAKE_CURRENT_LIST_DIR}/SquirrelCompileFuzz.cpp squirrel)
