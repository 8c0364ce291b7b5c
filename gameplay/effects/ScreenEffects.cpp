/*
 * Provides sprite helpers, blocking full-screen wipes, exploding image pieces with the fireworks
 * balls that burst into them, and the game-over sign. A wipe copies rectangles from the back
 * surface to the front through a replaceable output and returns when it has finished. Pieces and
 * balls keep their motion paths as integers in their sprite's user slots, own them, and free them
 * when they end or are deleted. The sign is a state machine stepped by its logic call, with its
 * times kept in the sprite.
 */
#include "gameplay/effects/ScreenEffects.h"

#include <algorithm>
#include <string>

#include "gameplay/effects/LevelEnd.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorShuffleBag.h"
#include "zuv32/libs/Util/QorUtil.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

// ---- Helpers ----

namespace fx {

void ClearTranslucency(CSprite* p) {
  p->m_dwDrawFlags &= ~DRAW_FLAG_TRANSLUCENT;
  p->m_nTranslucency = 0;
}

CSpriteMgr* SpriteMgr() {
  CEngineLinks* e = GetGameEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

// Null without an engine or sprite manager, so test the result before using it.
CSprite* Spawn(int32_t nId, int x, int y, int z, const char* sLogic) {
  CSpriteMgr* mgr = SpriteMgr();
  return mgr ? mgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0) : nullptr;
}

// Only marks the sprite for removal; its paths and other resources are the caller's to release.
void Delete(CSprite* p) { p->AddObjectFlags(OBJ_FLAG_DELETE); }

bool ClickOrSpace() {
  const DWORD in = GetLogicHost().GetInputFlags();
  if (in & LOGIC_INPUT_LBUTTON) return true;
  // The key flag alone could come from another key, so the high bit of the key state confirms that
  // Space is down now.
  return (in & LOGIC_INPUT_KEY) && (GetAsyncKeyState(VK_SPACE) & 0x8000) != 0;
}

}  // namespace fx

using namespace fx;

// ---- Wipes ----

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

CWipeOutput g_EngineWipe;
// Never null, because SetWipeOutput puts the engine's output back when it is given null; the
// drawing helpers rely on this.
CWipeOutput* g_pWipe = &g_EngineWipe;

void CopyToScreen(const RECT& rc) { g_pWipe->CopyToScreen(rc); }
void UpdateSounds() { g_pWipe->UpdateSounds(); }

// Both ends are inclusive, while the rectangle's right and bottom are exclusive, hence the + 1.
// Clipping here lets the wipes pass lines that run off the screen: -128 to 896 becomes 0 to 767.
void Column(int x, int y0, int y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, kScreenH - 1);
  if (x < 0 || x >= kScreenW || y1 < y0) return;
  CopyToScreen(RECT{x, y0, x + 1, y1 + 1});
}

void Row(int y, int x0, int x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, kScreenW - 1);
  if (y < 0 || y >= kScreenH || x1 < x0) return;
  CopyToScreen(RECT{x0, y, x1 + 1, y + 1});
}

// Paces the wipe: the step time less the time since the previous step.
class CWipePacer {
 public:
  explicit CWipePacer(int nStepMs) : m_nStep(nStepMs), m_nLast(GetTickCount()) {}
  void Step() {
    // The unsigned difference stays right when the tick count wraps. A step that took longer than
    // its time doesn't wait, and the delay isn't made up later, so a wipe may run longer than
    // asked.
    const int elapsed = static_cast<int>(std::min<DWORD>(GetTickCount() - m_nLast, 60));
    if (m_nStep - elapsed > 0) BusyWaitMs(static_cast<uint32_t>(m_nStep - elapsed));
    m_nLast = GetTickCount();
    UpdateSounds();
  }

 private:
  int m_nStep;
  DWORD m_nLast;
};

void WipeBoxOut(int ms) {
  // The step is in whole milliseconds: 1000 / 512 gives 1, and a time below 512 gives 0, which
  // means no waiting.
  CWipePacer pace(ms / 512);
  for (int i = 0; i <= 512; ++i) {
    // An outline grows by one pixel per step from the centre at 512, 384. After step 384 the top
    // and bottom lie off the screen and are clipped away, and just the sides go on.
    const int l = 512 - i, r = 512 + i, t = 384 - i, b = 384 + i;
    Row(t, l, r);
    Row(b, l, r);
    Column(l, t, b);
    Column(r, t, b);
    pace.Step();
  }
}

