# The "Static" class (tests in dialog.cmake).
list(APPEND PFCTL_SOURCES static.cpp)
