# Scroll bars: a window's own bars in its non-client area and the engine the "ScrollBar" control
# shares (values, geometry, painting, the tracking loop).
list(APPEND PFUSER_SOURCES scrollbar.cpp)
list(APPEND PFUSER_TESTS scrollbar_test.cpp)
