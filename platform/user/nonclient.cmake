# The non-client area (frames, captions, menu bars), the system commands with the move and size
# loop, menu tracking with popup menus, and deferred positioning.
list(APPEND PFUSER_SOURCES nonclient.cpp menutrack.cpp deferpos.cpp)

if(PF_BUILD_TESTS)
  # Through the test driver: the menu loop and the caption buttons are worked by injected input.
  pf_add_test(pfuser_nonclient_tests SOURCES nonclient_test.cpp nonclient_own_test.cpp menutrack_test.cpp deferpos_test.cpp
              DEPENDS pfuser pfuser_driver pf_internal pftime)
endif()
