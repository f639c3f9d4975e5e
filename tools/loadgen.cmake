# The sync load generator: a library the load benchmarks share, and a program against a running server.
add_library(loadgen STATIC ${CMAKE_CURRENT_SOURCE_DIR}/LoadGenerator/SyncLoad.cpp)
target_link_libraries(loadgen PUBLIC protoclient)
add_executable(brindle-loadgen ${CMAKE_CURRENT_SOURCE_DIR}/LoadGenerator/Main.cpp)
target_link_libraries(brindle-loadgen PRIVATE loadgen)
