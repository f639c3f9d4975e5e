# The start time of the sample game mode in Lua, JavaScript and Squirrel.
brindle_benchmark(SampleGameModesBench ${CMAKE_CURRENT_LIST_DIR}/SampleGameModesBench.cpp
  luascripting jsscripting sqscripting scripting engine)
target_compile_definitions(SampleGameModesBench PRIVATE BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
