# Runs EXE headless with its script on standard input through a pipe and
# checks the exit status and that standard output holds only query answers.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND sh -c "printf '${INPUT}' | TESSARINE_BACKEND=headless TESSARINE_SCRIPT=- TESSARINE_DATA_HOME=${WORK}/data '${EXE}'"
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 150)
message("${err}")
if(NOT rc STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}")
endif()
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(NOT line STREQUAL "" AND NOT line MATCHES "^= ")
    message(FATAL_ERROR "standard output holds a line that is no answer: ${line}")
  endif()
endforeach()
if(EXPECT AND NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "answer does not match ${EXPECT}:\n${out}")
endif()
