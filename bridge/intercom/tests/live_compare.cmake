# Runs intercom-live on one script against the receiver, in a fresh folder with a home of its own,
# and compares its transcript with the kept one. PF_UPDATE_GOLDEN=1 in the environment keeps the
# new transcript instead.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home ${WORK}/files)
set(ENV{PF_HOME} ${WORK}/home)
set(ENV{PF_DISPLAY} headless)
execute_process(COMMAND ${PROGRAM} ${RECEIVER} ${SCRIPT} ${WORK}/files RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(WRITE ${WORK}/transcript.txt "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "intercom-live ended with ${rc}:\n${out}${err}")
endif()
if("$ENV{PF_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${GOLDEN} "${out}")
  return()
endif()
execute_process(COMMAND diff -u ${GOLDEN} ${WORK}/transcript.txt RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the transcript differs from ${GOLDEN}")
endif()
