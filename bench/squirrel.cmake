# Our Squirrel VM on the programs of bench/squirrel/ (compare with bench/squirrel-vs-lua.sh).
brindle_benchmark(SquirrelBench ${CMAKE_CURRENT_LIST_DIR}/SquirrelBench.cpp squirrel)
target_compile_definitions(SquirrelBench PRIVATE SQ_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}/squirrel")
# Native calls from Squirrel through the facade against a raw SQFUNCTION.
brindle_benchmark(SquirrelCallBench ${CMAKE_CURRENT_LIST_DIR}/SquirrelCallBench.cpp sqscripting)
