/*
 * Runs the career map screen: it draws the map, makes the level buttons, hosts the guide's script
 * and turns clicks into a level to play. Init settles the career level, fills the shared city
 * list, picks the talk and then makes the buttons, each step using the one before. Frame drives
 * the guide, the reveals, the sparkles and the controls, and hands the mouse press to the sprite
 * logics through the shared frame input. Buttons and keys post commands that come back through
 * OnCommand. Term empties the shared lists so the next screen starts without them.
 */
#include "screens/globe/GlobeState.h"

#include <cstdio>
#include <tuple>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/play/PlayState.h"
#include "screens/ScreenUtil.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/globe/GlobeCities.h"
#include "screens/globe/GlobeSprites.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/ScriptQueries.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/logics/GenericLogics.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
constexpr int kDecorationId = 1701;
constexpr int kGuideIdleMs = 1000;

// These outlive a single CGlobeState, so Init has to bring them back to their starting values on
// each visit.
CQorGuiMgr g_Controls;
CGlobeGuide g_Guide;
CGlobeUnlockKey g_UnlockKey;
DWORD g_nElapsed = 0;

// Null without a valid engine; callers test for it and go on without sprites.
CSpriteMgr* Sprites() {
  CZuvEngine& engine = GetZuvEngine();
  return engine.IsValid() ? engine.GetSpriteMgr() : nullptr;
}

CPerson& Guide() { return GetMayor(); }

int32_t GameNow() { return static_cast<int32_t>(GetLogicHost().GetGameTime()); }

}  // namespace

// The level to play: the start level of a new game, and the level a kept
// game goes on with.
void SetCareerLevelToPlay(int nLevel) {
  PlayGame& game = GetPlayGame();
  game.nStartLevel = nLevel;
  game.nLevel = nLevel;
}

int TakeKeptGameLevel(int nSelectedLevel) {
  const PlayGame& game = GetPlayGame();
  // A kept game counts in game mode 0 alone. If it has moved on to level 8 while the mode values
  // still say 7, the globe opens on 8; otherwise the given level stands.
  return game.bKeepGame && GetGameMode() == 0 ? game.nLevel : nSelectedLevel;
}

CQorGuiMgr& CGlobeState::GetControls() { return g_Controls; }
const CQorGuiMgr* CGlobeState::GetControlList() const { return &g_Controls; }
CGlobeGuide& CGlobeState::GetGuide() { return g_Guide; }
int CGlobeState::GetUnlockPresses() { return g_UnlockKey.m_nPresses; }

// ---- The guide's host ----

bool CGlobeState::IsGuideFree() const {
  // A line that ended at 5000 leaves the guide busy up to 6000 and free from 6001, which puts a
  // pause between two lines.
  const CPerson& guide = Guide();
  // A guide who has not spoken yet is free at once.
  return !guide.m_bShowing && (guide.m_nLinesSaid == 0 || GameNow() - guide.m_nLineEnd > kGuideIdleMs);
}

bool CGlobeState::Say(const char* sKey, int nDelayMs) { return Guide().Say(sKey, nDelayMs, false); }

void CGlobeState::OpenSelectedLevel() {
  const int n = GetGlobeCities().m_nSelectedLevel;
  // Raises a locked level to 1 and leaves a higher status as it is, so a level already played
  // loses nothing.
  if (GetUser().GetLevelStatus(n) < 1) GetUser().RaiseLevelStatus(n, 1);
}

void CGlobeState::RevealCity(int nCity) {
  CGlobeCity* city = GetGlobeCities().GetCity(nCity);
  // StartReveal refuses a city that is already revealing, which also prevents a second name sprite
  // on top of the first.
  if (!city || !city->StartReveal()) return;
  if (CSpriteMgr* sprites = Sprites()) {
    ShowGlobeCityName(*sprites, nCity);
    // DrawGlobe leaves out the gift of a revealing city, so a sprite shows it meanwhile. The range
    // test keeps the index inside the gift array.
    if (nCity >= 1 && nCity < CUser::kNumCityGifts && GetUser().m_bCityGift[nCity])
      ShowGlobeGiftPicture(*sprites, nCity);
  }
}

bool CGlobeState::IsAnyCityRevealing() const { return GetGlobeCities().IsAnyRevealing(); }

void CGlobeState::ShowGiftWithSparkles(int nCity, int nDelayMs) {
  if (CSpriteMgr* sprites = Sprites()) ShowGlobeGiftWithSparkles(*sprites, nCity, nDelayMs);
}

void CGlobeState::ShowAward(bool bPerfect) {
  if (CSpriteMgr* sprites = Sprites()) ShowGlobeAward(*sprites, bPerfect);
}

