# Runs brtool over every case of this folder and compares its output with the golden file:
# NAME.tokens.* gives `brtool tokens`, NAME.parse.* gives `brtool parse`; the golden output is
# NAME.out beside it.
file(GLOB cases RELATIVE ${DIR} ${DIR}/*.tokens.* ${DIR}/*.parse.*)
set(failed "")
foreach(case ${cases})
  if(case MATCHES "\\.out$")
    continue()
  endif()
  string(REGEX MATCH "^[^.]+\\.(tokens|parse)" stem "${case}")
  string(REGEX REPLACE "^[^.]+\\." "" verb "${stem}")
  execute_process(COMMAND ${BRTOOL} ${verb} ${case} WORKING_DIRECTORY ${DIR}
                  OUTPUT_VARIABLE got RESULT_VARIABLE rc)
  file(READ ${DIR}/${stem}.out want)
  if(NOT rc EQUAL 0 OR NOT got STREQUAL want)
    message("case ${case} differs:\n${got}")
    list(APPEND failed ${case})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "golden runs differ: ${failed}")
endif()
