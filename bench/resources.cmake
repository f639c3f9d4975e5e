# The resource lifecycle: refreshing, starting and stopping many small Lua resources.
brindle_benchmark(ResourcesBench ${CMAKE_CURRENT_LIST_DIR}/ResourcesBench.cpp luascripting scripting engine)
