/*
 * Runs a level of the game as a chain of sub-states, from the reset through intro and running to
 * the passed or failed sign, and for a casual game on to score entry. SetSub enters a sub-state
 * and RunStep does its entry work; Frame then ticks the model, draws, and ends in RunTimers, which
 * finds out when the level is over and posts the next step. Steps that must wait use a single
 * delayed slot measured on the game clock. The shared PlayGame record holds the level's times and
 * flags, and small view and clock adapters let the model read them without knowing the play state.
 * Checkpoints are taken while a level runs and at certain steps, and Init either starts a new
 * level or resumes from such a checkpoint.
 */
#include "gameplay/play/PlayState.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/PlayTrace.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/play/PlaySave.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/signs/PopupTipSign.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CheatCodes.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/log/LogSystem.h"
#include "shell/logics/GenericLogics.h"
#include "shell/saves/SaveGame.h"
#include "shell/settings/Options.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

PlayGame g_Game;
// An object that does nothing special stands in until real dialogs are set, so GetPlayDialogs can
// return a reference at any time.
CPlayDialogs g_noDialogs;
CPlayDialogs* g_pDialogs = &g_noDialogs;
CPlayState* g_pPlay = nullptr;
CQorGuiMgr g_Controls;

// The game clock, not the system's. It is saved and restored with the game, so due times built on
// it stay valid after a load.
int32_t Now() { return static_cast<int32_t>(GetGameTime()); }

void Post(int32_t nId, int32_t nArg) {
  // Posting instead of calling lets the current frame finish before the command takes effect.
  // Without a main window the command is dropped.
  if (HWND w = GetGameMainWindow()) PostMessage(w, WM_COMMAND, MAKEWPARAM(nId, 0), nArg);
}

// Mode 0 is career; whatever is not 0 follows the casual rules in this code.
bool IsCareer() { return GetGameMode() == 0; }
bool IsTutorialLevel() { return GetLevelMgr().IsTutorialLevel(); }
// Being on the tutorial level is not enough: once the tutorial is no longer active, the level's
// time limit starts to count like on other levels.
bool TutorialRunning() { return IsTutorialLevel() && GetTutorial().IsActive(); }
CUser& User() { return GetUserList().GetCurrentUser(); }
bool EngineValid() { return GetZuvEngine().IsValid(); }

// The per-frame input flags as the sprite logics, bar, signs and tutorial read them.
DWORD FrameInputFlags(const PlayGame& g) {
  // RunTimers clears these flags at the end of the frame, so a press is seen during one pass of
  // the model only.
  return (g.bLeftDown ? LOGIC_INPUT_LBUTTON : 0) | (g.bRightDown ? LOGIC_INPUT_RBUTTON : 0) |
         (g.bKeyDown ? LOGIC_INPUT_KEY : 0) | (g.bControlTookClick ? LOGIC_INPUT_CONTROL_CLICK : 0);
}

CSpriteMgr* Sprites() {
  CZuvEngine& e = GetZuvEngine();
  return e.IsValid() ? e.GetSpriteMgr() : nullptr;
}

// The queued pictures drawn into both pages at once.
void ComposeDrawList() {
  CZuvEngine& e = GetZuvEngine();
  // Each pointer depends on the one before, so an invalid engine ends as a null list and the
  // function does nothing.
  CDisplay* display = e.IsValid() ? e.GetDisplay() : nullptr;
  CDrawListMgr* list = display ? e.GetDrawListMgr() : nullptr;
  if (!list) return;
  CEnginePage back(display->GetBack()), work(display->GetWork());
  list->Draw(&back, &work);
}

bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// A person is talking: a line shows (or waits for its start).
bool PersonTalking(const CPerson& p) { return p.m_bShowing; }

// The delay to a level end while the mayor talks.
int32_t MayorDelay(int32_t nDefault, int nShorten, int32_t nShortened) {
  // While the mayor is silent the default delay stands. Otherwise his line is shortened and the
  // level waits for its end plus 500 ms, held between 500 and 5000: with 1200 ms left the delay is
  // 1700. If the line's end has already passed, the caller's third value is used.
  CPerson& mayor = GetMayor();
  if (!PersonTalking(mayor)) return nDefault;
  mayor.ShortenLine(nShorten);
  if (mayor.m_nLineEnd > Now()) return std::clamp(mayor.m_nLineEnd - Now() + 500, 500, 5000);
  return nShortened;
}

// The skip-tutorial button fades out; its fade removes the control at its end.
void HideSkipButton() {
  if (CQorGuiControl* c = g_Controls.Find(playid::kButtonSkipTutorial)) c->AddFlags(QORGUI_SPRITE_DISAPPEAR);
}

// The play screen's view as the model reaches it while a level runs.
class CPlayStateView : public CPlayView {
 public:
  int GetBarPage() const override { return GetBar().GetMenuHost().GetPageType(); }
  void FlashBarTab(int nTab) override { GetBar().FlashPurchaseTab(nTab); }
  void RefreshBar(int nWhat) override {
    // The value is a set of bits, so one call can ask for both a redraw and a rebuild.
    if (nWhat & BAR_REDRAW) GetBar().Redraw();
    if (nWhat & BAR_REBUILD) GetBar().GetMenuHost().RequestRebuild();
  }
  void OpenBarPage(int nPage, bool bPosted) override { GetBar().OpenMenu(nPage, bPosted); }
  // The bar's page buttons, the signs' buttons and the tutorial's control
  // arrows live in the play screen's control list.
  CQorGuiMgr* GetGuiList() const override { return g_pPlay ? &g_Controls : nullptr; }
  void HideSkipTutorialButton() override {
    if (g_pPlay) HideSkipButton();
  }
  // The control's three blink values: time left, period and first toggle
  // (the blink starts from rest, so its first phase comes at once).
  void SetSkipTutorialButtonFades(int nTimeMs, int nPeriodMs, int /*nFirstMs*/) override {
    if (CQorGuiControl* c = g_pPlay ? g_Controls.Find(playid::kButtonSkipTutorial) : nullptr)
      c->StartBlink(nTimeMs, nPeriodMs);
  }
};
CPlayStateView g_View;

