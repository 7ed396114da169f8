# Fuzz targets: one body per reader of outside bytes (pffuzz.h).
#
# pf_add_fuzz_target(NAME FUNCTION fn SOURCES body.cpp... DEPENDS libs... FOLDER dir)
#   FUNCTION is the body, `int fn(const uint8_t*, size_t)` at global scope; FOLDER holds its
#   inputs: corpus/ (seeds from the tests' own inputs) and findings/ (every input that ever made
#   it fail). With PF_FUZZ on, NAME becomes a fuzzer program in <build>/fuzz built with clang's
#   fuzzer (configure with CMAKE_CXX_COMPILER=clang++); scripts/dev fuzz builds and runs them all.
#   The replay of FOLDER in the ordinary tests is the caller's (pftest::ReplayFuzzFolder).
option(PF_FUZZ "Build the fuzz targets with clang's fuzzer (needs CMAKE_CXX_COMPILER=clang++)" OFF)

if(NOT COMMAND pf_add_fuzz_target)
  function(pf_add_fuzz_target name)
    cmake_parse_arguments(A "" "FUNCTION;FOLDER" "SOURCES;DEPENDS" ${ARGN})
    if(NOT PF_FUZZ)
      return()
    endif()
    set(entry ${CMAKE_CURRENT_BINARY_DIR}/${name}_fuzzentry.cpp)
    file(WRITE ${entry}
         "// Generated: the fuzzer's entry calls the body ${A_FUNCTION}.\n"
         "#include <cstddef>\n#include <cstdint>\n"
         "int ${A_FUNCTION}(const uint8_t* data, size_t size);\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {\n"
         "  return ${A_FUNCTION}(data, size);\n}\n")
    add_executable(${name} ${A_SOURCES} ${entry})
    target_link_libraries(${name} PRIVATE ${A_DEPENDS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    # The list scripts/fuzz reads: a target and its folder a line.
    set_property(GLOBAL APPEND PROPERTY PF_FUZZ_LIST "${name} ${A_FOLDER}")
    get_property(list GLOBAL PROPERTY PF_FUZZ_LIST)
    string(REPLACE ";" "\n" text "${list}")
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}\n")
  endfunction()
endif()
