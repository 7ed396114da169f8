# The "Button" class (tests in dialog.cmake).
list(APPEND PFCTL_SOURCES button.cpp)