// The play state's clock and sub-state as the model reads them.
class CPlayStateClock : public CPlayClock {
 public:
  // Gives the copy made at the start of the frame, so the model sees one sub-state during a whole
  // tick even if a step changes it meanwhile.
  int GetPlaySubState() const override { return g_Game.nSubStateCopy; }
  bool IsTutorialRunning() const override { return TutorialRunning(); }
  bool IsReturnToGlobe() const override { return g_Game.bReturnToGlobe; }
  int GetLevelTime() const override { return g_Game.nLevelTime; }
  bool IsLevelFinished() const override { return g_Game.bLevelEnded; }
  // Mail may arrive while the mode's list has a letter for this level.
  bool HasMailForLevel() const override { return GetMailMgr().PickForLevel(GetLevelMgr().GetLevel()) != nullptr; }
  bool HasTriggeredMail() const override { return GetMailMgr().FindTriggered(GetLevelMgr().GetLevel()) != nullptr; }
};
CPlayStateClock g_Clock;

}  // namespace

PlayGame& GetPlayGame() { return g_Game; }
CPlayDialogs& GetPlayDialogs() { return *g_pDialogs; }
// Null puts the default object back, which keeps g_pDialogs from ever being null.
void SetPlayDialogs(CPlayDialogs* pDialogs) { g_pDialogs = pDialogs ? pDialogs : &g_noDialogs; }
CPlayState* GetPlayState() { return g_pPlay; }
CQorGuiMgr& CPlayState::GetGuiList() { return g_Controls; }
const CQorGuiMgr* CPlayState::GetControlList() const { return &g_Controls; }

CPlayState::~CPlayState() {
  // Compared first, because another play state may have registered itself since; its pointer must
  // survive this destructor.
  if (g_pPlay == this) g_pPlay = nullptr;
}

// ---- Set-up ----

void CPlayState::NewGame() {
  // Sets up a fresh game around the start level that was chosen beforehand; a start level below 1
  // becomes 1. Init skips this for a kept game, which therefore retains its id, play time and
  // clock.
  PlayGame& g = g_Game;
  if (g.nStartLevel < 1) g.nStartLevel = 1;
  g.bCheated = false;
  SetDebugSwitch(false);
  g.nGameStartTime = GetSystemTimeAsFileTime64();
  MakeGuidString(g.sGameId, sizeof(g.sGameId), false);
  SetGameTime(0);
  g.bNoAutoSave = false;
  g.bFirstFrame = true;
  g.bRestored = g.bFrameRate = g.bLoadingSaved = g.bTerminating = g.bReturnToGlobe = false;
  g.nLevel = g.nStartLevel;
  g.nAdjust = g.nReservedTrailer = 0;
  g.nLevelStarted = 0;
  g.bDebugToggleB = g.bDebugToggleC = false;
  g.bKeepGame = g.bLevelEnded = false;
  g.nTotalPlayTime = 0;
  GetUserList().EnsureCurrentUser();
  ++User().m_nNumPlays;
  GetMailMgr().Load(GetGameMode());
}

// Registers the state, view and clock first, since the model set up below reaches the screen
// through them. After the buttons the paths part: a new level goes through the reset step, a
// continued game loads its checkpoint. Returning true with sub-state none is normal when the
// player is sent to another screen.
bool CPlayState::Init(int nType, int a, int b, int c) {
  LogPrintf("CPlayState::Init() - Enter\n");
  if (!CGameState::Init(nType, a, b, c)) return false;
  g_pPlay = this;
  m_bRegistered = true;
  m_bSavedBeforeLeaving = m_bTellSaveFailed = false;
  SetGamePlayState(this);
  SetPlayView(&g_View);
  SetPlayClock(&g_Clock);
  CSaveFile& save = GetSaveFile();
  const bool bContinue = save.IsLoadingSavedGame();
  PlayGame& g = g_Game;
  if (bContinue) g.bKeepGame = false;

  // The control list is a global that outlives the state, so it is emptied and tied to the window
  // anew at each start.
  g_Controls.RemoveAll();
  g_Controls.Init(GetGameMainWindow(), nullptr);
  SetPopupTipSignGui(&g_Controls);
  GetSignMgr().Destroy();
  GetAmbientPlayer().Init(GetMusicVolume());
  if (!g.bKeepGame) GetTutorial().Init();
  // A kept game, such as one that comes back from the globe, holds on to its tutorial, debug codes
  // and game statistics; only the level statistics are cleared regardless.
  if (!g.bKeepGame) NewGame();
  g.bNoAutoSave = false;
  g.bFirstFrame = true;
  g.bLeftDown = g.bRightDown = g.bKeyDown = g.bControlTookClick = g.bAnyPress = false;
  g.bLevelEnded = false;
  m_nCheckpointCountdown = 0;
  g.bReturnToGlobe = false;
  g.nMusicTrack = 0;
  if (!g.bKeepGame) {
    GetPlayDebugCodes().Init(GetGameMainWindow());
    GetGameStats().Reset();
  }
  GetLevelStats().Reset();

  LoadScreen("Play", 2, false);
  LoadScreen("Play", 1, false);
  CreateButtons();

  if (bContinue) {
    g.bLoadingSaved = true;
    g.bKeepGame = false;
    // Set before loading so that a level is in place if the checkpoint cannot be read; a
    // successful load overwrites both values.
    g.nLevel = g.nStartLevel = User().GetHighestOpenLevel();
    const BYTE* p = save.GetCheckpoint();
    // An empty checkpoint counts as not loaded, and the length test comes first so that
    // LoadGameData is not called for it.
    const bool bLoaded = save.GetCheckpointLength() > 0 && LoadGameData(p, p + save.GetCheckpointLength());
    // A career checkpoint with the keep flag belongs between two levels, so the player goes to the
    // globe instead of into the old town. The flag stays set for the next Init.
    if (bLoaded && g.bKeepGame && IsCareer()) {
      g.bLoadingSaved = false;
      save.SetLoadingSavedGame(false);
      SetSub(PLAYSUB_NONE);
      Post(kCmdChangeState, STATE_GLOBE);
      LogPrintf("Load game taking us to the glove screen...\n");
      return true;
    }
    // In career the failure costs only the town: the game is kept and the globe opens. A casual
    // game has no globe, so it goes to the title and shows an error.
    if (!bLoaded) {
      g.bLoadingSaved = false;
      save.SetLoadingSavedGame(false);
      SetSub(PLAYSUB_NONE);
      if (IsCareer()) {
        Post(kCmdChangeState, STATE_GLOBE);
        g.bKeepGame = true;
        g.bReturnToGlobe = true;
        SetGoToGlobeFlag(true);
        LogPrintf("Load game data failure, going to globe screen...\n");
      } else {
        Post(kCmdChangeState, STATE_TITLE);
        Post(kCmdLoadGameError, 0);
        LogPrintf("Load game data failure...\n");
      }
      return true;
    }
    if (TutorialRunning()) CreateSkipTutorialButton();
    const int32_t nRestored = m_nSub;
    // Enters the restored sub-state through SetSub so that its entry work runs again; a game
    // checkpointed at the failed sign shows that sign once more. This also sets the time in the
    // sub-state back to 0.
    SetSub(nRestored);
  }
  g.bKeepGame = false;
  if (!bContinue) {
    SetSub(PLAYSUB_RESET);
  } else {
    PlayMusic(GetLevelMgr().GetInfo().city, 3000);
    RedrawAll(true);
  }
  LogPrintf("CPlayState::Init() - Exit\n");
  return true;
}

