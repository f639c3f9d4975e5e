# The remote-console client: a library for the end-to-end tests and the operator's brindle-rcon tool.
add_library(rconclient STATIC ${CMAKE_CURRENT_SOURCE_DIR}/RConClient/RConClient.cpp)
target_link_libraries(rconclient PUBLIC ${CIVETWEB_LIBRARY} Threads::Threads)
add_executable(brindle-rcon ${CMAKE_CURRENT_SOURCE_DIR}/RConClient/Main.cpp)
target_link_libraries(brindle-rcon PRIVATE rconclient)
