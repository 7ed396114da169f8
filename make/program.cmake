# The console program `tinker`, its command line and start-up, and its golden tests.
target_sources(tinkerlib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp)

add_executable(tinker ${CMAKE_CURRENT_SOURCE_DIR}/tinker_main.cpp)
target_link_libraries(tinker PRIVATE tinkerlib)

if(TARGET tinker_tests)
  target_sources(tinker_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/command_line_test.cpp)
endif()

pf_add_test(tinker_golden_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/golden_test.cpp DEPENDS tinkerlib)
if(TARGET tinker_golden_tests)
  add_dependencies(tinker_golden_tests tinker)
  target_compile_definitions(tinker_golden_tests PRIVATE TINKER_PROGRAM="$<TARGET_FILE:tinker>"
                             TINKER_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
endif()


# The benchmark against GNU make; built on request, never run by ctest.
add_executable(tinker_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/bench/tinker_bench.cpp)
target_compile_definitions(tinker_bench PRIVATE TINKER_PROGRAM="$<TARGET_FILE:tinker>")
add_dependencies(tinker_bench tinker)
