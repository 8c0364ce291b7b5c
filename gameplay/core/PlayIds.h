// Sprite ids of the play screen (its commands are in
// shell/gamemgr/CommandIds.h, its sub-states in shell/logics/PlaySubState.h).
#pragma once

#include <cstdint>

#include "shell/gamemgr/CommandIds.h"
#include "shell/logics/PlaySubState.h"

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
