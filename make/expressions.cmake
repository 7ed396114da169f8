# Directive expressions and the syntax errors of the makefile reader.
list(APPEND TINKER_SOURCES syntax_errors.cpp expressions.cpp)
list(APPEND TINKER_TESTS syntax_errors_test.cpp expressions_test.cpp)
