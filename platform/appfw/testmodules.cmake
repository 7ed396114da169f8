# Modules the library's tests load: an application inside a DLL (linked with the static form)
# and an extension DLL's resources. Built with the test programs.
if(APPFW_TEST_PROGRAMS)
  set(appfwModules ${CMAKE_CURRENT_SOURCE_DIR}/tests/modules)
  pf_add_module(appfw_dllapp SOURCES ${appfwModules}/dllapp.cpp DEPENDS appfw)
  pf_compile_resources(TARGET appfw_dllapp SCRIPT ${appfwModules}/dllapp.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include OUTPUT_VAR appfwDllAppRes)
  pf_embed_resources(appfw_dllapp ${appfwDllAppRes})
  pf_add_module(appfw_extres SOURCES ${appfwModules}/extres.cpp)
  pf_compile_resources(TARGET appfw_extres SCRIPT ${appfwModules}/extres.rc
                       INCLUDES ${CMAKE_SOURCE_DIR}/platform/include OUTPUT_VAR appfwExtRes)
  pf_embed_resources(appfw_extres ${appfwExtRes})
  foreach(test ${APPFW_TEST_PROGRAMS})
    add_dependencies(${test} appfw_dllapp appfw_extres)
  endforeach()
endif()
