# The light crowd for load measurements: a library the load programs share, and brindle-loadgen.
add_library(loadgen STATIC ${CMAKE_CURRENT_SOURCE_DIR}/LoadGenerator/Crowd.cpp)
target_link_libraries(loadgen PUBLIC protoclient)
add_executable(brindle-loadgen ${CMAKE_CURRENT_SOURCE_DIR}/LoadGenerator/Main.cpp)
target_link_libraries(brindle-loadgen PRIVATE loadgen)
target_include_directories(brindle-loadgen PRIVATE ${CMAKE_SOURCE_DIR})
