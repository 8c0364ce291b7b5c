/*
 * Runs the level signs from request to dismissal, plus the confetti. Show makes one sign object,
 * composes its board and spawns a board sprite and a mayor figure, whose logics then run by
 * themselves. The busy flag ties the halves together: a closing button handled by OnButton clears
 * it and stores a command, and the waiting board sees it drop, fades out and calls PostPending.
 * Update frees the sign object after the board sprite has gone. The figure and the buttons look
 * the board up by id and copy its height and look, so they move, fade and leave with it.
 */
#include "gameplay/signs/SignMgr.h"

#include <algorithm>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/signs/SignBase.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/MotionPath.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

using namespace fx;

// Both are defined here rather than in the header, because destroying the unique_ptr needs the
// complete CSignBase, which the header only forward-declares.
CSignMgr::CSignMgr() = default;
CSignMgr::~CSignMgr() = default;

CSignMgr& GetSignMgr() {
  static CSignMgr s_SignMgr;
  return s_SignMgr;
}

// Refuses an unknown kind, and a second sign while one still waits for its button. The old sign
// object is dropped before the new one is made, so a failed MakeSign or Init leaves no sign and
// does not touch the bar.
bool CSignMgr::Show(int nKind, int nDelayMs) {
  if (nKind < SIGN_INTRO || nKind > SIGN_GIFT || m_bBusy) return false;
  m_pSign.reset();
  std::unique_ptr<CSignBase> sign = MakeSign(nKind);
  if (!sign || !sign->Init()) return false;
  m_pSign = std::move(sign);
  m_pSign->Compose();
  // The delay goes into the board's logic timer. It is clamped first because the timer is
  // unsigned: -1 would become about 4.29 billion.
  if (CSprite* board = Spawn(kSignBoardId, 0, 0, kSignBoardZ, "SignLogic"))
    board->m_Logic.m_nTimer = static_cast<uint32_t>(std::max(0, nDelayMs));
  Spawn(kSignPersonId, 0, 0, kSignPersonZ, "SignPersonLogic");
  // The bar stays locked through the sign's fade-out; PostPending unlocks it.
  GetBar().LockBar();
  m_nPending = 0;
  m_nPendingParam = 0;
  m_bBusy = true;
  return true;
}

bool CSignMgr::OnButton(int nId) {
  // Stores the command instead of posting it, so that it goes out after the board has faded.
  // Clearing the busy flag is what starts that fade, in the board's ST_WAIT state.
  auto pend = [this](int nCmd, int nParam) {
    m_bBusy = false;
    m_nPending = nCmd;
    m_nPendingParam = nParam;
    return true;
  };
  switch (nId) {
    case kCmdSignIntroContinue: return pend(kCmdStartLevel, 10);
    case kCmdSignPassContinue: {
      // A passed level leads on in one of four ways: mode 1 has its own command, a level inside a
      // city goes to the next one, and a city's last level shows the gift unless the user already
      // has it. A city index outside the gift table counts as not taken, and the range test comes
      // first to keep the array read in bounds.
      if (GetLevelMgr().GetMode() == 1) return pend(kCmdCasualPassed, 0);
      if (!GetLevelMgr().IsLastLevelOfCity()) return pend(kCmdLevelPassedNext, 0);
      const int nCity = GetLevelMgr().GetInfo().city;
      const CUser& user = GetUserList().GetCurrentUser();
      const bool bTaken = nCity >= 0 && nCity < CUser::kNumCityGifts && user.m_bCityGift[nCity];
      return pend(bTaken ? kCmdGiftTaken : kCmdShowCityGift, 0);
    }
    case kCmdSignGiftContinue: return pend(kCmdGiftTaken, 0);
    case kCmdSignFailRetry: return pend(kCmdStartLevel, 1);
    case kCmdSignPassGlobe:
    // Leaving for the globe or quitting posts at once and keeps the busy flag, so the board does
    // not start its fade for these two.
    case kCmdSignGlobe: GetLogicHost().PostCommand(kCmdBackToGlobe, 0); return true;
    case kCmdSignFailQuit: GetLogicHost().PostCommand(kCmdQuitLevel, 0); return true;
    default: return false;
  }
}

void CSignMgr::PostPending() {
  // Command 0 means that nothing is pending. The fields are cleared after the post so that the
  // same command cannot go out twice.
  if (m_nPending != 0) GetLogicHost().PostCommand(m_nPending, m_nPendingParam);
  m_nPending = 0;
  m_nPendingParam = 0;
  GetBar().UnlockBar();
}

