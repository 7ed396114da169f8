# Menus and accelerator tables as data, and their resources.
list(APPEND PFUSER_SOURCES menu.cpp menu_template.cpp accel.cpp)

if(PF_BUILD_TESTS)
  # The menu tests' resources: an image written by a small program at build time.
  add_executable(pfuser_mkmenures menu_fixture.cpp)
  target_include_directories(pfuser_mkmenures PRIVATE ${PROJECT_SOURCE_DIR}/platform/module/testmods)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/menu_fixture.res
    COMMAND pfuser_mkmenures ${CMAKE_CURRENT_BINARY_DIR}/menu_fixture.res
    DEPENDS pfuser_mkmenures)
  pf_add_test(pfuser_menu_tests SOURCES menu_test.cpp accel_test.cpp fuzz/fuzz_menu.cpp fuzz/fuzz_replay_test.cpp
              DEPENDS pfuser pfuser_driver pf_internal pftime)
  target_include_directories(pfuser_menu_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform/module/testmods)
  target_compile_definitions(pfuser_menu_tests PRIVATE PF_USER_FUZZ_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
  pf_embed_resources(pfuser_menu_tests ${CMAKE_CURRENT_BINARY_DIR}/menu_fixture.res)
endif()

# The fuzz target of the menu template reader (its inputs in fuzz/menu).
include(${CMAKE_SOURCE_DIR}/platform/testkit/Fuzz.cmake)
pf_add_fuzz_target(pfuser_fuzz_menu FUNCTION PfFuzzMenuTemplate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_menu.cpp
                   DEPENDS pfuser FOLDER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/menu)