void WipeBoxIn(int ms) {
  CWipePacer pace(ms / 512);
  for (int i = 0; i <= 1024; ++i) {
    const int l = i, r = kScreenW - 1 - i, t = i, b = kScreenH - 1 - i;
    // The limits stop each side at the centre. From step 384 the columns are empty, as t is 384
    // and b 383; the rows have covered the middle by then.
    if (l <= 512) Column(l, t, b);
    if (r >= 512) Column(r, t, b);
    if (t <= 384) Row(t, l, r);
    if (b >= 384) Row(b, l, r);
    pace.Step();
  }
}

void WipeColumnsOut(int ms) {
  CWipePacer pace(ms / 512);
  // The middle column goes first, which leaves 512 columns on its left but 511 on its right, so
  // the last step has no partner at 1024.
  Column(512, 0, kScreenH - 1);
  for (int k = 0; k < 512; ++k) {
    Column(511 - k, 0, kScreenH - 1);
    if (513 + k < kScreenW) Column(513 + k, 0, kScreenH - 1);
    pace.Step();
  }
}

void WipeColumnsIn(int ms) {
  CWipePacer pace(ms / 512);
  for (int k = 0; k < 512; ++k) {
    Column(k, 0, kScreenH - 1);
    Column(kScreenW - 1 - k, 0, kScreenH - 1);
    pace.Step();
  }
}

void WipeRowsIn(int ms) {
  CWipePacer pace(ms / 384);
  // Rows close in from both edges; the last step draws 383 and 384, which completes all 768.
  for (int k = 0; k < 384; ++k) {
    Row(k, 0, kScreenW - 1);
    Row(kScreenH - 1 - k, 0, kScreenW - 1);
    pace.Step();
  }
}

void WipeRowsOut(int ms) {
  CWipePacer pace(ms / 384);
  // As with the columns, the lower half is one row short once the middle row is drawn, so the last
  // step draws just the top row.
  Row(384, 0, kScreenW - 1);
  for (int k = 0; k < 384; ++k) {
    Row(383 - k, 0, kScreenW - 1);
    if (385 + k < kScreenH) Row(385 + k, 0, kScreenW - 1);
    pace.Step();
  }
}

void WipeDissolve(int ms) {
  constexpr int kCols = 25, kRows = 25, kTiles = kCols * kRows, kTileW = 40, kTileH = 30;
  CShuffleBag bag;
  bag.Init(0, kTiles - 1);
  const int start = static_cast<int>(GetTickCount()) + 100;
  const int end = start + ms;
  int shown = 0;
  while (shown < kTiles) {
    // The number of tiles due by the clock, from 1 to 625; half-way it is 313. When time has
    // jumped, the inner loop draws several tiles to catch up.
    const int want = LerpClamped(start, end, 0, kTiles - 1, static_cast<int>(GetTickCount())) + 1;
    while (shown < want) {
      const int t = bag.GetNext(shown, false);
      // Tile 27 is column 2 of row 1, so its corner is at 80, 30.
      const int x = (t % kCols) * kTileW, y = (t / kCols) * kTileH;
      CopyToScreen(RECT{x, y, x + kTileW, y + kTileH});
      ++shown;
      UpdateSounds();
    }
    // The virtual clock only moves when told.
    if (shown < kTiles && qwin::IsVirtualClock()) qwin::AdvanceVirtualClock(1);
  }
}

}  // namespace

void CWipeOutput::CopyToScreen(const RECT& rc) {
  CDisplay* display = GetZuvEngine().GetDisplay();
  // Without a display or either surface the copy is skipped, and the wipe still runs through its
  // steps.
  if (display && display->GetFront() && display->GetBack())
    display->GetFront()->ShowSurfaceRect(display->GetBack(), &rc);
}

void CWipeOutput::UpdateSounds() {
  if (CSoundDevice* dev = GetZuvEngine().GetSoundDevice()) dev->UpdateEffects();
}

CWipeOutput& GetWipeOutput() { return *g_pWipe; }
// The pointer is kept but not owned: the output must outlive its use here, or be replaced first.
void SetWipeOutput(CWipeOutput* pOutput) { g_pWipe = pOutput ? pOutput : &g_EngineWipe; }

