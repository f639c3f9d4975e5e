# sqrun: runs a Squirrel script with the standard library registered.
add_executable(sqrun ${CMAKE_CURRENT_SOURCE_DIR}/sqrun/Main.cpp)
target_link_libraries(sqrun PRIVATE sqstdlib)