bool CGlobeState::IsAwardShown() const { return GetGlobeFrameInput().bAwardShown; }

void CGlobeState::BlinkPlay(int nMs) {
  if (CQorGuiControl* play = g_Controls.Find(kCmdGlobePlayButton)) play->StartBlink(nMs, kGlobeBlinkPeriodMs);
}

int CGlobeState::GetSelectedLevel() const { return GetGlobeCities().m_nSelectedLevel; }

int CGlobeState::GetCityOfLevel(int nLevel) const {
  const CGlobeCity* city = GetGlobeCities().GetCityOfLevel(nLevel);
  // 0 stands for no city; in Init it makes the loop over the earlier cities run zero times.
  return city ? city->m_nCity : 0;
}

bool CGlobeState::IsSelectLevelMode() const { return GetGlobeCities().m_bSelectLevel; }

CUser& CGlobeState::GetUser() { return GetUserList().GetCurrentUser(); }

// ---- Buttons ----

void CGlobeState::MakeLevelButton(int nLevel, bool bRevealing) {
  POINT pt;
  if (!GetGlobeCities().GetLevelPoint(nLevel, &pt)) return;
  const CUser& user = GetUser();
  const std::string set = GetGlobeButtonSetName(nLevel, user.IsLevelPerfect(nLevel));
  const int id = kGlobeLevelCommandBase + nLevel;
  // A level can get its button more than once, for example when its city reveals again. The old
  // one goes first so that Find by id meets a single button; level 7 has id 23007.
  g_Controls.RemoveById(id);
  auto* button = new CQorGuiSpriteButton();
  const DWORD flags = kGlobeButtonFlags | (bRevealing ? kGlobeButtonIgnoreInput : 0);
  // Once Add succeeds the manager keeps the button. If making or adding it fails, it still belongs
  // to this method and is deleted here.
  if (!button->InitSpriteByName(id, pt.x, pt.y, 10, id, &GetZuvEngine(), set.c_str(), flags) ||
      !g_Controls.Add(button, true)) {
    delete button;
    return;
  }
  // A locked level is disabled in both modes. In career mode the open levels other than the
  // selected one keep their normal look but take no mouse.
  if (user.GetLevelStatus(nLevel) == 0)
    button->AddFlags(QORGUI_DISABLED);
  else if (!IsSelectLevelMode() && nLevel != GetSelectedLevel())
    button->AddFlags(QORGUI_IGNORE_MOUSE);
}

void CGlobeState::MakeCityButtons(int nCity, bool bRevealing) {
  CGlobeCity* city = GetGlobeCities().GetCity(nCity);
  if (!city) return;
  for (const GlobeLevel& l : city->m_Levels) MakeLevelButton(l.nLevel, bRevealing);
}

// Switches the mouse flag alone, so a locked level stays disabled even when bAll is true. With
// bAll false and nOnly -1 no level matches and the whole map ignores the mouse.
void CGlobeState::SetButtonsInput(bool bAll, int nOnly) {
  for (int l = 1; l <= kGlobeLevelCount; ++l) {
    CQorGuiControl* c = g_Controls.Find(kGlobeLevelCommandBase + l);
    if (!c) continue;
    if (bAll || l == nOnly)
      c->ClearFlags(QORGUI_IGNORE_MOUSE);
    else
      c->AddFlags(QORGUI_IGNORE_MOUSE);
  }
}

void CGlobeState::StepReveals(int nDeltaMs) {
  CGlobeCityList& cities = GetGlobeCities();
  // Runs over the 16 numbers the list has room for, not just the eight cities of the career;
  // unknown numbers are skipped.
  for (int i = 1; i <= kGlobeMaxCities; ++i) {
    CGlobeCity* city = cities.GetCity(i);
    if (!city) continue;
    GlobeLevel level;
    switch (city->StepReveal(nDeltaMs, &level)) {
      case CGlobeCity::REVEAL_BUTTON:
        MakeLevelButton(level.nLevel, true);
        PlayNamedSound("GAME_GLOBEBUTTONAPPEAR");
        break;
      case CGlobeCity::REVEAL_DONE: {
        // The old glow is removed before a new one is made, so two glows never lie on the selected
        // level.
        RemoveSpritesById(kGlobeGlowSpriteId, false);
        MakeScreenSprite(kGlobeGlowSpriteId, 0, 0, 20, "GlobeButtonGlowLogic", nullptr, 0);
        if (!city->m_Levels.empty()) cities.m_nSelectedLevel = city->m_Levels.front().nLevel;
        if (cities.m_bSelectLevel)
          SetButtonsInput(true, 0);
        else
          SetButtonsInput(false, cities.m_nSelectedLevel);
        BlinkPlay(kGlobePlayBlinkMs);
        Redraw(false);
        break;
      }
      default: break;
    }
  }
}

