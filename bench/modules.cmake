# Calls into a native module's function from Lua, JavaScript and Squirrel against a facade native.
brindle_benchmark(ModuleCallBench ${CMAKE_CURRENT_LIST_DIR}/ModuleCallBench.cpp luascripting jsscripting sqscripting)
