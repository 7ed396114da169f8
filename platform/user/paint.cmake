# Painting: update regions, window device contexts, scrolling and the screen composition.
list(APPEND PFUSER_SOURCES paint.cpp)
list(APPEND PFUSER_TESTS paint_test.cpp)
list(APPEND PFUSER_DEPENDS pfgdi)