// ---- The screen ----

void CGlobeState::DrawGlobe(bool bFlip) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display) return;
  DrawPictureCentred("GLOBE_SCREENS", 1, 512, 384);
  CGlobeCityList& cities = GetGlobeCities();
  const CUser& user = GetUser();
  for (int i = 1; i <= kGlobeCityCount; ++i) {
    const CGlobeCity* city = cities.GetCity(i);
    if (!city) continue;
    // While a city reveals, its name and gift are sprites, so they are kept out of the background.
    // The redraw at the end of the reveal brings them in here.
    if (city->IsOpen(user) && !city->m_bRevealing)
      DrawPictureCentred("GLOBE_CITIES_NAMES", i, city->m_ptName.x, city->m_ptName.y);
    POINT gift;
    if (i < CUser::kNumCityGifts && user.m_bCityGift[i] && !city->m_bRevealing && GetGlobeGiftPoint(i, &gift))
      DrawPictureCentred("GLOBE_GIFTS", i, gift.x, gift.y);
  }
  g_Controls.Draw(true);
  display->CopyWorkToBack();
  g_Controls.Draw(false);
  if (bFlip) DrawSpritesAndFlip(false);
}

bool CGlobeState::Init(int nType, int a, int b, int c) {
  // What the screen before left behind goes before this screen draws.
  if (CSpriteMgr* sprites = Sprites()) sprites->Clear();
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const bool ok = CGameState::Init(nType, a, b, c);
  g_nElapsed = 0;
  g_UnlockKey.Reset();
  g_Controls.RemoveAll();
  g_Controls.Init(GetGameMainWindow(), nullptr);
  // Leaving during the award would otherwise keep bAwardShown set, and then clicks would be
  // swallowed and the guide's last line would wait.
  GetGlobeFrameInput() = GlobeFrameInput();
  ModeValues& mode = GetModeValues();
  // A career that goes on from the play screen opens on its next level.
  mode.nSelectedLevel = TakeKeptGameLevel(mode.nSelectedLevel);
  const int careerLevel = mode.nSelectedLevel;
  // Talks are loaded by level; a career level outside 1..35, such as 36 after the last, uses those
  // of level 1.
  GetTalkLibrary().Load(careerLevel >= 1 && careerLevel <= kGlobeLevelCount ? careerLevel : 1, 1, PERSON_AGENT);
  Guide().SetKind(PERSON_AGENT, true);
  RunSpriteLogicById(kGlobeGuideFigureId);
  RunSpriteLogicById(kGlobeGuideFigureId);
  bool selectLevel = mode.bSelectLevel || careerLevel > kGlobeLevelCount;
  CGlobeCityList& cities = GetGlobeCities();
  CUser& user = GetUser();
  // Fills the list and picks the selected level, so it must come before the city lookup and the
  // choice of talk. The pick can differ from careerLevel: 36 becomes a level inside the career.
  cities.SetUp(user, careerLevel, selectLevel);
  const CGlobeCity* city = cities.GetCityOfLevel(cities.m_nSelectedLevel);
  const int kind =
      PickGlobeTalkKind(user, careerLevel, cities.m_nSelectedLevel, city && city->IsOpen(user), selectLevel);
  // PickGlobeTalkKind may have turned the mode on, so it is stored after that call, in the list
  // for this visit and in the mode values for later ones.
  cities.m_bSelectLevel = selectLevel;
  mode.bSelectLevel = selectLevel;
  g_Guide.Reset(kind);
  if (selectLevel) {
    MakeScreenSprite(kGlobeGlowSpriteId, 0, 0, 20, "GlobeButtonGlowLogic", nullptr, 0);
    // A city without an open level gets no buttons here; if the selected one is closed, the
    // guide's new-city talk reveals it.
    for (int i = 1; i <= kGlobeCityCount; ++i)
      if (const CGlobeCity* c2 = cities.GetCity(i); c2 && c2->IsOpen(user)) MakeCityButtons(i, false);
  } else {
    const int selectedCity = GetCityOfLevel(cities.m_nSelectedLevel);
    // With the selected level in city 3, cities 1 and 2 get their buttons now, and those of city 3
    // appear through the guide's reveal.
    for (int i = 1; i < selectedCity; ++i) MakeCityButtons(i, false);
    // No button takes the mouse until the reveal has ended and StepReveals lets the selected level
    // through.
    SetButtonsInput(false, -1);
  }
  for (const auto& [id, x, set] : {std::tuple{kCmdGlobeMenuButton, 412, "GLOBE_BUTTONS_MENU"},
                                   std::tuple{kCmdGlobePlayButton, 612, "GLOBE_BUTTONS_PLAY"}}) {
    auto* button = new CQorGuiSpriteButton();
    if (!button->InitSpriteByName(id, x, 746, 10, id, &GetZuvEngine(), set, kButtonFlags) ||
        !g_Controls.Add(button, true))
      delete button;
  }
  PlayMusic(kMusicTrackGlobe, 3000);
  MakeScreenSprite(kDecorationId, 169, 66, 1890, "DoNothing", "GLOBE_TITLE", 1);
  const struct { int frame, x, z; } clouds[] = {{1, 512, 3}, {1, -475, 3}, {2, 812, 2}, {3, 75, 1}};
  for (const auto& cl : clouds)
    MakeScreenSprite(kDecorationId, cl.x, 63, cl.z, "GlobeCloudLogic", "GLOBE_CLOUDS", cl.frame);
  // Redraw does nothing until this is set, so a screen change or restore during the setup above
  // cannot draw a half-built map.
  m_bDrawing = true;
  DrawGlobe(false);
  RevealNextScreen(750);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return ok;
}

