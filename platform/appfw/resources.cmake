# The library's own resources (res/appfw.rc): compiled at build time and put into both forms of
# the library under a symbol of their own, so that they never stand in for the resources of the
# module that links the library. The module state searches them last in the resource chain.
pf_compile_resources(TARGET appfw SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/res/appfw.rc
                     INCLUDES ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_CURRENT_SOURCE_DIR}/include
                     OUTPUT_VAR appfwLibraryRes)
set(appfwLibraryResSource ${CMAKE_CURRENT_BINARY_DIR}/appfw_library_resources.cpp)
file(WRITE ${appfwLibraryResSource}.in
  "// Generated: the class library's compiled resources.\n"
  "#include <stddef.h>\n"
  "__asm__(\".section .rodata\\n\"\n"
  "        \".balign 16\\n\"\n"
  "        \".globl appfw_library_image\\n\"\n"
  "        \".hidden appfw_library_image\\n\"\n"
  "        \".globl appfw_library_image_end\\n\"\n"
  "        \".hidden appfw_library_image_end\\n\"\n"
  "        \"appfw_library_image:\\n\"\n"
  "        \".incbin \\\"@APPFW_RES@\\\"\\n\"\n"
  "        \"appfw_library_image_end:\\n\"\n"
  "        \".previous\\n\");\n"
  "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char appfw_library_image[];\n"
  "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char appfw_library_image_end[];\n"
  "extern \"C\" const unsigned char* appfw_library_resources(size_t* size) {\n"
  "  *size = (size_t)(appfw_library_image_end - appfw_library_image);\n"
  "  return appfw_library_image;\n"
  "}\n")
set(APPFW_RES ${appfwLibraryRes})
configure_file(${appfwLibraryResSource}.in ${appfwLibraryResSource} @ONLY)
set_source_files_properties(${appfwLibraryResSource} PROPERTIES OBJECT_DEPENDS ${appfwLibraryRes}
                            SKIP_UNITY_BUILD_INCLUSION ON)
foreach(lib ${APPFW_LIBRARIES})
  target_sources(${lib} PRIVATE ${appfwLibraryResSource})
  add_dependencies(${lib} appfw_appfw_res)
endforeach()
