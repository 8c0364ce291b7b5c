// The table of every sprite logic name the game creates sprites by.
#pragma once

#include <cstddef>

#include "zuv32/libs/Sprites/Logic.h"

class CEngineLinks;

struct LogicName {
  const char* sName;
  SpriteLogicFn pfnLogic;
};

// Registers every name with the engine's logic registry (definition flags
// 0); false without an engine or registry.
bool AddLogics(CEngineLinks* pEngine);

// The names in registration order.
const LogicName* GetLogicNames(size_t* pCount);