void CPlayState::CreateButtons() {
  CEngineLinks* engine = &GetZuvEngine();
  auto add = [&](int nId, int x, int y, int z, int nCmd, const char* sSet, DWORD dwFlags) {
    auto* b = new CQorGuiSpriteButton();
    // Add is tried only after the picture has loaded. If either fails, the list does not hold the
    // button, so it is ended and deleted here.
    if (!b->InitSpriteByName(nId, x, y, z, nCmd, engine, sSet, dwFlags) || !g_Controls.Add(b, true)) {
      b->Term();
      delete b;
    }
  };
  add(playid::kButtonMenu, 972, 658, 10, kCmdPlayMenu, "PLAY_BUTTONS_MENU", 640);
  add(playid::kButtonHelp, 972, 682, 10, kCmdHelp, "PLAY_BUTTONS_HELP", 640);
  add(playid::kButtonMinimise, 1007, 6, 2999, kCmdMinimise, "GAME_BUTTONS_PLAYMINIMIZE", 128);
  add(playid::kButtonClose, 1018, 6, 2999, kCmdClose, "GAME_BUTTONS_PLAYCLOSE", 128);
  (void)kButtonFlags;
  ApplyWindowModeToButtons();
}

void CPlayState::ApplyWindowModeToButtons() {
  const bool bFull = GetGameOptions().bFullScreen;
  for (int nId : {playid::kButtonMinimise, playid::kButtonClose}) {
    // Find may return null, and dynamic_cast passes null through, so one test covers both a
    // missing control and one of another class.
    auto* b = dynamic_cast<CQorGuiSpriteButton*>(g_Controls.Find(nId));
    if (!b) continue;
    if (CSprite* s = b->GetSprite()) s->SetHidden(!bFull);
    // Hidden and disabled in a window.
    const DWORD kOff = QORGUI_IGNORE_MOUSE | QORGUI_DISABLED;
    // Touches just the two bits, leaving the other flags that the button was created with.
    const DWORD f = b->GetFlags();
    b->SetFlags(bFull ? (f & ~kOff) : (f | kOff));
  }
}

void CPlayState::CreateSkipTutorialButton() {
  // Both the tutorial step and a continued game ask for the button; this keeps a second one from
  // being added.
  if (g_Controls.Find(playid::kButtonSkipTutorial)) return;
  auto* b = new CQorGuiSpriteButton();
  if (!b->InitSpriteByName(playid::kButtonSkipTutorial, 94, 34, 10, kCmdSkipTutorial, &GetZuvEngine(),
                           "PLAY_BUTTONS_SKIPENTIRETUTORIAL", 4736) ||
      !g_Controls.Add(b, true)) {
    b->Term();
    delete b;
  }
}

void CPlayState::HideSkipTutorialButton() { HideSkipButton(); }

void CPlayState::MakeNumberSprites() {
  PlayGame& g = g_Game;
  const CLevelMgr& lm = GetLevelMgr();
  // Old sprites are removed first, as the function runs at every reset and load and would
  // otherwise stack a second number on the first.
  RemoveSpritesById(playid::kEarningsNumber, true);
  g.pEarnings = nullptr;
  if (EngineValid() && IsCareer() && lm.GetLevel() >= 4) {
    // The sprite takes the 64-bit amount as two halves. Earnings of 5000000000 are passed as high
    // 1 and low 705032704.
    const int64_t e = User().m_nCareerEarnings;
    g.pEarnings =
        CSpriteNum64::Create(playid::kEarningsNumber, static_cast<uint32_t>(e & 0xFFFFFFFF),
                             static_cast<int32_t>(e >> 32), "GAME_EARNINGS_NUMBERS", 264, 23, 1950, 10, -2, 296);
  }
  RemoveSpritesById(playid::kTimerNumber, true);
  g.pTimer = nullptr;
  if (EngineValid() && !IsCareer()) {
    g.pTimer =
        CSpriteTimeNum::Create(playid::kTimerNumber, g.nLevelTime, "GAME_BAR_NUMBERS_TIMER", 584, 742, 1950, 10, 0, 16);
    if (g.pTimer) g.pTimer->UpdateDigits();
  }
}

void CPlayState::MakeSignPictures() {
  CImageMgr* images = GetGameImageMgr();
  if (!images) return;
  const CLevelMgr& lm = GetLevelMgr();
  images->LoadFrame("GAME_SIGNS_GOALS", lm.GetLevel(), &GetRezMgr(), "GAME_IMAGES_SIGNS_GOALS");
  images->LoadFrame("GAME_SIGNS_GIFTS", lm.GetInfo().city, &GetRezMgr(), "GAME_IMAGES_SIGNS_GIFTS");
}

void CPlayState::RedrawAll(bool bWipe) {
  Redraw(false);
  g_Controls.Draw(true);
  ComposeDrawList();
  if (bWipe) RevealNextScreen(650);
}

