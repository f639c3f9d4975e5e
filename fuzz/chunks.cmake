# The document loader: binary HBF files and XML text.
brindle_fuzzer(ChunkReadFuzz ${CMAKE_CURRENT_SOURCE_DIR}/ChunkReadFuzz.cpp engine)
brindle_fuzzer(XmlTreeFuzz ${CMAKE_CURRENT_SOURCE_DIR}/XmlTreeFuzz.cpp engine)
