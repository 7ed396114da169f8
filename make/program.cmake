# The console program `tinker`, its command line and start-up, and its golden tests.
target_sources(tinkerlib PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp)

add_executable(tinker ${CMAKE_CURRENT_SOURCE_DIR}/tinker_main.cpp)
# The environment's build tools run in process through the tool runner. Only the base layer, as the
# engine has it: a tool DLL brings the libraries it needs as it loads, and a program started from
# here loads its own, so every run of the make utility is spared the loading of the rest.
# The tool runner is not linked: the program loads it on its first command (tinker_main.cpp).
target_link_libraries(tinker PRIVATE tinkerlib tooliface ${CMAKE_DL_LIBS})
add_dependencies(tinker runhouse)
# The C++ and C runtimes first among the program's libraries: the loader looks each symbol up in
# the libraries in load order, so the layer's are not searched before them for the runtimes' own
# symbols and for those every library binds to the C runtime.
target_link_options(tinker PRIVATE "LINKER:--push-state,--no-as-needed,-lstdc++,-lc,--pop-state")

if(TARGET tinker_tests)
  target_sources(tinker_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/command_line_test.cpp)
endif()

pf_add_test(tinker_golden_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/golden_test.cpp DEPENDS tinkerlib)
if(TARGET tinker_golden_tests)
  add_dependencies(tinker_golden_tests tinker)
  target_compile_definitions(tinker_golden_tests PRIVATE TINKER_PROGRAM="$<TARGET_FILE:tinker>"
                             TINKER_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
endif()

pf_add_test(tinker_start_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tinker_start_test.cpp)
if(TARGET tinker_start_tests)
  add_dependencies(tinker_start_tests tinker)
  target_compile_definitions(tinker_start_tests PRIVATE TINKER_PROGRAM="$<TARGET_FILE:tinker>")
endif()

# The benchmark against GNU make and ninja; built on request, never run by ctest.
add_executable(tinker_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/bench/tinker_bench.cpp)
target_compile_definitions(tinker_bench PRIVATE TINKER_PROGRAM="$<TARGET_FILE:tinker>")
add_dependencies(tinker_bench tinker)

# The tool-DLL form `tinkertool` ("tinkertool.dll", the tool runner's "tinker" row): the tool
# DLL's entry over the same engine library as the console program.
if(NOT COMMAND pf_add_tool_dll AND EXISTS ${CMAKE_SOURCE_DIR}/build/tools/shell/ToolDll.cmake)
  include(${CMAKE_SOURCE_DIR}/build/tools/shell/ToolDll.cmake)
endif()
if(COMMAND pf_add_tool_dll)
  pf_add_tool_dll(tinkertool ENTRY_PREFIX Make CONSOLE_BREAK
                  SOURCES tinkertool_main.cpp DEPENDS tinkerlib runhouse)
endif()

# In-process runs of `tinkertool`, through toolhost and through the runner in the test itself; set
# up at the end, once the build tools are known.
function(tinkertool_tests_after_build_tools)
  if(NOT TARGET tinkertool OR NOT TARGET toolhost OR NOT TARGET runhouse)
    return()
  endif()
  pf_add_test(tinkertool_tests SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tinkertool_test.cpp
              DEPENDS runhouse tooliface platform)
  if(TARGET tinkertool_tests)
    add_dependencies(tinkertool_tests tinkertool toolhost)
    if(TARGET pfcmd)
      add_dependencies(tinkertool_tests pfcmd)
    endif()
    target_compile_definitions(tinkertool_tests PRIVATE TOOLHOST_PROGRAM="$<TARGET_FILE:toolhost>"
                               RUNHOUSE_FIXTURE_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/runhouse-fixtures")
    if(TARGET shell_fixture)
      add_dependencies(tinkertool_tests shell_fixture)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tinkertool_tests_after_build_tools)