// Builds a level from its data. The level must load first, because the map, talks, money, mayor,
// goals and pictures below are all taken from its info. A false return makes SetSub fall back to
// sub-state none. On success the finished screen is shown and the intro step follows, whose first
// act is a checkpoint of this fresh level.
bool CPlayState::SetSub_Reset() {
  PlayGame& g = g_Game;
  LogPrintf("CPlayState::SetSub_Reset() - ENTER (Level = %i\n", g.nLevel);
  GetSignMgr().StopConfetti(true);
  CLevelMgr& lm = GetLevelMgr();
  lm.Load(g.nLevel, GetGameMode());
  lm.SetDevReload(false);
  g.bLevelEnded = false;
  const LevelInfo& info = lm.GetInfo();
  // Compared with the current track so that the music plays on unbroken between two levels of the
  // same city.
  if (info.city != GetMusicTrack()) PlayMusic(info.city, 3000);

  // Birds: a bag over the three loops, no repeats until all have played.
  static int s_anBag[3];
  static int s_nBagLeft = 0;
  if (s_nBagLeft == 0) {
    for (int i = 0; i < 3; ++i) s_anBag[i] = i + 1;
    s_nBagLeft = 3;
  }
  const int nPick = QorRand() % s_nBagLeft;
  const int nBirds = s_anBag[nPick];
  // The last entry still in the bag fills the hole. From {1, 2, 3}, picking index 0 gives 1 and
  // leaves {3, 2} with two to draw. The bag is static, so it carries over from level to level.
  s_anBag[nPick] = s_anBag[--s_nBagLeft];
  static const char* const kBirds[3][2] = {{"AMBIENTS_BIRDSINPARK", "BIRDSINPARK"},
                                           {"AMBIENTS_BURBBIRDS", "BURBBIRDS"},
                                           {"AMBIENTS_COUNTRYBIRDS", "COUNTRYBIRDS"}};
  GetAmbientPlayer().Play(kBirds[nBirds - 1][0], kBirds[nBirds - 1][1], 1000);

  User().RaiseLevelStatus(g.nLevel, 1);
  g.nLevelTime = 0;
  // The limit is in seconds, the running counter in milliseconds: 180 becomes 180000.
  g.nTimeRemaining = info.LevelTimeSecs * 1000;
  // A button left over from a tutorial level is faded out here; the tutorial start step creates a
  // new one if needed.
  HideSkipTutorialButton();
  User().CountLevelPlay(g.nLevel);
  g.nLevelStartTime = Now();
  g.nLevelStarted = 1;
  g.bRestored = false;
  g.bControlTookClick = g.bAnyPress = false;
  GetLevelStats().Reset();
  RemoveSpritesById(playid::kTipArrow, true);
  RemoveSpritesById(playid::kTruck, true);
  const int nMode = GetGameMode();
  // The mode is used as an index into the two-part options arrays, so other values are kept out.
  if (nMode == 0 || nMode == 1) {
    GameOptions& o = GetGameOptions();
    o.nLastLevel[nMode] = g.nLevel;
    o.nMaxLevel[nMode] = std::max(o.nMaxLevel[nMode], g.nLevel);
  }
  if (!GetMapMgr().Build(info.houseModelSet, info.mapPicture, info.plotsFile, info.layoutFile)) return false;
  GetTalkLibrary().Load(g.nLevel, info.hood, info.mayor);
  GetMarketEvents().Reset();
  GetTutorial().SetLevel(g.nLevel);

  CPlayerResources& res = GetPlayerResources();
  // The reset comes first because the lines below add the level's start amounts to what is there.
  res.Reset();
  res.AddMoney(info.PlayerStartMoney);
  res.AddMaterials(info.PlayerStartMaterials);
  res.AddWorkers(info.PlayerStartWorkers);
  for (int t = 1; t <= info.startBlueprints && t <= 18; ++t) res.GiveBlueprint(t);
  if (IsCareer()) {
    // These gifts add up with the level: career level 14 gives types 8 and 7, level 21 also gives
    // type 9, on top of the ones from the level data.
    if (g.nLevel > 9) res.GiveBlueprint(8);
    if (g.nLevel > 13) res.GiveBlueprint(7);
    if (g.nLevel > 20) res.GiveBlueprint(9);
  }
  GetMayor().SetKind(info.mayor, true);
  GetMayor().m_bPinned = IsTutorialLevel();
  GetWorker().SetKind(PERSON_WORKER, true);

  CGoalMgr& goals = GetGoalMgr();
  goals.Setup();
  // All four goal slots must be readable and accepted, otherwise the reset fails.
  for (int i = 0; i < 4; ++i) {
    int nType = 0, d1 = 0, d2 = 0;
    if (!lm.GetGoal(i, nType, d1, d2) || !goals.Add(nType, d1, d2)) return false;
  }
  goals.SetupTriggers();
  goals.RefreshMiniLabel();
  if (IsCareer() && g.nLevel == 5) {
    GetMarketEvents().ForceDamage();
    GetMarketEvents().ForceDamage();
  }
  MakeSignPictures();
  GetBar().Reset();
  GetBar().Init(GetBar().GetMode());
  GetBar().OpenMenu(IsTutorialLevel() ? 0 : 1, false);
  MakeNumberSprites();
  RedrawAll(true);
  return SetSub(PLAYSUB_INTRO);
}

// ---- Sub-states ----

bool CPlayState::SetSub(int32_t nSub) {
  m_nSub = nSub;
  m_bLevelDonePosted = false;
  m_nMsInSub = 0;
  PlayTrace("sub-state %i at %u ms", static_cast<int>(nSub), static_cast<unsigned>(GetGameTime()));
  if (!RunStep(nSub)) {
    m_nSub = PLAYSUB_NONE;
    return false;
  }
  return true;
}

// There is a single slot, so a second call replaces the first. Zero means nothing waits, and the
// due time runs on the game clock. RunTimers posts the change when it is due.
void CPlayState::SetSubDelayed(int32_t nSub, int32_t nMs) {
  m_nDelayedSub = nSub;
  m_nDelayedSubDue = Now() + nMs;
}

// Works like SetSubDelayed, with a slot of its own; the command is posted with the argument 0.
void CPlayState::PostCommandDelayed(int32_t nId, int32_t nMs) {
  m_nDelayedCmd = nId;
  m_nDelayedCmdDue = Now() + nMs;
}

