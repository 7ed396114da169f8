# Jotter, the class library's sample program (an MDI text editor built as the system's programs
# are), and its scripted session: jotter_tests runs it under pfrun with sample/testdata/jotter.pfs
# and compares the transcript, the saved note and the printed pages.
add_executable(jotter ${CMAKE_CURRENT_SOURCE_DIR}/sample/jotter.cpp)
target_link_libraries(jotter PRIVATE appfw)
pf_compile_resources(TARGET jotter SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/sample/jotter.rc
                     INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/sample ${CMAKE_SOURCE_DIR}/platform/include
                     ${CMAKE_CURRENT_SOURCE_DIR}/include
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sample/jotter_res.h ${CMAKE_CURRENT_SOURCE_DIR}/sample/jotter.ico
                     ${CMAKE_CURRENT_SOURCE_DIR}/sample/toolbar.bmp
                     OUTPUT_VAR jotterRes)
pf_embed_resources(jotter ${jotterRes})

# Inkpot, the sample in-process drawing server Jotter embeds (INKPOT.DLL beside the program).
pf_add_module(inkpot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sample/inkpot.cpp DEPENDS appfw)
pf_compile_resources(TARGET inkpot SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/sample/inkpot.rc
                     INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/sample ${CMAKE_SOURCE_DIR}/platform/include
                     ${CMAKE_CURRENT_SOURCE_DIR}/include
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sample/inkpot_res.h ${CMAKE_CURRENT_SOURCE_DIR}/sample/inkpot.bmp
                     OUTPUT_VAR inkpotRes)
pf_embed_resources(inkpot ${inkpotRes})
add_dependencies(jotter inkpot)

if(PF_BUILD_TESTS)
  pf_add_test(jotter_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sample/jotter_test.cpp DEPENDS platform pf_internal)
  target_link_libraries(jotter_tests PRIVATE pfgdi)  # the printed page's pixels
  target_compile_definitions(jotter_tests PRIVATE "PFRUN_PATH=\"$<TARGET_FILE:pfrun>\""
                             "JOTTER_PATH=\"$<TARGET_FILE:jotter>\""
                             "JOTTER_TESTDATA=\"${CMAKE_CURRENT_SOURCE_DIR}/sample/testdata\"")
  add_dependencies(jotter_tests pfrun pfscript jotter inkpot)
endif()
