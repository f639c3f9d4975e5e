# Native calls from Lua through the facade against a raw lua_CFunction; event dispatch.
brindle_benchmark(ScriptingBench ${CMAKE_CURRENT_LIST_DIR}/ScriptingBench.cpp luascripting)