bool RunScreenWipe(int nPattern, int nMs) {
  // With no time nothing is drawn, but the result still tells whether the pattern exists.
  if (nMs <= 0) return nPattern >= 1 && nPattern <= 7;
  switch (nPattern) {
    case 1: WipeBoxOut(nMs); break;
    case 2: WipeBoxIn(nMs); break;
    case 3: WipeColumnsOut(nMs); break;
    case 4: WipeColumnsIn(nMs); break;
    case 5: WipeRowsIn(nMs); break;
    case 6: WipeRowsOut(nMs); break;
    case 7: WipeDissolve(nMs); break;
    default: return false;
  }
  return true;
}

void RunRandomScreenWipe(int nMs) {
  if (nMs <= 0) return;
  Sleep(10);
  Sleep(0);
  RunScreenWipe(RandomInt(1, 7), nMs);
}

void RevealNextScreen(int nMs) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display || !display->GetBack()) return;
  CEnginePage back(display->GetBack());
  // The wipe copies from the back surface, so the sprites have to be drawn there before anything
  // is shown.
  if (CSpriteMgr* sprites = engine.GetSpriteMgr(); sprites && back.HasSurface()) sprites->Draw(&back);
  if (nMs > 0)
    RunRandomScreenWipe(nMs);
  else
    display->Flip();
  display->CopyWorkToBack();
}

// ---- Exploding pieces ----

bool CExplodePiecePath::GetPos(int tMs, int& x, int& y) {
  if (!CBallisticPath::GetPos(tMs, x, y)) return false;
  // The path works with heights above the floor, so its arc rises with growing values; the
  // screen's y grows downwards. With a floor of 768, height 468 is y 300.
  y = m_nFloor - y;
  return true;
}

namespace {

constexpr int V_END = kFireworksVarEnd, V_BURST = kFireworksVarBurstY;

// Living balls: each adds itself on its first call and takes itself off in its delete call.
int g_nFireworksBalls = 0;

// The slots hold pointers to derived paths as plain integers, so CMotionPath must stay at the
// start of those objects for this cast to find it.
CMotionPath* PathOf(CSprite* p, int n) { return reinterpret_cast<CMotionPath*>(p->m_Logic.m_aUser[n]); }

void DeletePaths(CSprite* p) {
  for (int n = 0; n < 2; ++n) {
    delete PathOf(p, n);
    // Zeroing the slot lets this run again in the delete call after a piece has already freed its
    // paths.
    p->m_Logic.m_aUser[n] = 0;
  }
}

CImageFrame* FrameOfSet(const char* sSet, int nFrame) {
  CImageMgr* images = GetGameImageMgr();
  CImageSet* set = images ? images->FindSet(sSet) : nullptr;
  return set ? set->GetFrame(nFrame) : nullptr;
}

}  // namespace

bool ExplodeImagePieces(const char* sSetName, const int* pXOffsets, const int* pYOffsets, int nCount, int x, int y,
                        int z, int nWidth, int nHeight, int nPeakMin, int nPeakMax, int nFallMin, int nFallMax,
                        int nSideMin, int nSideMax, int nDuration, int nDelay, int nFadeStart, int32_t nSpriteId,
                        int nExtraX, int nExtraY) {
  if (!sSetName || !*sSetName || !pXOffsets || !pYOffsets || nCount < 1 || nDuration <= 0 || !SpriteMgr()) return false;
  // The given x and y are the centre of the whole picture, while the offsets count from its top
  // left corner. With x 500, a width of 200, an offset of 50 and a piece 50 wide, the piece's
  // centre is 400 + 50 + 25 = 475.
  const int left = x - nWidth / 2, top = y - nHeight / 2;
  const int start = Now() + std::max(0, nDelay);
  for (int i = 1; i <= nCount; ++i) {
    CImageFrame* frame = FrameOfSet(sSetName, i);
    if (!frame) continue;
    const int cx = left + pXOffsets[i - 1] + frame->GetWidth() / 2;
    const int cy = top + pYOffsets[i - 1] + frame->GetHeight() / 2;
    const int side = RandomInt(0, 1) ? 1 : -1;
    // The lower limits keep some distance in the throw even when the ranges passed in are zero.
    const int sideways = std::max(1, RandomInt(nSideMin, nSideMax));
    const int fall = std::max(5, RandomInt(nFallMin, nFallMax));
    const int peak = std::max(5, RandomInt(nPeakMin, nPeakMax));
    const int lx = cx + side * sideways + nExtraX, ly = cy + fall + nExtraY;

    auto* arc = new CExplodePiecePath;
    arc->m_nFloor = kScreenH;
    arc->Init(start, cx, kScreenH - cy, lx, kScreenH - ly, nDuration, peak, cx, true, false);
    int ax, ay, bx, by, ex, ey;
    arc->GetPos(start, ax, ay);
    arc->GetPos(start + nDuration / 2, bx, by);
    arc->GetPos(start + nDuration, ex, ey);
    // A path at the same point at its start, middle and end wouldn't move, so that piece is left
    // out.
    if (ax == bx && bx == ex && ay == by && by == ey) {
      delete arc;
      continue;
    }
    // The path's first coordinate carries the translucency: 0 up to nFadeStart, then rising to 255
    // at nDuration. With 600 and 750 the piece fades over its last 150 ms.
    auto* fade = new CKeyframePath;
    fade->Init(start, 0, false, 3);
    fade->AddKey(0, 0, 0);
    fade->AddKey(nFadeStart, 0, 0);
    fade->AddKey(nDuration, 255, 0);

    CSprite* piece = Spawn(nSpriteId, cx, cy, z, "ExplodeImagePiecesLogic");
    // No sprite has taken the paths yet, so they are freed here; pieces already spawned carry on.
    if (!piece) {
      delete arc;
      delete fade;
      return false;
    }
    piece->SetImage(sSetName, i);
    SetTranslucency(piece, 0);
    // From here the sprite owns both paths, and ExplodeImagePiecesLogic frees them.
    piece->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(arc);
    piece->m_Logic.m_aUser[1] = reinterpret_cast<uintptr_t>(fade);
    V(piece, V_END) = start + nDuration;
  }
  return true;
}

int ExplodeImagePiecesLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_DELETING) {
    DeletePaths(p);
    return 1;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    State(p) = LOGIC_STATE_RUNNING;
    // The call-on-delete flag brings the deleting state above, which frees the paths when
    // something else removes the piece before its time.
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS | OBJ_FLAG_CALL_ON_DELETE);
  }
  CMotionPath* arc = PathOf(p, 0);
  CMotionPath* fade = PathOf(p, 1);
  const int32_t now = Now();
  if (!arc || !fade || now >= V(p, V_END)) {
    DeletePaths(p);
    Delete(p);
    return 1;
  }
  int x = p->m_nX, y = p->m_nY;
  if (arc->GetPos(now, x, y)) p->SetPosition(x, y);
  int alpha = 0, unused = 0;
  if (fade->GetPos(now, alpha, unused)) SetTranslucency(p, alpha);
  return 1;
}

int GetFireworksBallCount() { return g_nFireworksBalls; }

int FireworksBallLogic(CSprite* p) {
  static constexpr const char* kSets[4] = {"GAME_FIREWORKS_F", "GAME_FIREWORKS_L", "GAME_FIREWORKS_I",
                                           "GAME_FIREWORKS_P"};
  if (State(p) == LOGIC_STATE_DELETING) {
    DeletePaths(p);
    if (g_nFireworksBalls > 0) --g_nFireworksBalls;
    return 1;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    State(p) = LOGIC_STATE_RUNNING;
    p->SetImageSet(kSets[RandomInt(1, 4) - 1]);
    p->SetAni("GAME_CYCLE50", false);
    p->m_nZ = 1990;
    // The resort flag goes with the new z, so that the draw order follows it.
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS | OBJ_FLAG_CALL_ON_DELETE | OBJ_FLAG_RESORT);
    ++g_nFireworksBalls;
  }
  if (auto* ani = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
    ani->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
  CMotionPath* path = PathOf(p, 0);
  // The path has to be put into slot 0 by whoever spawns the ball; without one the ball removes
  // itself.
  if (!path) {
    Delete(p);
    return 1;
  }
  const int32_t now = Now();
  int x = p->m_nX, y = p->m_nY;
  if (path->GetPos(now, x, y)) p->SetPosition(x, y);
  const int burst = V(p, V_BURST);
  // The ball flies on until its end time, or until it has risen above the burst height if one
  // above 0 is set.
  if (now < V(p, V_END) && !(burst > 0 && p->m_nY < burst)) return 1;

  // Bursts into a four-by-four grid of pieces of its current frame.
  const int w = p->m_pFrame ? p->m_pFrame->GetWidth() : 0;
  const int h = p->m_pFrame ? p->m_pFrame->GetHeight() : 0;
  int xo[16], yo[16];
  for (int i = 0; i < 16; ++i) {
    // Piece 6 is column 2 of row 1: in a frame 100 by 100 its corner is at 50, 25.
    xo[i] = (i % 4) * w / 4;
    yo[i] = (i / 4) * h / 4;
  }
  if (p->m_pImageSet) {
    // The pieces are frames 1 to 16 of a set named after the ball's own; a frame that can't be
    // found is skipped.
    const std::string pieces = p->m_pImageSet->GetSetName() + "_BREAKUP01";
    ExplodeImagePieces(pieces.c_str(), xo, yo, 16, p->m_nX, p->m_nY, p->m_nZ, w, h, 50, 100, 75, 150, 25, 100, 750, 0,
                       600, 1202, 0, 0);
  }
  DeletePaths(p);
  Delete(p);
  return 1;
}

