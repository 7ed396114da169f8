# Windows and messages between the user's programs (through the desktop service), the shared
# clipboard and work area, and images loaded from resources and files.
list(APPEND PFUSER_SOURCES remote.cpp remote_clipboard.cpp hookfwd.cpp images.cpp)
list(APPEND PFUSER_DEPENDS pffile)

if(PF_BUILD_TESTS)
  # The other program of the cross-process tests.
  add_executable(pfuser_peer remote_peer.cpp)
  target_link_libraries(pfuser_peer PRIVATE pfuser)
  pf_add_test(pfuser_remote_tests SOURCES remote_test.cpp DEPENDS pfuser pfdesk pfproc pf_internal pftime)
  add_dependencies(pfuser_remote_tests pfuser_peer)
endif()

if(PF_BUILD_TESTS)
  # Images from a .RES compiled from testdata/images/images_test.rc, from files and the system's own.
  pf_add_test(pfuser_image_tests SOURCES images_test.cpp DEPENDS pfuser pfgdi pf_internal)
  target_compile_definitions(pfuser_image_tests PRIVATE PF_IMAGE_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata/images")
  pf_compile_resources(TARGET pfuser_image_tests SCRIPT testdata/images/images_test.rc OUTPUT_VAR res)
  pf_embed_resources(pfuser_image_tests ${res})
endif()
