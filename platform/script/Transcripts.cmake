# pf_add_transcript_test(NAME name PROGRAM target SCRIPT file.pfs TRANSCRIPT file.transcript
#                        [EXIT code] [VIRTUAL_CLOCK] [ARGS args...])
# A golden transcript test: runs PROGRAM under pfrun with SCRIPT in a fresh folder (its current
# directory, with a layer home of its own), and passes when pfrun exits with EXIT (default 0) and the
# transcript equals TRANSCRIPT; otherwise it reports the first differing line and the whole
# transcript. VIRTUAL_CLOCK starts the program on the test clock (PF_CLOCK=virtual), for `advance`.
# With PF_UPDATE_GOLDEN=1 in the environment the test writes TRANSCRIPT instead of comparing.
function(pf_add_transcript_test)
  if(NOT PF_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "VIRTUAL_CLOCK" "NAME;PROGRAM;SCRIPT;TRANSCRIPT;EXIT" "ARGS" ${ARGN})
  if(NOT A_NAME OR NOT A_PROGRAM OR NOT A_SCRIPT OR NOT A_TRANSCRIPT)
    message(FATAL_ERROR "pf_add_transcript_test: NAME, PROGRAM, SCRIPT and TRANSCRIPT are needed")
  endif()
  if(NOT DEFINED A_EXIT)
    set(A_EXIT 0)
  endif()
  get_filename_component(script "${A_SCRIPT}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(golden "${A_TRANSCRIPT}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(virtual 0)
  if(A_VIRTUAL_CLOCK)
    set(virtual 1)
  endif()
  string(REPLACE ";" "\\;" args "${A_ARGS}")
  add_test(NAME ${A_NAME}
           COMMAND ${PF_IN_TREE} ${CMAKE_COMMAND} -DPFRUN=$<TARGET_FILE:pfrun> -DPROGRAM=$<TARGET_FILE:${A_PROGRAM}>
                   -DSCRIPT=${script} -DGOLDEN=${golden} -DEXIT=${A_EXIT} -DVIRTUAL=${virtual}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/transcripts/${A_NAME} "-DARGS=${args}"
                   -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RunTranscript.cmake)
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT 120)
endfunction()
