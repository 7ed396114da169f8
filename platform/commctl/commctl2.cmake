# List views, tree views, header controls and property sheets.
list(APPEND PFCOMMCTL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/header.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview_labeledit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/treeview.cpp)
list(APPEND PFCOMMCTL_TESTS
  ${CMAKE_CURRENT_SOURCE_DIR}/header_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/listview_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/treeview_test.cpp)
# The controls library may not be built yet in a partial tree.
if(NOT TARGET pfctl)
  list(REMOVE_ITEM PFCOMMCTL_DEPENDS pfctl)
endif()
