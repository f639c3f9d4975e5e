# The document loader: binary HBF files and XML text.
brindle_fuzzer(ChunkReadFuzz ${CMAKE_CURRENT_SOURCE_DIR}/ChunkReadFuzz.cpp engine)
brindle_fuzzer(XmlTreeFuzz ${CMAKE_CURRENT_SOURCE_DIR}/XmlTreeFuzz.cpp engine)
# Texture chunks and the PNG and raw levels they decode.
brindle_fuzzer(TextureChunkFuzz ${CMAKE_CURRENT_SOURCE_DIR}/TextureChunkFuzz.cpp engine)
