# Conditional directives and directive actions, and the makefile grammar and parser.
list(APPEND TINKER_SOURCES run_options.cpp conditionals.cpp parser.cpp)
list(APPEND TINKER_TESTS conditionals_test.cpp parser_test.cpp)
