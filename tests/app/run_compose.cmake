# Runs EXE headless with SCRIPT in WORK (world records off, so nothing is
# sent); with LANG a loose language file names that language (a copy of the
# English texts) so the input method serves only the text dialogs. Checks the
# names the settings file keeps and the lines the script's queries answered.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data/Quorvane/Tessarine)
file(WRITE ${WORK}/data/Quorvane/Tessarine/Tessarine.ini "[Misc]\nDisableWorldRecords=1\n")
if(LANG)
  file(WRITE ${WORK}/language.qxf "[language]\ndefault=${LANG}\n")
  configure_file(${SOURCE}/assets/MAIN/INFO/lang-english.qxf ${WORK}/lang-${LANG}.qxf COPYONLY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TESSARINE_BACKEND=headless TESSARINE_SCRIPT=${SCRIPT}
                        TESSARINE_DATA_HOME=${WORK}/data ${EXE}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 170)
message("${out}")
if(NOT rc STREQUAL "0")
  message("${err}")
  message(FATAL_ERROR "exit status ${rc}")
endif()
file(READ ${WORK}/data/Quorvane/Tessarine/Tessarine.ini ini)
foreach(want ${NAMES})
  string(FIND "${ini}" "\n${want}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the settings file lacks ${want}:\n${ini}")
  endif()
endforeach()
string(REPLACE "|" ";" answers "${ANSWERS}")
foreach(want ${answers})
  string(FIND "${out}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no answer line '${want}'")
  endif()
endforeach()
