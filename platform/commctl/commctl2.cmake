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
set(PFCOMMCTL_TEST_RC ${CMAKE_CURRENT_SOURCE_DIR}/propsheet_test.rc)
