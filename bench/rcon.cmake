# Remote console command round trip against the real server program (a load program, not a Google
# Benchmark: it measures a separate process).
if(TARGET rconclient)
  add_executable(rcon-roundtrip ${CMAKE_CURRENT_LIST_DIR}/RConRoundTrip.cpp)
  target_link_libraries(rcon-roundtrip PRIVATE rconclient)
  target_compile_definitions(rcon-roundtrip PRIVATE BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET brindle-server)
    add_dependencies(rcon-roundtrip brindle-server)
  endif()
endif()
# Chat round trip while the remote console is guessed at (also a load program).
if(TARGET rconclient AND TARGET protoclient)
  add_executable(rcon-guessing ${CMAKE_CURRENT_LIST_DIR}/RConGuessingLoad.cpp)
  target_link_libraries(rcon-guessing PRIVATE rconclient protoclient Threads::Threads)
  target_compile_definitions(rcon-guessing PRIVATE BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET brindle-server)
    add_dependencies(rcon-guessing brindle-server)
  endif()
endif()
