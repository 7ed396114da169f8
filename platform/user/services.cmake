# System metrics and parameters, the clipboard, help calls and dropped files.
list(APPEND PFUSER_SOURCES metrics.cpp clipboard.cpp help.cpp dragdrop.cpp)
list(APPEND PFUSER_TESTS services_test.cpp clipboard_test.cpp)
list(APPEND PFUSER_DEPENDS pfgdi pfmem)