// Quietens the town before a closing sign: job sounds stop, the bar's page closes and no plot
// stays selected.
void CPlayState::StopPlay() {
  GetMapMgr().StopJobSounds();
  GetBar().CloseMenu();
  GetMapMgr().DeselectPlot();
}

// Does the entry work of a sub-state once. What goes on while it lasts is up to Frame and
// RunTimers. An unknown number returns false, which SetSub turns into sub-state none.
bool CPlayState::RunStep(int32_t nSub) {
  PlayGame& g = g_Game;
  const CLevelMgr& lm = GetLevelMgr();
  switch (nSub) {
    case PLAYSUB_RESET: return SetSub_Reset();
    case PLAYSUB_RUN:
    case PLAYSUB_FROZEN: return true;
    case PLAYSUB_GOALSMET:
      GetBar().OpenMenu(1, false);
      PlaySoundGoalsCompleted(IsCareer() && lm.GetLevel() >= 4);
      FadeMusicToVolume(50, 3000);
      return true;
    case PLAYSUB_EARNINGS:
      GetBar().OpenMenu(1, false);
      GetMapMgr().StartEarningsAnimation();
      if (CSoundMgr* sm = GetGameSoundMgr())
        if (CSoundItem* s = sm->FindSound("GAME_GOALSCOMPLETED"))
          if (CDSndSound* d = s->GetSound(); d && g_bSoundOn) d->FadeTo(ScaleByEffectsVolume(65), 5000, false);
      return true;
    case PLAYSUB_LEVELPASSED:
      if (IsCareer()) {
        // CheckpointNow is called directly, since Checkpoint refuses outside the run sub-state. It
        // comes before StopPlay, so the body is taken before the bar closes and the plot is
        // deselected.
        CheckpointNow();
        StopPlay();
        // The expert limit itself still counts: with 90 seconds, a time of 90000 ms earns status 3
        // and 90001 ms earns 2. The tutorial level records a fixed 30000 ms as its best time,
        // whatever it took.
        User().RaiseLevelStatus(g.nLevel, g.nLevelTime <= lm.GetInfo().LevelExpertTimeSecs * 1000 ? 3 : 2);
        User().SetLevelBestTime(g.nLevel, IsTutorialLevel() ? 30000u : static_cast<uint32_t>(g.nLevelTime));
      } else {
        // A casual pass marks this level as done and opens the next: after level 7, level 7 has
        // status 2 and level 8 has status 1.
        User().SetCasualLevelStatus(g.nLevel, 2);
        User().SetCasualLevelStatus(g.nLevel + 1, 1);
      }
      GetSignMgr().Show(SIGN_PASS, 500);
      GetSignMgr().StartConfetti();
      return true;
    case PLAYSUB_LEVELFAILED:
      CheckpointNow();
      StopPlay();
      GetBar().OpenMenu(1, false);
      GetSignMgr().Show(SIGN_FAIL, 500);
      return true;
    case PLAYSUB_INTRO:
      // A continue from this checkpoint enters the intro again, with the level already built.
      CheckpointNow();
      // A casual game goes on by itself after 100 ms while the mayor speaks. Career shows the
      // intro sign and sets no delay, so this step alone does not lead further.
      if (!IsCareer()) {
        GetMayor().Say("EndlessIntro", 500, false);
        SetSubDelayed(PLAYSUB_TUTORIALSTART, 100);
      } else {
        GetSignMgr().Show(SIGN_INTRO, 0);
      }
      return true;
    case PLAYSUB_TUTORIALSTART:
      // On the tutorial level the tabs, the map input and the plots are locked before the run
      // begins. Other levels use this step only for its 500 ms pause.
      if (IsTutorialLevel()) {
        GetBar().LockTabs();
        GetMapMgr().SetInputLock(true);
        GetMapMgr().LockAllPlots();
        CreateSkipTutorialButton();
      }
      SetSubDelayed(PLAYSUB_STARTRUN, 500);
      return true;
    case PLAYSUB_STARTRUN: return SetSub(PLAYSUB_RUN);
    case PLAYSUB_LEVELDONE:
      GetSignMgr().StopConfetti(false);
      FadeMusicToVolume(100, 3000);
      return true;
    case PLAYSUB_GAMEOVER:
      // Saving is switched off before the file is deleted, otherwise SaveBeforeLeaving or Term
      // would write the ended game back.
      g.bNoAutoSave = true;
      StopPlay();
      GetSaveFile().DeleteSaveGame(GetUserList(), GetGameMode());
      Post(kCmdStartLevel, PLAYSUB_SCOREENTRY);
      return true;
    case PLAYSUB_SCOREENTRY:
      // A finished game never comes back from its last checkpoint.
      g.bNoAutoSave = true;
      StopPlay();
      GetSaveFile().DeleteSaveGame(GetUserList(), GetGameMode());
      GetSaveFile().ClearCheckpoint();
      Post(kCmdShowScoreName, 0);
      return true;
    default: return false;
  }
}

// ---- Frame ----

