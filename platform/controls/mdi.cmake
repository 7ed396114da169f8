# The multiple-document interface: the MDI client class, the frame and child default procedures.
list(APPEND PFCTL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mdi.cpp)
list(APPEND PFCTL_TESTS ${CMAKE_CURRENT_LIST_DIR}/mdi_test.cpp)
