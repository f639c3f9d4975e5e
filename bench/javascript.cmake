# Native call overhead from JavaScript: a trivial native function through the facade against a raw
# engine native.
brindle_benchmark(JavaScriptBench ${CMAKE_CURRENT_LIST_DIR}/JavaScriptBench.cpp jsscripting)
