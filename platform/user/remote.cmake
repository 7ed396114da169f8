# Windows and messages between the user's programs (through the desktop service), the shared
# clipboard and work area, and images loaded from resources and files.
list(APPEND PFUSER_SOURCES remote.cpp remote_clipboard.cpp)

if(PF_BUILD_TESTS)
  # The other program of the cross-process tests.
  add_executable(pfuser_peer remote_peer.cpp)
  target_link_libraries(pfuser_peer PRIVATE pfuser)
  pf_add_test(pfuser_remote_tests SOURCES remote_test.cpp DEPENDS pfuser pfdesk pfproc pf_internal pftime)
  add_dependencies(pfuser_remote_tests pfuser_peer)
endif()
