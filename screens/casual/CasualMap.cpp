/*
 * Runs the casual map, where a town's open or locked state is turned into a button whose control
 * id is also its command. Mouse input goes to the shared control list, and OnCommand maps an id
 * back to its town, then starts the game or explains the lock. Init builds the buttons and draws
 * the map, Frame keeps them current, and Term takes them down before the pictures. The list and
 * the counters are file-wide, so they belong to one running map at a time.
 */
#include "screens/casual/CasualMap.h"

#include <cstdio>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/play/PlayState.h"
#include "screens/ScreenUtil.h"
#include "screens/scores/ScoreName.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Dirsurf.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
// Shared by the title and all the clouds, so it does not single out one sprite.
constexpr int kDecorationId = 1701;

// The screen's controls live for the whole program.
CQorGuiMgr g_Controls;
// Milliseconds of frame time and unlock presses since the last Init, which zeroes both.
DWORD g_nElapsed = 0;
int g_nUnlockPresses = 0;

CDisplay* Display() {
  CZuvEngine& engine = GetZuvEngine();
  return engine.IsValid() ? engine.GetDisplay() : nullptr;
}

}  // namespace

// The range is tested before the user's status is read, so numbers such as 0 or -1 are simply not
// open.
bool IsCasualTownOpen(const CUser& user, int nTown) {
  if (nTown == 1) return true;
  return nTown >= 2 && nTown <= kCasualTowns && user.GetCasualLevelStatus(nTown) != 0;
}

// Towns fill the rows from left to right. An open town 4 is in row 1 on the right: id 204, x 896,
// y 306 + 164 = 470, set ENDLESS_BUTTONS_PLAYGOLD. Locked, it has id 304 and LOCKED at the end of
// the set name. The three colours allow for three rows, so more than six towns would need more of
// them.
bool GetCasualTownButton(const CUser& user, int nTown, CasualTownButton* pOut) {
  static const char* const kColours[3] = {"GREEN", "GOLD", "RED"};
  if (nTown < 1 || nTown > kCasualTowns || !pOut) return false;
  const int row = (nTown - 1) / 2;
  const bool open = IsCasualTownOpen(user, nTown);
  pOut->nId = (open ? kCmdCasualPlayBase : kCmdCasualLockedBase) + nTown;
  pOut->x = (nTown - 1) % 2 == 0 ? 380 : 896;
  pOut->y = 306 + 164 * row;
  std::snprintf(pOut->sImageSet, sizeof pOut->sImageSet, "ENDLESS_BUTTONS_PLAY%s%s", kColours[row],
                open ? "" : "LOCKED");
  return true;
}

// The level to play is the start level of the next new game.
int GetCasualLevelToPlay() { return GetPlayGame().nStartLevel; }
void SetCasualLevelToPlay(int nTown) { GetPlayGame().nStartLevel = nTown; }

CQorGuiMgr& CEndlessState::GetControls() { return g_Controls; }
const CQorGuiMgr* CEndlessState::GetControlList() const { return &g_Controls; }
DWORD CEndlessState::GetElapsed() { return g_nElapsed; }
int CEndlessState::GetUnlockPresses() { return g_nUnlockPresses; }

// Whether a town is open is read only here, so a later change in the user's status does not show
// until the buttons are built again. Emptying the list first lets this run repeatedly without
// doubling them.
void CEndlessState::MakeButtons() {
  g_Controls.RemoveAll();
  g_Controls.Init(GetGameMainWindow(), nullptr);
  auto add = [](int nId, int x, int y, const char* sSet) {
    auto* button = new CQorGuiSpriteButton();
    // A button that fails to initialise or is not taken by the list is deleted here; one that is
    // taken is left to the list.
    if (!button->InitSpriteByName(nId, x, y, 10, nId, &GetZuvEngine(), sSet, kButtonFlags) ||
        !g_Controls.Add(button, true))
      delete button;
  };
  const CUser& user = GetUserList().GetCurrentUser();
  for (int town = 1; town <= kCasualTowns; ++town) {
    CasualTownButton b;
    if (GetCasualTownButton(user, town, &b)) add(b.nId, b.x, b.y, b.sImageSet);
  }
  add(kCmdCasualMenu, 512, 746, "ENDLESS_BUTTONS_MENU");
}

void CEndlessState::DrawMap(bool bWipe) {
  CDisplay* display = Display();
  if (!display) return;
  // The background comes first, as it would cover buttons drawn before it.
  DrawPictureCentred("ENDLESS_SCREENS", 1, 512, 384);
  g_Controls.Draw(true);
  display->CopyWorkToBack();
  g_Controls.Draw(false);
  if (bWipe)
    RevealNextScreen(kCasualWipeMs);
  else
    DrawSpritesAndFlip(false);
}

