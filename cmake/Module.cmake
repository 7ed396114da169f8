# pf_add_module(NAME SOURCES... [DEPENDS libs...] [OUTPUT_DIRECTORY dir])
# A module loaded by its Windows name ("NAME.DLL" is found as NAME.so): a MODULE library without the
# "lib" prefix, linked to the platform, with its exports declared in pf/module.h's tables. By default
# it lands beside the programs; a module in another folder still finds the platform libraries there.
function(pf_add_module name)
  cmake_parse_arguments(A "" "OUTPUT_DIRECTORY" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE pfmod pfcore ${A_DEPENDS})
  if(A_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY})
    file(RELATIVE_PATH back ${A_OUTPUT_DIRECTORY} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
    set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN;$ORIGIN/${back}")
  endif()
endfunction()

# pf_embed_resources(TARGET RES_FILE)
# Puts a compiled .RES image into a program or module, where FindResourceA and the Load* functions
# find it: the bytes become the data symbols pf_resource_image / pf_resource_size (pfi/module.h).
# A program exports the two symbols so that the loader can find them.
function(pf_embed_resources target res)
  get_filename_component(res "${res}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  file(WRITE ${src}.in
    "// Generated: the module's compiled resources.\n"
    "__asm__(\".section .rodata\\n\"\n"
    "        \".balign 16\\n\"\n"
    "        \".globl pf_resource_image\\n\"\n"
    "        \".type pf_resource_image, @object\\n\"\n"
    "        \"pf_resource_image:\\n\"\n"
    "        \".incbin \\\"@RES@\\\"\\n\"\n"
    "        \"pf_resource_image_end:\\n\"\n"
    "        \".balign 8\\n\"\n"
    "        \".globl pf_resource_size\\n\"\n"
    "        \".type pf_resource_size, @object\\n\"\n"
    "        \"pf_resource_size:\\n\"\n"
    "        \".quad pf_resource_image_end - pf_resource_image\\n\"\n"
    "        \".previous\\n\");\n")
  set(RES ${res})
  configure_file(${src}.in ${src} @ONLY)
  target_sources(${target} PRIVATE ${src})
  # Compiled on its own: folded into a unity source it would lose its dependency on the .RES, and a
  # changed script would not be embedded again.
  set_source_files_properties(${src} PROPERTIES OBJECT_DEPENDS ${res} SKIP_UNITY_BUILD_INCLUSION ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE
      -Wl,--export-dynamic-symbol=pf_resource_image -Wl,--export-dynamic-symbol=pf_resource_size)
  endif()
endfunction()
