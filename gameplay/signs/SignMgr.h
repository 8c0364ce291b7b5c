// The level signs (intro, fail, pass, gift) and the confetti.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/wintypes.h"

class CLogicMgr;
class CSignBase;
class CSprite;

enum ESignKind { SIGN_INTRO = 1, SIGN_FAIL = 2, SIGN_PASS = 3, SIGN_GIFT = 4 };

class CSignMgr {
 public:
  CSignMgr();
  ~CSignMgr();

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
  bool IsConfettiOn() const { return m_bConfetti; }
  bool OnScreenChange();
  bool OnRestore();

  CSignBase* GetSign() const { return m_pSign.get(); }
  int GetPendingCommand() const { return m_nPending; }
  int GetPendingParam() const { return m_nPendingParam; }
  // The signs keep nothing in the saved game.
  BYTE* Save(BYTE* p, BYTE* /*pEnd*/) const { return p; }
  const BYTE* Load(const BYTE* p, const BYTE* /*pEnd*/) { return p; }

 private:
  bool m_bBusy = false;
  std::unique_ptr<CSignBase> m_pSign;
  int32_t m_nPending = 0;
  int32_t m_nPendingParam = 0;
  bool m_bConfetti = false;
};

CSignMgr& GetSignMgr();

int SignLogic(CSprite* pSprite);
int SignPersonLogic(CSprite* pSprite);
int SignPersonBlinkLogic(CSprite* pSprite);
int SignButtonLogic(CSprite* pSprite);
int SignConfettiLogic(CSprite* pSprite);
// Registers the five sign logics.
bool AddSignLogics(CLogicMgr* pLogics);
