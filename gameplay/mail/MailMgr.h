// The letters of a mode's mail file and which one arrives next.
#pragma once

#include "platform/core/wintypes.h"

class CMail;

class CMailMgr {
 public:
  static constexpr int kMaxLetters = 200;

  // The mail file of the game mode (0 career, 1 casual).
  bool Load(int nMode);
  void Clear();
  CMail* PickForLevel(int nLevel);
  CMail* FindTriggered(int nLevel);
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);
};

CMailMgr& GetMailMgr();
