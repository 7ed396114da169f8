# The dialog manager: templates, the dialog class, DefDlgProcA, modal loops, keyboard navigation,
# the item helpers and the painting the standard controls share. Its tests (with the buttons' and
# statics') are a program of their own that carries the test dialogs, compiled from testdata/.
list(APPEND PFCTL_SOURCES dlgtemplate.cpp dialog.cpp dialog_items.cpp dialog_look.cpp dialog_nav.cpp dlgdir.cpp)

if(PF_BUILD_TESTS)
  pf_add_test(pfdialog_tests SOURCES dialog_test.cpp dlgtemplate_test.cpp button_test.cpp static_test.cpp dlgdir_test.cpp
              dialog_fixture.cpp fuzz/fuzz_dialog.cpp fuzz/fuzz_replay_test.cpp
              DEPENDS pfctl pfuser pfuser_driver pfgdi pf_internal pftime)
  target_compile_definitions(pfdialog_tests PRIVATE PF_CTL_FUZZ_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
  # The fuzz body includes the dialog manager's own headers.
  target_include_directories(pfdialog_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  pf_compile_resources(TARGET pfdialog_tests SCRIPT testdata/dialog_test.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_CURRENT_SOURCE_DIR}/testdata OUTPUT_VAR res)
  pf_embed_resources(pfdialog_tests ${res})
endif()

# The fuzz target of the dialog template reader and the dialogs made from it (inputs in fuzz/dialog).
include(${CMAKE_SOURCE_DIR}/platform/testkit/Fuzz.cmake)
pf_add_fuzz_target(pfctl_fuzz_dialog FUNCTION PfFuzzDialogTemplate
                   SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_dialog.cpp DEPENDS pfctl pfuser
                   FOLDER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dialog)
if(TARGET pfctl_fuzz_dialog)
  target_include_directories(pfctl_fuzz_dialog PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
