# Runs quill-host on a script in a fresh layer home and compares its transcript with the golden
# one (-DUPDATE=1 writes the golden file instead).
file(REMOVE_RECURSE ${HOME})
# The macro folder lives beside the program and outlasts a run; every run starts without one, so
# the editor always makes its default macro afresh.
get_filename_component(programDir ${HOST} DIRECTORY)
file(REMOVE_RECURSE ${programDir}/MACS)
# So does the key binding folder: every run starts with the default key file (a run about key
# files deletes or rewrites it itself), whatever the run before left there.
file(REMOVE_RECURSE ${programDir}/KEYS)
file(WRITE ${programDir}/KEYS/default.key "1\n0\n0\n0\n1\n0\n\nDLIST{\n-1\n}\nHASHSET{\n-1\n}\n")
file(MAKE_DIRECTORY ${HOME})
set(ENV{PF_HOME} ${HOME})
set(ENV{PF_DISPLAY} headless)
# The run works in its own home folder: the screenshots a script takes ("shot shots/NAME.png") and
# any other relative name land there.
execute_process(COMMAND ${HOST} ${SCRIPT} OUTPUT_VARIABLE got RESULT_VARIABLE rc WORKING_DIRECTORY ${HOME})
# The runs write, delete and check the key directory's "default.key"; the environment's own
# (-DKEYS, the one the build installs) goes back in place after each run, as other programs need it.
if(KEYS AND EXISTS ${KEYS})
  file(COPY_FILE ${KEYS} ${programDir}/KEYS/default.key)
endif()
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
