// Screen wipes that reveal a newly drawn back page, exploding image pieces,
// fireworks balls and the game-over sign; and the small sprite helpers the
// gameplay effect logics share.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "shell/logics/LogicKit.h"
#include "zuv32/libs/Sprites/MotionPath.h"

class CSprite;
class CSpriteMgr;
class CLogicMgr;

// ---- Wipes ----

// Where a wipe's steps go: the engine's display and sound device. A test
// seam, not a door: tests watch the steps here; the game never sets one.
class CWipeOutput {
 public:
  virtual ~CWipeOutput() = default;
  // Copies a rectangle (exclusive right and bottom) of the back page to the
  // front surface.
  virtual void CopyToScreen(const RECT& rc);
  // Keeps fading sounds running between steps (the sound device).
  virtual void UpdateSounds();
};
CWipeOutput& GetWipeOutput();
// Null restores the default. The object outlives its use.
void SetWipeOutput(CWipeOutput* pOutput);

// Reveals the back page in one of seven patterns chosen at random over nMs;
// blocks until done. Nothing for 0 ms.
void RunRandomScreenWipe(int nMs);
// Reveals the next screen over the one shown: the sprites go onto the back
// page (the new screen's pictures and controls), a random wipe copies it to
// the screen over nMs (a flip for 0 ms), and the back page starts the next
// frame as a copy of the work page again.
void RevealNextScreen(int nMs);
// One pattern (1 box out, 2 box in, 3 columns out, 4 columns in, 5 rows in,
// 6 rows out, 7 tile dissolve); false for another number.
bool RunScreenWipe(int nPattern, int nMs);

// ---- Exploding pieces ----

// A ballistic arc computed upward from a floor line and answered in screen co-ordinates.
class CExplodePiecePath : public CBallisticPath {
 public:
  bool GetPos(int tMs, int& x, int& y) override;
  int32_t m_nFloor = 0;
};

// Pieces 1..nCount of the set fly apart from the image centred at (x, y).
// False for bad arguments (no set name, no offsets, count below 1, no sprite manager).
bool ExplodeImagePieces(const char* sSetName, const int* pXOffsets, const int* pYOffsets, int nCount, int x, int y,
                        int z, int nWidth, int nHeight, int nPeakMin, int nPeakMax, int nFallMin, int nFallMax,
                        int nSideMin, int nSideMax, int nDuration, int nDelay, int nFadeStart, int32_t nSpriteId,
                        int nExtraX, int nExtraY);

// Balls now in flight.
int GetFireworksBallCount();

int ExplodeImagePiecesLogic(CSprite* pSprite);
// The creator puts a CMotionPath* (owned by the logic) in the unsaved word 0,
// the end time and an optional burst height in these variables.
constexpr int kFireworksVarEnd = 67, kFireworksVarBurstY = 68;
int FireworksBallLogic(CSprite* pSprite);
int GameOverSignLogic(CSprite* pSprite);

// States another component sets on the game-over sign.
constexpr int32_t kGameOverSlideOut = 7001;
constexpr int32_t kGameOverFadeOut = 7002;

// ---- Helpers of the effect logics ----
namespace fx {
using logickit::Now;
using logickit::SetTranslucency;
using logickit::State;
using logickit::V;
void ClearTranslucency(CSprite* p);
CSpriteMgr* SpriteMgr();
CSprite* Spawn(int32_t nId, int x, int y, int z, const char* sLogic);
void Delete(CSprite* p);
// A left click or the Space key this frame.
bool ClickOrSpace();
}  // namespace fx
