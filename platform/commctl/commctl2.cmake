# List views, tree views, header controls and property sheets.
list(APPEND PFCOMMCTL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/header.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview_labeledit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/treeview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/propsheet.cpp)
list(APPEND PFCOMMCTL_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/header_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/treeview_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/propsheet_test.cpp)

# The property sheet tests' page templates, compiled from a script into the test program.
function(_pf_commctl2_resources)
  if(NOT TARGET pfcommctl_tests)
    return()
  endif()
  include(${CMAKE_SOURCE_DIR}/resources/compiler/Resources.cmake)
  pf_compile_resources(TARGET pfcommctl_tests SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/propsheet_test.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_CURRENT_SOURCE_DIR}
                       OUTPUT_VAR res)
  pf_embed_resources(pfcommctl_tests ${res})
endfunction()
cmake_language(DEFER CALL _pf_commctl2_resources)
