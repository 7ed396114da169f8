# Common controls, first half: image lists, tool bars, status bars, tooltips, progress bars,
# up-down controls, track bars, hot keys, animation and tab controls.
foreach(unit commctl_init imagelist toolbar statusbar tooltips progress updown trackbar hotkey animate tabctl)
  list(APPEND PFCOMMCTL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${unit}.cpp)
  list(APPEND PFCOMMCTL_TESTS ${CMAKE_CURRENT_LIST_DIR}/${unit}_test.cpp)
endforeach()