bool CGlobeState::Frame() {
  GlobeFrameInput& in = GetGlobeFrameInput();
  const int delta = static_cast<int>(GetFrameDelta());
  g_nElapsed += static_cast<DWORD>(delta);
  // Read before the guide's tick, so a line begun in this frame counts as talking from the next
  // one. The award can bear that: it looks at the flag after its 750 ms fade-in.
  in.bGuideTalking = Guide().m_bShowing;
  g_Guide.Tick(delta, *this);
  StepReveals(delta);
  if (CSpriteMgr* sprites = Sprites()) ShowStartedGlobeSparkles(*sprites);
  Guide().Tick();
  g_Controls.Update();
  g_Controls.Draw(false);
  const bool ok = CGameState::Frame();
  // Cleared after the base class has run its frame, so a press is seen for one frame and cannot
  // close an award that appears later.
  in.bPressed = false;
  return ok;
}

bool CGlobeState::OnCommand(int, int nId, LPARAM) {
  CGlobeCityList& cities = GetGlobeCities();
  if (nId > kGlobeLevelCommandBase && nId <= kGlobeLevelCommandLast) {
    // In select-level mode the pressed button becomes the selection and stops taking the mouse,
    // while the others are let through again. In career mode the selection stays, and the press
    // simply acts as Play.
    if (cities.m_bSelectLevel) {
      cities.m_nSelectedLevel = nId - kGlobeLevelCommandBase;
      SetButtonsInput(true, 0);
      if (CQorGuiControl* c = g_Controls.Find(nId)) c->AddFlags(QORGUI_IGNORE_MOUSE);
      BlinkPlay(kGlobePlayBlinkMs);
    }
    PostGameCommand(kCmdGlobePlayButton);
    return true;
  }
  switch (nId) {
    case kCmdGlobeMenuButton:
      GetGameMgr().Frame();
      PostGameCommand(kCmdToTitle);
      return true;
    case kCmdGlobePlayButton:
      GetGameMgr().Frame();
      SetCareerLevelToPlay(cities.m_nSelectedLevel);
      // The choice is written back in select-level mode alone, so the globe opens on it next time;
      // in career mode the stored level is left untouched.
      if (cities.m_bSelectLevel) GetModeValues().nSelectedLevel = cities.m_nSelectedLevel;
      PostGameCommand(kCmdStartGame);
      return true;
    case kCmdUnlockKey:
      // True on the third press in select-level mode and not on later ones. The globe is then
      // entered afresh, because the buttons on screen were made from the old level statuses.
      if (g_UnlockKey.Press(cities.m_bSelectLevel)) {
        UnlockGlobeCareer(GetUser());
        StopMusic(0);
        CSoundUnloadList::UnloadIfStopped("MUSIC_GLOBE");
        PostGameCommand(kCmdChangeState, STATE_GLOBE);
      }
      return true;
    default: return false;
  }
}

