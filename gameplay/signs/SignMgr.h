// The level signs (intro, fail, pass, gift) and the confetti.
#pragma once

#include "platform/core/wintypes.h"

enum ESignKind { SIGN_INTRO = 1, SIGN_FAIL = 2, SIGN_PASS = 3, SIGN_GIFT = 4 };

class CSignMgr {
 public:
  bool Show(int nKind, int nDelayMs);
  // A sign button's command; true when it was one of the signs'.
  bool OnButton(int nId);
  void PostPending();
  void Update();
  void Destroy();
  bool IsBusy() const { return m_bBusy; }
  void StartConfetti();
  void StopConfetti(bool bAtOnce);
  bool ConfettiExists() const;
  bool OnScreenChange();
  bool OnRestore();

 private:
  bool m_bBusy = false;
};

CSignMgr& GetSignMgr();
