# Message boxes shown as windows (the window library's boxes use it on a display).
list(APPEND PFCTL_SOURCES msgbox_window.cpp)

if(PF_BUILD_TESTS)
  pf_add_test(pfmsgbox_window_tests SOURCES msgbox_window_test.cpp dialog_fixture.cpp
              DEPENDS pfctl pfuser pfuser_driver pfgdi pf_internal pftime)
  pf_compile_resources(TARGET pfmsgbox_window_tests SCRIPT testdata/dialog_test.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_CURRENT_SOURCE_DIR}/testdata OUTPUT_VAR res)
  pf_embed_resources(pfmsgbox_window_tests ${res})
endif()