bool CGlobeState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey == VK_ESCAPE) {
    PostGameCommand(kCmdGlobeMenuButton);
    return true;
  }
  // The keys below need the debug switch. Those that change the user's progress reopen the globe,
  // so that Init builds cities, buttons and talk from the new state.
  if (!GetDebugSwitch()) return false;
  CUser& user = GetUser();
  switch (nKey) {
    case 'G': RevealCity(++m_nDebugCity); return true;
    case 'P':
      for (int l = 1; l <= 37; ++l) user.RaiseLevelStatus(l, 3);
      for (int c = 1; c <= 9; ++c) user.m_bCityGift[c] = true;
      PostGameCommand(kCmdChangeState, STATE_GLOBE);
      return true;
    case 'R':
      user.ResetCareer();
      PostGameCommand(kCmdChangeState, STATE_GLOBE);
      return true;
    case 'T':
      // Level 35 and the gift of city 8 are left as they are, which sets up a career with its last
      // level still to be won.
      for (int l = 1; l <= 34; ++l) user.RaiseLevelStatus(l, 2);
      for (int c = 1; c <= 7; ++c) user.m_bCityGift[c] = true;
      PostGameCommand(kCmdChangeState, STATE_GLOBE);
      return true;
    default: return false;
  }
}

bool CGlobeState::OnMouseMove(WPARAM nKeys, int x, int y) {
  return g_Controls.OnMouseMove(static_cast<DWORD>(nKeys), x, y);
}

bool CGlobeState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  GlobeFrameInput& in = GetGlobeFrameInput();
  // Noted before the early returns below, since the award's logic needs the press even though no
  // button gets it.
  in.bPressed = true;
  in.ptPress = {x, y};
  if (in.bAwardShown) return true;
  if (g_Controls.OnLButtonDown(static_cast<DWORD>(nKeys), x, y)) return true;
  CPerson& guide = Guide();
  // A line can be accepted with a delay, such as the 1000 ms of "Glober_ContinueLevel_1"; until
  // its start time has come, a click does not skip it.
  if (guide.m_bShowing && GameNow() >= guide.m_nLineStart) guide.SkipLine();
  return true;
}

bool CGlobeState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  return g_Controls.OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
}

bool CGlobeState::OnResume(int) {
  if (!MessageBoxParams.bSnapshotTaken) Redraw(false);
  return true;
}

bool CGlobeState::OnLeave(int nNextType) {
  StopMusic(3000);
  return CGameState::OnLeave(nNextType);
}

bool CGlobeState::OnScreenChange() {
  CGameState::OnScreenChange();
  Redraw(false);
  // DrawGlobe does not draw the guide's speech bubble, so it is asked for separately once the map
  // is back.
  Guide().RedrawBubble();
  return true;
}

bool CGlobeState::OnRestore() {
  CGameState::OnRestore();
  Redraw(false);
  Guide().RedrawBubble();
  return true;
}

bool CGlobeState::Redraw(bool) {
  if (!m_bDrawing) return false;
  DrawGlobe();
  return true;
}

void CGlobeState::Term() {
  // Stops redraws first, because the buttons, sprites and cities they would draw are taken away
  // below.
  m_bDrawing = false;
  // The buttons own sprites that show this screen's pictures: they go first.
  g_Controls.RemoveAll();
  if (CSpriteMgr* sprites = Sprites()) sprites->Clear();
  CGameState::Term();
  GetTalkLibrary().Clear();
  GetGlobeCities().Clear();
  Guide().Reset();
  Reset();
}

void InstallGlobeState() { RegisterState<CGlobeState>(STATE_GLOBE); }

void AddGlobeScriptQueries() {
  // "globe": the guide's talk and step, the selected level and mode, the
  // award; "guide": the line the guide shows. Nothing off the globe.
  AddScriptQuery("globe", [](const std::vector<std::string>&, std::vector<std::string>& lines) {
    // The guide and the city list are globals that exist off the globe too; without this test the
    // query would report values left from an earlier visit.
    if (!dynamic_cast<CGlobeState*>(GetGameStateMgr().GetCurrentState())) return;
    const CGlobeCityList& cities = GetGlobeCities();
    lines.push_back("globe " + QueryField("talk", g_Guide.m_nKind) + " " + QueryField("step", g_Guide.m_nStep) + " " +
                    QueryField("selected", cities.m_nSelectedLevel) + " " +
                    QueryField("selectlevel", cities.m_bSelectLevel ? 1 : 0) + " " +
                    QueryField("award", GetGlobeFrameInput().bAwardShown ? 1 : 0));
    const CPerson& guide = Guide();
    lines.push_back("guide " + QueryField("showing", guide.m_bShowing ? 1 : 0) + " " +
                    QueryField("line", guide.m_sTalkName[0] ? std::string(guide.m_sTalkName) : std::string("none")) +
                    " " + QueryField("said", guide.m_nLinesSaid));
  });
}
