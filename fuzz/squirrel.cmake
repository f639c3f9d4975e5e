# Random source through our Squirrel compiler; what compiles runs under an instruction budget.
brindle_fuzzer(SquirrelCompileFuzz ${CMAKE_CURRENT_LIST_DIR}/SquirrelCompileFuzz.cpp squirrel)
# Random Squirrel source run in a resource environment under the script time budget.
brindle_fuzzer(SquirrelRunFuzz ${CMAKE_CURRENT_LIST_DIR}/SquirrelRunFuzz.cpp sqscripting)
target_sources(SquirrelRunFuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests/Scripting/ScriptTestNatives.cpp)
