# The dialog manager: templates, the dialog class, DefDlgProcA, modal loops, keyboard navigation,
# the item helpers and the painting the standard controls share. Its tests (with the buttons' and
# statics') are a program of their own that carries the test dialogs, compiled from testdata/.
list(APPEND PFCTL_SOURCES dlgtemplate.cpp dialog.cpp dialog_items.cpp dialog_look.cpp dialog_nav.cpp)

function(_pf_dialog_tests)
  if(NOT TARGET pfctl OR NOT PF_BUILD_TESTS)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  pf_add_test(pfdialog_tests SOURCES ${dir}/dialog_test.cpp ${dir}/dlgtemplate_test.cpp ${dir}/button_test.cpp
              ${dir}/static_test.cpp ${dir}/dialog_fixture.cpp ${dir}/fuzz/fuzz_dialog.cpp ${dir}/fuzz/fuzz_replay_test.cpp
              DEPENDS pfctl pfuser pfuser_driver pfgdi pf_internal pftime)
  target_compile_definitions(pfdialog_tests PRIVATE PF_CTL_FUZZ_DIR="${dir}/fuzz")
  include(${CMAKE_SOURCE_DIR}/resources/compiler/Resources.cmake)
  pf_compile_resources(TARGET pfdialog_tests SCRIPT ${dir}/testdata/dialog_test.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include ${dir}/testdata OUTPUT_VAR res)
  pf_embed_resources(pfdialog_tests ${res})
endfunction()
cmake_language(DEFER CALL _pf_dialog_tests)

# The fuzz target of the dialog template reader and the dialogs made from it (inputs in fuzz/dialog).
function(_pf_dialog_fuzz)
  if(NOT TARGET pfctl)
    return()
  endif()
  include(${CMAKE_SOURCE_DIR}/platform/testkit/Fuzz.cmake)
  pf_add_fuzz_target(pfctl_fuzz_dialog FUNCTION PfFuzzDialogTemplate
                     SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_dialog.cpp DEPENDS pfctl pfuser
                     FOLDER ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/dialog)
endfunction()
cmake_language(DEFER CALL _pf_dialog_fuzz)