namespace {
// Once its sign has gone, the board's pictures (the clean board and the one
// composed on it) give their pixels back: the next sign composes its board
// anew from the clean one.
void GiveBackBoard(const CSignBase* pSign) {
  CImageSet* set = pSign ? pSign->GetBoardImageSet() : nullptr;
  if (!set) return;
  for (int i : {0, 1})
    if (CImageFrame* f = set->GetFrame(i)) f->GiveBackPixels();
}
}  // namespace

void CSignMgr::Update() {
  // Dropping the busy flag is not enough: the board still fades for 350 ms and SignLogic needs the
  // sign object meanwhile, so the sprite's absence is tested too.
  if (m_pSign && !m_bBusy && !SpriteIdExists(kSignBoardId)) {
    GiveBackBoard(m_pSign.get());
    m_pSign.reset();
  }
}

void CSignMgr::Destroy() {
  // While the board sprite still exists it may draw from these frames, so their pixels are given
  // back only when it has gone. The sign object is dropped either way.
  if (m_pSign && !SpriteIdExists(kSignBoardId)) GiveBackBoard(m_pSign.get());
  m_pSign.reset();
  m_bBusy = false;
  m_nPending = 0;
  m_nPendingParam = 0;
  m_bConfetti = false;
}

void CSignMgr::StartConfetti() {
  // The flag makes a repeated call harmless: without it a second call would add another 60 or 150
  // pieces.
  if (m_bConfetti) return;
  static const char* const kMoney[] = {"GAME_PARTICLES_MONEY_FLIP1", "GAME_PARTICLES_MONEY_FLIP2",
                                       "GAME_PARTICLES_MONEY_FLIP3"};
  static const char* const kConfetti[] = {"GAME_PARTICLES_CONFETTI_RED",    "GAME_PARTICLES_CONFETTI_GREEN",
                                          "GAME_PARTICLES_CONFETTI_BLUE",   "GAME_PARTICLES_CONFETTI_YELLOW",
                                          "GAME_PARTICLES_CONFETTI_PURPLE", "GAME_PARTICLES_CONFETTI_ORANGE"};
  const bool bCasual = GetLevelMgr().GetMode() == 1;
  const int n = bCasual ? 60 : 150;
  for (int i = 0; i < n; ++i) {
    // Pieces start above the screen at a random x and hidden, with timers of 3500 to 5500 ms so
    // that they do not come down as one sheet. If a spawn fails, the pieces already made are kept.
    CSprite* p = Spawn(kSignConfettiId, RandomInt(1, 1023), RandomInt(-100, -50), kSignConfettiZ, "SignConfettiLogic");
    if (!p) break;
    p->SetImageSet(bCasual ? kMoney[RandomInt(0, 2)] : kConfetti[RandomInt(0, 5)]);
    p->SetHidden(true);
    p->m_Logic.m_nTimer = static_cast<uint32_t>(3500 + RandomInt(0, 2000));
  }
  // SignConfettiLogic deletes a new piece that finds this flag off, so it has to be set by the
  // time the pieces first run.
  m_bConfetti = true;
}

void CSignMgr::StopConfetti(bool bAtOnce) {
  // Without bAtOnce, falling pieces notice the cleared flag and fade out over 500 ms, and pieces
  // not yet started delete themselves.
  m_bConfetti = false;
  if (bAtOnce) RemoveSpritesById(kSignConfettiId, true);
}

bool CSignMgr::ConfettiExists() const { return SpriteIdExists(kSignConfettiId); }

bool CSignMgr::OnScreenChange() { return !m_pSign || m_pSign->OnScreenChange(); }
bool CSignMgr::OnRestore() { return !m_pSign || m_pSign->OnRestore(); }

// ---- Logics ----

