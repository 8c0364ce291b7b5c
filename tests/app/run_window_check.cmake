# The SDL back-end on its window-less driver takes every frame of a headless
# run of SCRIPTS (joined in order, | between them) and reads back the texture
# it would show: it must be the presented frame, pixel for pixel, on every
# frame of the title, the globe's reveal, level 1, its pass and level 2.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(script ${WORK}/run.txt)
file(WRITE ${script} "")
string(REPLACE "|" ";" scripts "${SCRIPTS}")
foreach(one ${scripts})
  file(READ ${one} text)
  file(APPEND ${script} "${text}")
endforeach()
# SDL keeps a few blocks to the end of the process; leaks are not the point here.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TESSARINE_BACKEND=headless TESSARINE_WINDOW_CHECK=1 SDL_VIDEODRIVER=dummy
                        TESSARINE_PLAY_TRACE=1 ASAN_OPTIONS=detect_leaks=0 TESSARINE_SCRIPT=${script}
                        TESSARINE_DATA_HOME=${WORK}/data ${EXE}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 900)
file(WRITE ${WORK}/stderr.txt "${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit status ${rc}\n${err}")
endif()
if(NOT err MATCHES "window check: ([0-9]+) frames compared, ([0-9]+) differed")
  message(FATAL_ERROR "the window check did not run\n${err}")
endif()
set(compared ${CMAKE_MATCH_1})
set(differed ${CMAKE_MATCH_2})
string(REGEX MATCHALL "PLAY sub-state 2 at" starts "${err}")
list(LENGTH starts levels)
if(compared LESS 1000 OR levels LESS 2)
  message(FATAL_ERROR "only ${compared} frames and ${levels} level starts checked")
endif()
if(NOT differed STREQUAL "0")
  string(REGEX MATCHALL "window check: frame [^\n]*" lines "${err}")
  message(FATAL_ERROR "${differed} of ${compared} window pictures were not the frame:\n${lines}")
endif()
message("${compared} frames, each the same in the window")
