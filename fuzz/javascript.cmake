# Random JavaScript source run in a resource environment under the script time budget.
brindle_fuzzer(JavaScriptRunFuzz ${CMAKE_CURRENT_LIST_DIR}/JavaScriptRunFuzz.cpp jsscripting)
