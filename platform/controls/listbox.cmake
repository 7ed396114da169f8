# List boxes, combo boxes (with their drop-down list) and the scroll-bar control.
list(APPEND PFCTL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/listbox.cpp ${CMAKE_CURRENT_LIST_DIR}/combobox.cpp
     ${CMAKE_CURRENT_LIST_DIR}/scrollbarctl.cpp)
list(APPEND PFCTL_DEPENDS pffile)  # LB_DIR
list(APPEND PFCTL_TESTS ${CMAKE_CURRENT_LIST_DIR}/listbox_test.cpp ${CMAKE_CURRENT_LIST_DIR}/combobox_test.cpp
     ${CMAKE_CURRENT_LIST_DIR}/scrollbarctl_test.cpp)