bool CPlayState::Frame() {
  if (m_bTellSaveFailed) {
    // Cleared before the message opens, so one failed save is reported once.
    m_bTellSaveFailed = false;
    NoteWriteFailureTold();
    DebugPrintf("WARNING - Telling the player: ERROR_SAVEGAME\n");
    ShowOkMessage("ERROR_SAVEGAME", false, kCmdReplyNone);
  }
  if (m_nSub == PLAYSUB_FROZEN) return true;
  PlayGame& g = g_Game;
  // Taken before the ticks, so the model, the sprite logics and TestLevelEnd work from the same
  // value throughout this frame.
  g.nSubStateCopy = m_nSub;
  GetLogicValues().nPlaySubState = m_nSub;
  GetLogicValues().dwInputFlags = FrameInputFlags(g);
  if (GetDebugSwitch() && ShiftHeld()) {
    char s[96];
    std::snprintf(s, sizeof(s), " (level time = %s (time remaining = %s)",
                  CSpriteTimeNum::FormatTimeMs(g.nLevelTime).c_str(),
                  CSpriteTimeNum::FormatTimeMs(g.nTimeRemaining).c_str());
    DrawFps(s);
  }
  const int32_t d = static_cast<int32_t>(GetFrameDelta());
  g.nTotalPlayTime += d;
  m_nMsInSub += d;
  // The level's own clocks stand still outside the run sub-state and once the level is decided,
  // while the total play time goes on.
  if (m_nSub == PLAYSUB_RUN && !g.bLevelEnded) {
    g.nLevelTime += d;
    // Held at 0, because TestLevelEnd looks for exactly 0 and ReadTrailer refuses negative times:
    // 10 ms left and a frame of 16 ms give 0, not -6. During the tutorial the limit waits while
    // the level time still counts.
    if (!TutorialRunning()) g.nTimeRemaining = std::max(0, g.nTimeRemaining - d);
  }
  GetMapMgr().Tick();
  GetBar().Update();
  GetMarketEvents().Tick();
  GetGoalMgr().Check();
  GetTutorial().Tick();
  GetSignMgr().Update();
  GetAmbientPlayer().Update();
  GetMapMgr().TickResources();
  TickPeople();
  g_Controls.Update();
  g_Controls.Draw(false);
  // The stored pointer is followed only while a sprite with this id exists, since sprites can be
  // removed without the pointer being cleared.
  if (g.pEarnings && SpriteIdExists(playid::kEarningsNumber)) {
    const int64_t e = User().m_nCareerEarnings;
    g.pEarnings->SetValue(static_cast<uint32_t>(e & 0xFFFFFFFF), static_cast<int32_t>(e >> 32));
  }
  if (g.pTimer && !IsCareer() && SpriteIdExists(playid::kTimerNumber)) {
    g.pTimer->SetValue(g.nLevelTime);
    // The clock shows on the MONEY page only; its digits are sprites of their own.
    const bool bHide = GetBar().GetCurrentTabIndex() != 1;
    g.pTimer->SetHidden(bHide);
    if (bHide)
      g.pTimer->m_dwDisplayFlags |= NUM_FLAG_ALL_HIDDEN;
    else
      g.pTimer->m_dwDisplayFlags &= ~NUM_FLAG_ALL_HIDDEN;
    g.pTimer->UpdateDigits();
  }
  DrawFrame();
  RunTimers();
  return true;
}

// Everything that depends on waiting is decided here, after the frame has been ticked and drawn.
// Sub-state changes are mostly delayed or posted, so they do not cut into the frame.
void CPlayState::RunTimers() {
  PlayGame& g = g_Game;
  g.bLoadingSaved = false;
  if (TickCountdown(m_nCheckpointCountdown, 1000)) {
    // During the tutorial the next checkpoint is set to come sooner than the usual 1000 ms.
    if (TutorialRunning()) m_nCheckpointCountdown = 333;
    // The result is ignored: a refused checkpoint is simply tried again when the countdown next
    // runs out.
    Checkpoint();
  }
  TestLevelEnd();
  // Waits until the remaining jobs are done, not counting interest. The test for a delayed step
  // keeps the delay from being started again in each frame.
  if (m_nSub == PLAYSUB_GOALSMET && !m_nDelayedSub && GetMapMgr().CountJobsExceptInterest() == 0) {
    const int32_t nNext = (IsCareer() && GetLevelMgr().GetLevel() >= 4) ? PLAYSUB_EARNINGS : PLAYSUB_LEVELPASSED;
    // Keeps this sub-state up for about 3.1 seconds at least. Jobs finished after 800 ms give a
    // delay of 2300; from 3000 ms on the delay is 100.
    SetSubDelayed(nNext, m_nMsInSub <= 3000 ? 3100 - m_nMsInSub : 100);
  }
  if (m_nSub == PLAYSUB_LEVELDONE && !m_bLevelDonePosted && !GetSignMgr().ConfettiExists()) {
    // Posted once: the command takes effect in a later pass of the message loop.
    m_bLevelDonePosted = true;
    if (!IsCareer())
      Post(kCmdStartLevel, PLAYSUB_GAMEOVER);
    else if (g.bKeepGame)
      Post(kCmdChangeState, STATE_GLOBE);
    else
      Post(kCmdSetPlaySub, PLAYSUB_RESET);
  }
  if (m_nSub == PLAYSUB_EARNINGS && !m_nDelayedSub) {
    // The flying earnings count as landed when their sprite no longer exists. Without a sprite
    // manager the game goes on as well, so it cannot wait here forever.
    if (!(Sprites() && Sprites()->FindSprite(playid::kEarningsFly))) {
      SetSubDelayed(PLAYSUB_LEVELPASSED, MayorDelay(250, 1500, 1500));
      if (CSoundMgr* sm = GetGameSoundMgr())
        if (CSoundItem* s = sm->FindSound("GAME_GOALSCOMPLETED"))
          if (CDSndSound* snd = s->GetSound(); snd && snd->IsPlaying()) snd->FadeTo(0, 2000, true);
    }
  }
  if (m_nDelayedSub && Now() >= m_nDelayedSubDue) {
    // The slot is emptied right after posting, so the same step is not posted again in the next
    // frame.
    Post(kCmdSetPlaySub, m_nDelayedSub);
    m_nDelayedSub = m_nDelayedSubDue = 0;
  }
  if (m_nDelayedCmd && Now() >= m_nDelayedCmdDue) {
    Post(m_nDelayedCmd, 0);
    m_nDelayedCmd = m_nDelayedCmdDue = 0;
  }
  // Input is cleared last, after the whole model has had its chance to read it.
  g.bLeftDown = g.bRightDown = g.bKeyDown = g.bControlTookClick = g.bAnyPress = false;
  GetLogicValues().dwInputFlags = 0;
}