// ---- Game-over sign ----

namespace {

constexpr int32_t ST_GO_SLIDE_IN = 7010, ST_GO_WAIT = 7011, ST_GO_ANSWERED = 7012, ST_GO_SLIDING_OUT = 7013,
                  ST_GO_FADING = 7014;
constexpr int V_T0 = 66, V_T1 = 67, V_Y0 = 68, V_FLAG = 69;
constexpr int kSignX = 650, kSignStartY = 1368, kSignY = 447;

void MakePrompt(CSprite* pSign, const char* sSet, int nDy) {
  if (CSprite* prompt = Spawn(901, pSign->m_nX, pSign->m_nY + nDy, pSign->m_nZ + 1, "AlphaCycle"))
    prompt->SetImage(sSet, 2);
}

}  // namespace

int GameOverSignLogic(CSprite* p) {
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetPosition(kSignX, kSignStartY);
      p->SetImage("GAME_GAMEOVER", 1);
      p->m_rcClip = RECT{0, 0, 1023, 726};
      // The sign waits 1000 ms below the screen and then slides for 750 ms, so at 1375 ms it is
      // half-way, near y 907.
      V(p, V_T0) = now + 1000;
      V(p, V_T1) = now + 1750;
      V(p, V_FLAG) = 0;
      State(p) = ST_GO_SLIDE_IN;
      [[fallthrough]];
    case ST_GO_SLIDE_IN:
      if (now >= V(p, V_T0) && !V(p, V_FLAG)) {
        PlaySoundGameOverSlideIn();
        V(p, V_FLAG) = 1;
      }
      p->SetPosition(kSignX, LerpClamped(V(p, V_T0), V(p, V_T1), kSignStartY, kSignY, now));
      if (now >= V(p, V_T1)) {
        PlaySoundGameOverSlideInStop();
        p->SetPosition(kSignX, kSignY);
        MakePrompt(p, "GAME_GAMEOVER", 190);
        State(p) = ST_GO_WAIT;
      }
      break;
    case ST_GO_WAIT:
      if (ClickOrSpace()) {
        RemoveSpritesById(901, false);
        GetLogicHost().PostCommand(kCmdSetPlaySub, 14);
        // This state has no case of its own: the sign stays where it is, and further clicks do
        // nothing, until kGameOverSlideOut or kGameOverFadeOut is set on it.
        State(p) = ST_GO_ANSWERED;
      }
      break;
    case kGameOverSlideOut:
      RemoveSpritesById(901, false);
      PlaySoundGameOverSlideOut();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 750;
      // Starting from the current y avoids a jump when the slide-out is asked for before the sign
      // has come to rest.
      V(p, V_Y0) = p->m_nY;
      State(p) = ST_GO_SLIDING_OUT;
      [[fallthrough]];
    case ST_GO_SLIDING_OUT:
      p->SetPosition(p->m_nX, LerpClamped(V(p, V_T0), V(p, V_T1), V(p, V_Y0), kSignStartY, now));
      if (now >= V(p, V_T1)) {
        // Posted at the end of either exit as well, so the sub-state changes even if the player
        // never answered.
        GetLogicHost().PostCommand(kCmdSetPlaySub, 14);
        Delete(p);
      }
      break;
    case kGameOverFadeOut:
      // The prompt is a sprite of its own and wouldn't fade with the sign, so it goes first.
      RemoveSpritesById(901, false);
      PlaySoundGameOverFadeOut();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 300;
      State(p) = ST_GO_FADING;
      [[fallthrough]];
    case ST_GO_FADING:
      SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now));
      if (now >= V(p, V_T1)) {
        GetLogicHost().PostCommand(kCmdSetPlaySub, 14);
        Delete(p);
      }
      break;
    default: break;
  }
  return 1;
}
