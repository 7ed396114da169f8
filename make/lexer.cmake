# The makefile lexer, its token kinds and the parser's token attributes.
list(APPEND TINKER_SOURCES token_kinds.cpp token_attribute.cpp lexer.cpp)
list(APPEND TINKER_TESTS token_attribute_test.cpp lexer_test.cpp lexer_differential_test.cpp)
