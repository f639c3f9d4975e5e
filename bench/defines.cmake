# Parsing the game constant headers into the define table.
brindle_benchmark(DefineHandlersBench ${CMAKE_CURRENT_LIST_DIR}/DefineHandlersBench.cpp engine)
target_compile_definitions(DefineHandlersBench PRIVATE BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
