# One static library per source folder: every .cpp/.c directly inside the folder belongs to it,
# so adding a file needs no edit here. Files listed after EXCLUDE stay out (entry points).
function(brindle_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c ${CMAKE_SOURCE_DIR}/${folder}/*.S)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE) # a folder not written yet still links
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One test executable per test folder, each test case registered with CTest. ONE_PROCESS registers
# the whole executable as one CTest test instead: for suites of small in-process cases, where
# starting a sanitizer-instrumented process per case would cost more than every case together.
function(brindle_tests name folder)
  cmake_parse_arguments(ARG "ONE_PROCESS" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${BRINDLE_SANITIZER_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
      ENVIRONMENT "${BRINDLE_SANITIZER_ENVIRONMENT}")
  endif()
endfunction()

# One benchmark executable per file in bench/.
function(brindle_benchmark name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} benchmark::benchmark)
endfunction()