namespace {

// Board states.
constexpr int32_t ST_GIFT_WAIT = 5811, ST_GIFT_FADE = 5812, ST_FALL = 5813, ST_WAIT = 5814, ST_FADE_OUT = 5815;
// In this state SignLogic does nothing but free the bounce path; the board asks for that call with
// OBJ_FLAG_CALL_ON_DELETE.
constexpr int32_t ST_BEFORE_DELETE = 29;
// Board variables.
constexpr int V_T0 = 66, V_T1 = 67, V_SOUND = 68, V_SEGMENT = 69, V_FALL_END = 70;
// Counted from BeginFall, not from the path's start 400 ms later, so the path has 2100 ms to play
// before the board is put at rest.
constexpr int kFallMs = 2500;

// The sprite owns its path through a user slot holding the pointer as an integer; 0 means no path.
CBouncePath* PathOf(CSprite* p) { return reinterpret_cast<CBouncePath*>(p->m_Logic.m_aUser[0]); }
// Clearing the slot makes a second call harmless, which matters because Rest frees the path and
// the delete call comes here again.
void DeletePath(CSprite* p) {
  delete PathOf(p);
  p->m_Logic.m_aUser[0] = 0;
}

CSprite* Board() {
  CSpriteMgr* mgr = SpriteMgr();
  return mgr ? mgr->FindSprite(kSignBoardId) : nullptr;
}
// A sprite flagged for deletion can still be found by id, so the flag counts as gone as well.
bool BoardGone(const CSprite* b) { return !b || b->HasObjectFlags(OBJ_FLAG_DELETE); }

void CopyLook(CSprite* p, const CSprite* from) {
  p->m_nTranslucency = from->m_nTranslucency;
  p->m_dwDrawFlags = from->m_dwDrawFlags;
}

void BeginFall(CSprite* p, CSignBase* sign) {
  sign->CreateButtons();
  auto* path = new CBouncePath();
  // The path measures height upwards from the bottom of a 768-pixel screen, so y is flipped here
  // and flipped back in ST_FALL. The start at y = -600 becomes 768 + 600 = 1368, and 768 - 1368
  // gives -600 again.
  path->Init(Now() + 400, kSignRestX, 768 - p->m_nY, 0, -400000, 0, -800000, 768 - kSignRestY, 150000, 4, 2);
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(path);
  V(p, V_T0) = Now() + 400;
  V(p, V_FALL_END) = Now() + kFallMs;
  V(p, V_SOUND) = 0;
  V(p, V_SEGMENT) = 0;
  State(p) = ST_FALL;
}

void Rest(CSprite* p, CSignBase* sign) {
  // Snaps to the exact resting place, whatever point the path had reached when the time ran out.
  p->SetPosition(kSignRestX, kSignRestY);
  if (sign->GetKind() == SIGN_PASS) {
    PlaySoundSignConfettiAppear();
    FadeMusicToVolume(50, 3000);
  }
  DeletePath(p);
  p->m_Logic.m_nTimer = 200;
  State(p) = ST_WAIT;
}

}  // namespace

int SignLogic(CSprite* p) {
  CSignBase* sign = GetSignMgr().GetSign();
  // Tested before the sign, since the object may already be gone when the sprite is deleted.
  // Delete is not called again here.
  if (State(p) == ST_BEFORE_DELETE) {
    DeletePath(p);
    return 1;
  }
  if (!sign) {
    DeletePath(p);
    Delete(p);
    return 1;
  }
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE | OBJ_FLAG_NO_COLLISIONS);
      p->SetHidden(true);
      p->SetPosition(kSignRestX, -600);
      p->SetImage("GAME_SIGNS_MAYORMESSAGE", 1);
      // The gift sign does not fall: it waits 500 ms, then appears at its resting place and fades
      // in over one second.
      if (sign->GetKind() == SIGN_GIFT) {
        V(p, V_T0) = now + 500;
        State(p) = ST_GIFT_WAIT;
      } else {
        BeginFall(p, sign);
      }
      break;
    case ST_GIFT_WAIT:
      if (now < V(p, V_T0)) break;
      sign->CreateButtons();
      p->SetPosition(kSignRestX, kSignRestY);
      // 255 is fully clear and 0 solid, so this is set before the sprite is unhidden to avoid a
      // flash of the whole board.
      SetTranslucency(p, 255);
      p->SetHidden(false);
      sign->PlayAppearSound();
      V(p, V_T0) = now;
      V(p, V_T1) = now + 1000;
      State(p) = ST_GIFT_FADE;
      break;
    case ST_GIFT_FADE:
      SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 255, 0, now));
      if (now >= V(p, V_T1)) {
        ClearTranslucency(p);
        p->m_Logic.m_nTimer = 200;
        State(p) = ST_WAIT;
      }
      break;
    case ST_FALL: {
      p->SetHidden(false);
      CBouncePath* path = PathOf(p);
      // V_SOUND lets the fall sounds play once, at the moment the path starts to move.
      if (now >= V(p, V_T0) && !V(p, V_SOUND)) {
        V(p, V_SOUND) = 1;
        PlaySoundSignFall();
        sign->PlayAppearSound();
      }
      if (path) {
        int x = 0, y = 0;
        path->GetPos(now, x, y);
        p->SetPosition(kSignRestX, 768 - y);
        const int nSegment = path->GetSegmentAt(now);
        if (nSegment != V(p, V_SEGMENT)) {
          // Tested on a change of segment, so the dock sound plays once on entering segment 2 and
          // not on each frame spent there.
          if (nSegment == 2 && p->m_nY > 0) PlaySoundSignDock();
          V(p, V_SEGMENT) = nSegment;
        }
      }
      if (now >= V(p, V_FALL_END)) Rest(p, sign);
      break;
    }
    case ST_WAIT:
      // A left click anywhere also closes the intro sign, by the same command as its button. The
      // busy test stops further clicks from posting it again.
      if (sign->GetKind() == SIGN_INTRO && GetSignMgr().IsBusy() &&
          (GetLogicHost().GetInputFlags() & LOGIC_INPUT_LBUTTON))
        GetLogicHost().PostCommand(kCmdSignIntroContinue, 0);
      if (!GetSignMgr().IsBusy()) {
        V(p, V_T0) = now;
        V(p, V_T1) = now + 350;
        State(p) = ST_FADE_OUT;
      }
      break;
    case ST_FADE_OUT:
      SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T1), 0, 255, now));
      if (now >= V(p, V_T1)) {
        // The stored command goes out at the end of the fade, so what it starts does not overlap a
        // visible board.
        GetSignMgr().PostPending();
        Delete(p);
      }
      break;
    default: break;
  }
  return 1;
}

