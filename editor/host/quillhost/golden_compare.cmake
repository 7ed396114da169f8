# Runs quill-host on a script in a fresh layer home and compares its transcript with the golden
# one (PF_UPDATE_GOLDEN=1 in the environment writes the golden file instead).
file(REMOVE_RECURSE ${HOME})
# The editor keeps its settings, macros and key files in the user's Windows directory, inside the
# fresh layer home: every run starts without macros and with the same small default key file (a run
# about key files deletes or rewrites it itself), whatever the run before left.
file(WRITE ${HOME}/windows/KEYS/default.key "1\n0\n0\n0\n1\n0\n\nDLIST{\n-1\n}\nHASHSET{\n-1\n}\n")
file(MAKE_DIRECTORY ${HOME})
set(ENV{PF_HOME} ${HOME})
set(ENV{PF_DISPLAY} headless)
# The run works in its own home folder: the screenshots a script takes ("shot shots/NAME.png") and
# any other relative name land there.
execute_process(COMMAND ${HOST} ${SCRIPT} OUTPUT_VARIABLE got RESULT_VARIABLE rc WORKING_DIRECTORY ${HOME})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quill-host ended with ${rc}:\n${got}")
endif()
if("$ENV{PF_UPDATE_GOLDEN}" STREQUAL "1")
  file(WRITE ${EXPECTED} "${got}")
  return()
endif()
file(READ ${EXPECTED} want)
if(NOT got STREQUAL want)
  file(WRITE ${HOME}/transcript.txt "${got}")
  execute_process(COMMAND diff -u ${EXPECTED} ${HOME}/transcript.txt)
  message(FATAL_ERROR "transcript differs from ${EXPECTED}")
endif()
