// Sub-states and sprite ids of the play screen (its commands are in
// shell/gamemgr/CommandIds.h).
#pragma once

#include <cstdint>

#include "shell/gamemgr/CommandIds.h"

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

namespace playid {
constexpr int32_t kButtonMenu = kCmdPlayMenu;
constexpr int32_t kButtonHelp = kCmdHelp;
constexpr int32_t kButtonMinimise = 2802;
constexpr int32_t kButtonClose = 2803;
constexpr int32_t kButtonSkipTutorial = kCmdSkipTutorial;
constexpr int32_t kTipArrow = 1305;
constexpr int32_t kTruck = 5306;
constexpr int32_t kDemolishExplo = 5509;
constexpr int32_t kEarningsNumber = 6001;
constexpr int32_t kEarningsFly = 6002;
constexpr int32_t kTimerNumber = 6101;
constexpr int32_t kDemolishCheat = 2401;
constexpr int32_t kMayorFigure = 5701;
constexpr int32_t kMayorBubble = 5703;
constexpr int32_t kWorkerFigure = 5704;
constexpr int32_t kWorkerBubble = 5706;
}  // namespace playid