namespace {
constexpr int32_t ST_FIGURE_RUN = 5821, ST_BLINK_WAIT = 5831, ST_BLINK_SHUT = 5832;
constexpr int kFigureDx = 247, kFigureDy = -76;

CSprite* Figure() {
  CSpriteMgr* mgr = SpriteMgr();
  CSprite* f = mgr ? mgr->FindSprite(kSignPersonId) : nullptr;
  return f && !f->HasObjectFlags(OBJ_FLAG_DELETE) ? f : nullptr;
}
}  // namespace

int SignPersonLogic(CSprite* p) {
  CSprite* board = Board();
  if (BoardGone(board)) {
    Delete(p);
    return 1;
  }
  const CPerson& mayor = GetMayor();
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
    p->SetImage(mayor.GetImageSet(), mayor.m_nMood);
    if (CSprite* blink = Spawn(kSignBlinkId, 0, 0, kSignBlinkZ, "SignPersonBlinkLogic"))
      blink->m_nLinkedSerial = p->m_nSerial;
    State(p) = ST_FIGURE_RUN;
  }
  p->SetPosition(board->m_nX + kFigureDx, board->m_nY + kFigureDy);
  CopyLook(p, board);
  return 1;
}

int SignPersonBlinkLogic(CSprite* p) {
  CSprite* fig = Figure();
  // A translucent figure ends the blink for good, since it is spawned just once, in the figure's
  // new state. The lids would otherwise show through during the fade.
  if (!fig || (fig->m_dwDrawFlags & DRAW_FLAG_TRANSLUCENT)) {
    Delete(p);
    return 1;
  }
  const CPerson& mayor = GetMayor();
  const POINT off = mayor.GetBlinkOffset();
  p->SetPosition(fig->m_nX + off.x, fig->m_nY + off.y);
  if (fig->m_Logic.m_nState != ST_FIGURE_RUN || fig->IsHidden()) {
    p->SetHidden(true);
    return 1;
  }
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetHidden(true);
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(2000, 4000));
      State(p) = ST_BLINK_WAIT;
      break;
    case ST_BLINK_WAIT:
      // The lids use the same mood frame as the face. They stay shut for 85 to 135 ms, then hidden
      // for 2 to 4 seconds.
      p->SetImage(mayor.GetImageSet() + "_BLINKS", mayor.m_nMood);
      p->SetHidden(false);
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(85, 135));
      State(p) = ST_BLINK_SHUT;
      break;
    case ST_BLINK_SHUT:
    default:
      p->SetHidden(true);
      p->m_Logic.m_nTimer = static_cast<uint32_t>(RandomInt(2000, 4000));
      State(p) = ST_BLINK_WAIT;
      break;
  }
  return 1;
}

