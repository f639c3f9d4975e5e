# Admission of 127 clients over loopback against the real server program (a load program, not a
# Google Benchmark: it measures a separate process).
if(TARGET protoclient)
  add_executable(admission-load ${CMAKE_CURRENT_LIST_DIR}/AdmissionLoad.cpp)
  target_link_libraries(admission-load PRIVATE protoclient)
  target_compile_definitions(admission-load PRIVATE BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET brindle-server)
    add_dependencies(admission-load brindle-server)
  endif()
endif()