bool CEndlessState::Init(int nType, int a, int b, int c) {
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const bool ok = CGameState::Init(nType, a, b, c);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  g_nElapsed = 0;
  g_nUnlockPresses = 0;
  MakeButtons();
  PlayMusic(kMusicTrackGlobe, 3000);
  MakeScreenSprite(kDecorationId, 169, 66, 1890, "DoNothing", "ENDLESS_TITLE", 1);
  // Two clouds share frame 1 and start 987 pixels apart, at 512 and -475.
  const struct { int frame, x, z; } clouds[] = {{1, 512, 3}, {1, -475, 3}, {2, 812, 2}, {3, 75, 1}};
  for (const auto& cl : clouds)
    MakeScreenSprite(kDecorationId, cl.x, 63, cl.z, "GlobeCloudLogic", "ENDLESS_CLOUDS", cl.frame);
  // Set before the first drawing; until then Redraw refuses, because the screen is not built.
  m_bDrawing = true;
  DrawMap(true);
  ShowCursor(TRUE);
  return ok;
}

bool CEndlessState::Frame() {
  g_nElapsed += GetFrameDelta();
  // Builds the buttons again whenever the list is found empty.
  if (g_Controls.GetCount() == 0) MakeButtons();
  g_Controls.Update();
  g_Controls.Draw(false);
  return CGameState::Frame();
}

bool CEndlessState::OnCommand(int, int nId, LPARAM) {
  // Towns count from 1, so the base id itself is no town: 203 gives town 3.
  if (nId > kCmdCasualPlayBase && nId <= kCmdCasualPlayBase + 8) {
    const int town = nId - kCmdCasualPlayBase;
    SetCasualLevelToPlay(town);
    // The town is noted for the score as well as for the next game.
    GetScoreGameValues().nCasualLevel = town;
    PostGameCommand(kCmdCasualStartGame, 0);
    return true;
  }
  if (nId > kCmdCasualLockedBase && nId <= kCmdCasualLockedBase + 8) {
    char key[32];
    // Id 303 gives the key "EndlessLocked3", so each locked town has its own text.
    std::snprintf(key, sizeof key, "EndlessLocked%i", nId - kCmdCasualLockedBase);
    ShowOkMessageTitled("QXS_ENDLESS_MAP_LOCKED_TITLE", key, true, kReplyNone);
    return true;
  }
  switch (nId) {
    case kCmdCasualMenu:
      Frame();
      PostGameCommand(kCmdCasualToTitle, 0);
      return true;
    case kCmdCasualUnlockKey:
      // Only the press that hits the number exactly unlocks; later ones do nothing until Init
      // resets the count.
      if (++g_nUnlockPresses != kCasualUnlockPresses) return true;
      GetUserList().GetCurrentUser().UnlockAllCasualLevels();
      // Stopped first, because the unload applies only to music that is no longer playing.
      StopMusic(0);
      CSoundUnloadList::UnloadIfStopped("MUSIC_GLOBE");
      // Entering the same state again rebuilds the buttons, which now find the towns open.
      PostGameCommand(kCmdChangeState, STATE_ENDLESS);
      return true;
    default: return false;
  }
}

bool CEndlessState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (nKey != VK_ESCAPE) return false;
  // Escape posts the Menu button's command, so both leave along the same path.
  PostGameCommand(kCmdCasualMenu, 0);
  return true;
}

bool CEndlessState::OnMouseMove(WPARAM nKeys, int x, int y) {
  return g_Controls.OnMouseMove(static_cast<DWORD>(nKeys), x, y);
}
bool CEndlessState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  return g_Controls.OnLButtonDown(static_cast<DWORD>(nKeys), x, y);
}
bool CEndlessState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  return g_Controls.OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
}

bool CEndlessState::OnResume(int nClosedType) {
  // No redraw when a message box has taken a snapshot.
  if (!MessageBoxParams.bSnapshotTaken) Redraw(false);
  // Closing the name entry leads on to the scores.
  if (nClosedType == STATE_SCORENAME) PostGameCommand(kCmdCasualScores, 0);
  return true;
}

bool CEndlessState::Redraw(bool bAsBackground) {
  if (!m_bDrawing) return false;
  DrawMap(false);
  (void)bAsBackground;
  return true;
}

bool CEndlessState::OnLeave(int nNextType) {
  StopMusic(3000);
  return CGameState::OnLeave(nNextType);
}

void CEndlessState::Term() {
  // Cleared first, so that a Redraw from here on does nothing instead of using pictures that are
  // going away.
  m_bDrawing = false;
  // The buttons and sprites show this screen's pictures: they go before the
  // pictures do, the buttons (which own sprites) first.
  g_Controls.RemoveAll();
  // No pointers to the title and clouds are kept, so they are removed by clearing the whole sprite
  // manager.
  CZuvEngine& engine = GetZuvEngine();
  if (engine.IsValid())
    if (CSpriteMgr* sprites = engine.GetSpriteMgr()) sprites->Clear();
  CGameState::Term();
  Reset();
}

void InstallCasualMap() { RegisterState<CEndlessState>(STATE_ENDLESS); }