int SignButtonLogic(CSprite* p) {
  auto* control = reinterpret_cast<CQorGuiSpriteButton*>(p->m_Logic.m_aUser[0]);
  CSprite* board = Board();
  if (BoardGone(board) || !control) {
    // The control goes together with its sprite: the slot is emptied and the control taken out of
    // the GUI list before the sprite is deleted.
    p->m_Logic.m_aUser[0] = 0;
    if (control)
      if (CQorGuiMgr* gui = GetPlayView().GetGuiList()) gui->Remove(control);
    Delete(p);
    return 1;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
    p->SetHidden(true);
    State(p) = ST_FIGURE_RUN;
  }
  const int y = board->m_nY + kSignButtonDy;
  p->SetPosition(p->m_nX, y);
  CopyLook(p, board);
  // The clickable control is moved with the picture on each run, so the hit area follows the board
  // as it falls.
  control->MoveTo(p->m_nX, y, true);
  control->Draw();
  return 1;
}

namespace {
constexpr int32_t ST_CONF_FALL = 5841, ST_CONF_FADE = 5842;
constexpr int V_Y0 = 0, V_Y1 = 1, V_NEXT_FRAME = 2;

void StartConfettiFall(CSprite* p, int y) {
  const int32_t now = Now();
  V(p, V_Y0) = y;
  // The end lies 50 to 150 pixels below the 768-pixel screen, so a piece is out of sight before it
  // is sent back to the top.
  V(p, V_Y1) = RandomInt(818, 918);
  V(p, V_T0) = now;
  V(p, V_T1) = now + RandomInt(2000, 5000);
  V(p, V_NEXT_FRAME) = now + RandomInt(50, 80);
  p->SetPosition(p->m_nX, y);
  State(p) = ST_CONF_FALL;
}

void NextConfettiFrame(CSprite* p) {
  CSpriteFrameSet* set = p->m_pImageSet;
  if (!set) return;
  int n = p->m_nFrameIndex + 1;
  // Wraps to the first frame past the end, and also when the current index lies below the set's
  // range.
  if (n > set->GetLastIndex() || n < set->GetFirstIndex()) n = set->GetFirstIndex();
  p->SetImageFromSet(set, n);
}
}  // namespace

int SignConfettiLogic(CSprite* p) {
  const bool bOn = GetSignMgr().IsConfettiOn();
  const int32_t now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      if (!bOn) {
        Delete(p);
        break;
      }
      p->AddObjectFlags(OBJ_FLAG_NO_COLLISIONS);
      p->SetHidden(false);
      StartConfettiFall(p, RandomInt(-150, -50));
      break;
    case ST_CONF_FALL:
      p->SetPosition(p->m_nX, LerpClamped(V(p, V_T0), V(p, V_T1), V(p, V_Y0), V(p, V_Y1), now));
      if (now >= V(p, V_NEXT_FRAME)) {
        NextConfettiFrame(p);
        V(p, V_NEXT_FRAME) = now + RandomInt(50, 80);
      }
      if (!bOn) {
        // The fade borrows the board's V_SOUND and V_SEGMENT slots for its start and end times,
        // because V_T0 and V_T1 still drive the fall during it.
        V(p, V_SOUND) = now;
        V(p, V_SEGMENT) = now + 500;
        State(p) = ST_CONF_FADE;
      } else if (now >= V(p, V_T1)) {
        // A piece that reaches the bottom is reused with a new height and speed, so the number of
        // pieces stays the same while confetti is on.
        StartConfettiFall(p, RandomInt(-150, -50));
      }
      break;
    case ST_CONF_FADE:
      p->SetPosition(p->m_nX, LerpClamped(V(p, V_T0), V(p, V_T1), V(p, V_Y0), V(p, V_Y1), now));
      SetTranslucency(p, LerpClamped(V(p, V_SOUND), V(p, V_SEGMENT), 0, 255, now));
      if (now >= V(p, V_SEGMENT)) Delete(p);
      break;
    default: break;
  }
  return 1;
}

bool AddSignLogics(CLogicMgr* pLogics) {
  if (!pLogics) return false;
  const LogicName names[] = {
      {"SignLogic", SignLogic},
      {"SignPersonLogic", SignPersonLogic},
      {"SignPersonBlinkLogic", SignPersonBlinkLogic},
      {"SignButtonLogic", SignButtonLogic},
      {"SignConfettiLogic", SignConfettiLogic},
  };
  bool ok = true;
  // RegisterLogic stands before "&& ok", so a failure does not keep the remaining logics from
  // being registered.
  for (const LogicName& n : names) ok = pLogics->RegisterLogic(n.pfnLogic, n.sName, 0) != nullptr && ok;
  return ok;
}
