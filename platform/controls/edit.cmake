# The "Edit" control: text buffer and line layout, the window class, and their tests.
list(APPEND PFCTL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit.cpp ${CMAKE_CURRENT_LIST_DIR}/edit_buffer.cpp)
list(APPEND PFCTL_TESTS ${CMAKE_CURRENT_LIST_DIR}/edit_buffer_test.cpp ${CMAKE_CURRENT_LIST_DIR}/edit_test.cpp)