void CPlayState::TestLevelEnd() {
  PlayGame& g = g_Game;
  // A waiting step means the end is already settled, or another change is on its way, so nothing
  // is decided twice.
  if (g.nSubStateCopy != PLAYSUB_RUN || m_nDelayedSub) return;
  const CMapMgr& map = GetMapMgr();
  const int A = map.CountPlots(PLOT_DAMAGED, 1, HOUSECAT_HOUSE) + map.CountPlots(PLOT_REPAIRING, 1, HOUSECAT_HOUSE);
  const int B = map.CountPlots(PLOT_TAXES, 1, HOUSECAT_HOUSE);
  CPerson& mayor = GetMayor();
  CPerson& worker = GetWorker();
  // Tested before the time limit, so goals met in the very frame in which the time runs out still
  // win. Houses that are damaged, under repair or in the taxes state hold the win back.
  if (GetGoalMgr().AllComplete() && A == 0 && B == 0) {
    int32_t nDelay = 100;
    if (PersonTalking(worker)) {
      worker.SkipLine();
      nDelay = 500;
    }
    if (PersonTalking(mayor)) nDelay = MayorDelay(nDelay, 5000, 2500);
    SetSubDelayed(PLAYSUB_GOALSMET, nDelay);
    // Set at once, although the sub-state stays at run until the delay is over: this stops the
    // level clock, so the wait does not count towards the player's time.
    g.bLevelEnded = true;
    GetBar().OpenMenu(1, true);
    GetBar().LockBar();
    return;
  }
  // Time runs out only in career. If someone is talking, the lines are skipped and the test
  // repeats next frame, so the failed sign does not open over a speech bubble.
  if (IsCareer() && g.nTimeRemaining == 0) {
    if (PersonTalking(mayor) || PersonTalking(worker)) {
      mayor.SkipLine();
      worker.SkipLine();
      return;
    }
    GetBar().OpenMenu(1, true);
    GetBar().LockBar();
    SetSub(PLAYSUB_LEVELFAILED);
    g.bLevelEnded = true;
  }
}

// ---- Checkpoint and Term ----

bool CPlayState::CheckpointRefused() const {
  // Outside the run sub-state a checkpoint is left to the steps themselves, which call
  // CheckpointNow. In a run it must wait for moving trucks, demolitions, tip arrows and signs to
  // finish.
  if (m_nSub != PLAYSUB_RUN) return true;
  for (int32_t nId : {playid::kTipArrow, playid::kDemolishExplo, playid::kTruck})
    if (SpriteIdExists(nId)) return true;
  return GetSignMgr().IsBusy();
}

bool CPlayState::Checkpoint() { return !CheckpointRefused() && CheckpointNow(); }

bool CPlayState::CheckpointNow() {
  if (!EngineValid()) return false;
  // Written aside, so a body that does not fit leaves the last checkpoint.
  static std::vector<BYTE> s_Buffer(CSaveFile::kMaxCheckpoint);
  BYTE* pEnd = SaveGameData(s_Buffer.data(), s_Buffer.data() + s_Buffer.size());
  if (!pEnd) {
    LogPrintf("CPlayState::Checkpoint() - The game does not fit the save file; the last checkpoint is kept\n");
    return false;
  }
  return GetSaveFile().SetCheckpoint(s_Buffer.data(), static_cast<size_t>(pEnd - s_Buffer.data()));
}

// True means the player may leave, including when saving is switched off or there is nothing to
// save. False is returned only for a failed write.
bool CPlayState::SaveBeforeLeaving() {
  PlayGame& g = g_Game;
  if (g.bNoAutoSave || !m_bRegistered) return true;
  // A refused checkpoint does not stop the save; the last accepted one is written instead.
  Checkpoint();
  // No checkpoint yet (the level has not run): nothing to write.
  if (GetSaveFile().GetCheckpointLength() == 0) return true;
  LogPrintf("CPlayState::SaveBeforeLeaving() - Saving the game data...\n");
  // Remembered so that Term does not write the same game a second time.
  m_bSavedBeforeLeaving = GetSaveFile().SaveGame(EngineValid(), GetUserList());
  if (!m_bSavedBeforeLeaving) LogPrintf("WARNING - The game could not be saved; the player stays in it\n");
  return m_bSavedBeforeLeaving;
}

void CPlayState::Term() {
  PlayGame& g = g_Game;
  g.bTerminating = true;
  // Saving comes first, while the map, bar and people still hold the game; the calls below empty
  // them.
  if (!g.bNoAutoSave && m_bRegistered && !m_bSavedBeforeLeaving) {
    Checkpoint();
    LogPrintf("CPlayState::Term() - Auto-saving the game data...\n");
    GetSaveFile().SaveGame(EngineValid(), GetUserList());
  }
  if (EngineValid()) {
    if (CSoundMgr* sm = GetGameSoundMgr()) sm->StopSoundsNotInGroups(2);
    StopMusic(3000);
  }
  if (GetPlayDebugCodes().IsUsed()) g.bCheated = true;
  GetMapMgr().Term();
  GetBar().Term();
  GetMarketEvents().Clear();
  GetGoalMgr().Clear();
  GetTalkLibrary().Term();
  GetSignMgr().Destroy();
  GetAmbientPlayer().Term();
  GetPlayerResources().Term();
  ResetPeople();
  // A game kept for the next level holds on to its codes, tutorial and mail, matching what Init
  // skips for it.
  if (!g.bKeepGame) {
    GetPlayDebugCodes().Reset();
    GetTutorial().Clear();
    GetMailMgr().Clear();
  }
  CGameState::Term();
  GetUserList().StoreCurrentUser();
  g_Controls.RemoveAll();
  GetSaveFile().SetLoadingSavedGame(false);
  if (CSpriteMgr* s = Sprites()) s->Clear();
  if (EngineValid())
    if (CDrawListMgr* list = GetZuvEngine().GetDrawListMgr()) list->Clear();
  Reset();
  // The pointers are cleared only by a state that set them in Init, and a second Term finds
  // nothing left to undo.
  if (m_bRegistered) {
    SetGamePlayState(nullptr);
    SetPlayView(nullptr);
    SetPlayClock(nullptr);
    g_pPlay = nullptr;
    m_bRegistered = false;
  }
  g.nSubStateCopy = 0;
  GetLogicValues().nPlaySubState = 0;
  GetLogicValues().dwInputFlags = 0;
  g.nStartLevel = 1;
  g.pEarnings = nullptr;
  g.pTimer = nullptr;
  g.bTerminating = false;
  LogPrintf("CPlayState::Term() - Exit\n");
}

