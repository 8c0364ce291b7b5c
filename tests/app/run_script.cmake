# Runs EXE headless with SCRIPT in the folder WORK and checks its exit status.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TESSARINE_BACKEND=headless TESSARINE_SCRIPT=${SCRIPT}
                        TESSARINE_DATA_HOME=${WORK}/data ${EXE}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 150)
message("${err}")
if(NOT rc STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}")
endif()
# The shot script's pictures are only checked to exist; nobody compares them.
if(SCRIPT MATCHES "shot.txt$" AND NOT EXISTS ${WORK}/frame.png)
  message(FATAL_ERROR "no frame.png written")
endif()
if(SCRIPT MATCHES "cancel.txt$" AND EXISTS ${WORK}/data/Quorvane/Tessarine/Tessarine.ini)
  message(FATAL_ERROR "Cancel wrote the settings file")
endif()
