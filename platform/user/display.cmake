# The real display: loads the X back end (platform/x11) by name when a display is asked for.
list(APPEND PFUSER_SOURCES display.cpp)
list(APPEND PFUSER_DEPENDS ${CMAKE_DL_LIBS})
