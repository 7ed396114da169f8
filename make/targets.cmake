list(APPEND TINKER_SOURCES targets.cpp)
list(APPEND TINKER_TESTS targets_test.cpp)
