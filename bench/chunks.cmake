# Loading documents: a server.xml-sized XML text and the same tree as plain and compressed HBF files.
brindle_benchmark(ChunksBench ${CMAKE_CURRENT_LIST_DIR}/ChunksBench.cpp engine)
target_compile_definitions(ChunksBench PRIVATE BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
