# Command execution: prefixes, inline files, built-in commands, programs and the interpreter.
list(APPEND TINKER_SOURCES exec.cpp)
list(APPEND TINKER_TESTS exec_test.cpp)

# The tests run commands through the platform's command interpreter.
function(tinker_exec_tests_need_interpreter)
  if(TARGET tinker_tests AND TARGET pfcmd)
    add_dependencies(tinker_tests pfcmd)
  endif()
endfunction()
cmake_language(DEFER CALL tinker_exec_tests_need_interpreter)