void CPlayState::Reset() {
  CGameState::Reset();
  m_nSub = m_nDelayedSub = m_nDelayedSubDue = m_nDelayedCmd = m_nDelayedCmdDue = 0;
  std::memset(m_anReservedPending, 0, sizeof(m_anReservedPending));
  std::memset(m_anReservedTip, 0, sizeof(m_anReservedTip));
  m_nMsInSub = 0;
}

bool CPlayState::OnSuspend(int nType) {
  // Notes the use of debug codes before the score name is asked for, so the flag is already right
  // while that screen is open.
  if (nType == STATE_SCORENAME && GetPlayDebugCodes().IsUsed()) g_Game.bCheated = true;
  return true;
}

bool CPlayState::OnResume(int nType) {
  switch (nType) {
    case STATE_SCORENAME:
      // Set directly, not through SetSub, as there is no entry work. The town then stands still
      // until the scores open.
      m_nSub = PLAYSUB_FROZEN;
      Post(kCmdShowScores, 0);
      break;
    case STATE_QUIT:
      // The save is tried only for a quit that was not cancelled, and it comes before both ways
      // out, so neither the desktop nor the title is reached after a failed write.
      if (!GetPlayDialogs().GetQuitCancelled() && !SaveBeforeLeaving()) {
        // Nothing is lost: the player stays in the town and is told at the
        // next frame (no dialog opens while this one is closing).
        m_bTellSaveFailed = true;
        Redraw(true);
      } else if (GetPlayDialogs().GetQuitToDesktop()) {
        if (HWND w = GetGameMainWindow()) PostMessage(w, WM_CLOSE, 0, 0);
      } else if (!GetPlayDialogs().GetQuitCancelled()) {
        Post(kCmdToTitle, 0);
      } else {
        Redraw(true);
      }
      break;
    case STATE_MAIL: break;
    default: Redraw(true); break;
  }
  return true;
}

// The new screen has lost its picture, so the map restores its own and the people, sign and goal
// label follow on top. The window buttons are adjusted as well, since the display mode may have
// changed.
bool CPlayState::OnScreenChange() {
  if (!CGameState::OnScreenChange()) return false;
  GetMapMgr().RestorePicture();
  GetMayor().RedrawBubble();
  GetWorker().RedrawBubble();
  GetSignMgr().OnScreenChange();
  GetGoalMgr().RefreshMiniLabel();
  ApplyWindowModeToButtons();
  return true;
}

bool CPlayState::OnRestore() {
  if (!CGameState::OnRestore()) return false;
  GetMapMgr().RestorePicture();
  GetMayor().RedrawBubble();
  GetWorker().RedrawBubble();
  GetSignMgr().OnRestore();
  GetGoalMgr().RefreshMiniLabel();
  return true;
}

// Rebuilds the screen from the back: background pages, controls, map, bar, then the earnings
// label. The argument has no effect.
bool CPlayState::Redraw(bool) {
  LoadScreen("Play", 2, false);
  LoadScreen("Play", 1, false);
  g_Controls.Draw(true);
  GetMapMgr().Show(true);
  GetBar().Redraw();
  if (IsCareer() && GetLevelMgr().GetLevel() >= 4) {
    if (CImageMgr* images = GetGameImageMgr())
      if (CImageSet* set = images->FindSet("GAME_EARNINGS_LABEL"))
        if (CImageFrame* f = set->GetFrame(set->GetFirst())) {
          // Centred under the counter (its point 264, 23; digits 26 high).
          constexpr int kCounterX = 264, kRibbonTop = 37;
          const RECT rc = {0, 0, f->GetWidth(), f->GetHeight()};
          // A label 120 wide gets left 204 and right 324, with 264 in its middle.
          const int left = kCounterX - f->GetWidth() / 2;
          const RECT dst = {left, kRibbonTop, left + f->GetWidth(), kRibbonTop + f->GetHeight()};
          BlitFrameToScreenBuffers(f, dst, rc);
        }
  }
  // What the bar queued (its panel) goes into the pages now, so that a dialog's
  // copy of this screen and the picture after a continue show it too.
  ComposeDrawList();
  return true;
}

void CPlayState::FrameOnce() { Frame(); }

// Copies saved values without running any step. The arrays must hold at least three and five
// values.
void CPlayState::RestoreSubStates(int32_t nSub, int32_t nMsInSub, int32_t nDelayedSub, int32_t nDelayedDue,
                                  int32_t nCmd, int32_t nCmdDue, const int32_t* pPending, const int32_t* pTip) {
  m_nSub = nSub;
  m_nMsInSub = nMsInSub;
  m_nDelayedSub = nDelayedSub;
  m_nDelayedSubDue = nDelayedDue;
  m_nDelayedCmd = nCmd;
  m_nDelayedCmdDue = nCmdDue;
  for (int i = 0; i < 3; ++i) m_anReservedPending[i] = pPending[i];
  for (int i = 0; i < 5; ++i) m_anReservedTip[i] = pTip[i];
}

// Recreates what the saved body does not bring back by itself: the number sprites and the sign
// pictures of the loaded level. LoadGameData calls it after the level and its times are in place.
void CPlayState::AfterLoad() {
  MakeNumberSprites();
  MakeSignPictures();
  if (EngineValid()) g_Controls.Update();
}

// ---- Installation ----

namespace {
CGameState* MakePlayState() { return new CPlayState(); }
}  // namespace

void InstallPlayState() {
  // Registers a maker, so a play state is created only when the game changes to this screen.
  RegisterStateMaker(STATE_PLAY, MakePlayState);
  // Any value that begins with the digit 1 turns the trace on; an unset variable leaves it as it
  // is.
  if (const char* s = std::getenv("TESSARINE_PLAY_TRACE"); s && *s == '1') {
    SetPlayTraceOn(true);
  }
}

bool OnPlayStartLevelCommand(int nId, LPARAM lParam) {
  // False tells the caller that the command was not this one and is still unhandled.
  if (nId != kCmdDevStartLevel) return false;
  // Mode x 1000 + level: what the globe and the casual map set.
  const int n = static_cast<int>(lParam);
  // The value 1012 means mode 1, level 12, and 7 means career level 7. A thousands part other than
  // 1 falls back to career, and a level part of 0 becomes level 1.
  SetGameMode(n / 1000 == 1 ? 1 : 0);
  g_Game.nStartLevel = std::max(1, n % 1000);
  return true;
}
