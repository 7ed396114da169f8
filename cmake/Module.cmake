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
