# Runs quill-host on a script in a fresh layer home and compares its transcript with the golden
# one (-DUPDATE=1 writes the golden file instead).
file(REMOVE_RECURSE ${HOME})
# The macro folder lives beside the program and outlasts a run; every run starts without one, so
# the editor always makes its default macro afresh.
get_filename_component(programDir ${HOST} DIRECTORY)
file(REMOVE_RECURSE ${programDir}/MACS)
file(MAKE_DIRECTORY ${HOME})
set(ENV{PF_HOME} ${HOME})
set(ENV{PF_DISPLAY} headless)
execute_process(COMMAND ${HOST} ${SCRIPT} OUTPUT_VARIABLE got RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quill-host ended with ${rc}:\n${got}")
endif()
if(UPDATE)
  file(WRITE ${EXPECTED} "${got}")
  return()
endif()
file(READ ${EXPECTED} want)
if(NOT got STREQUAL want)
  file(WRITE ${HOME}/transcript.txt "${got}")
  execute_process(COMMAND diff -u ${EXPECTED} ${HOME}/transcript.txt)
  message(FATAL_ERROR "transcript differs from ${EXPECTED}")
endif()
