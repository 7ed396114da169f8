# Helpers shared by every folder: platform libraries, deliverables and their tests.

# pf_add_library(NAME SOURCES... [DEPENDS libs...])
# One shared library of the platform layer. Symbols are hidden unless marked PFAPI.
function(pf_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PUBLIC pfcore ${A_DEPENDS})
  target_link_libraries(${name} PRIVATE pf_internal)
  target_compile_definitions(${name} PRIVATE PF_BUILDING_LAYER=1)
endfunction()

# pf_add_test(NAME SOURCES... [DEPENDS libs...])
# A GoogleTest program registered with ctest; tests run in their own temporary folder.
function(pf_add_test name)
  if(NOT PF_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} pf_testkit GTest::gtest)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
