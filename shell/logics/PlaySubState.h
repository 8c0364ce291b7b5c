// The play state's sub-states, as the logics and every other reader of
// the play screen see them through the logic host; the numbers are stored
// in the save file and posted as command arguments.
#pragma once

#include <cstdint>

enum EPlaySubState : int32_t {
  PLAYSUB_NONE = 0,
  PLAYSUB_RESET = 1,
  PLAYSUB_RUN = 2,
  PLAYSUB_GOALSMET = 5,
  PLAYSUB_EARNINGS = 6,
  PLAYSUB_LEVELPASSED = 7,
  PLAYSUB_LEVELFAILED = 8,
  PLAYSUB_INTRO = 9,
  PLAYSUB_TUTORIALSTART = 10,
  PLAYSUB_STARTRUN = 11,
  PLAYSUB_LEVELDONE = 12,
  PLAYSUB_GAMEOVER = 13,
  PLAYSUB_SCOREENTRY = 14,
  PLAYSUB_FROZEN = 99
};
// True for the numbers the sub-state machine knows.
constexpr bool IsPlaySubState(int32_t n) { return (n >= 0 && n <= 2) || (n >= 5 && n <= 14) || n == 99; }
