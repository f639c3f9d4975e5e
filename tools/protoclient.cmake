# The protocol test client: a library for tests that drive a server as a game client, and a
# small command-line program on top of it.
add_library(protoclient STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/Wire.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/Messages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/ElementMessages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/WorldMessages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/ProtocolClient.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/Query.cpp)
target_link_libraries(protoclient PUBLIC PkgConfig::ENET)
add_executable(protoclient-cli ${CMAKE_CURRENT_SOURCE_DIR}/ProtocolClient/Main.cpp)
target_link_libraries(protoclient-cli PRIVATE protoclient)
