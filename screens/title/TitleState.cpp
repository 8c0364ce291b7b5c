/*
 * Runs the title screen: it sets up the town, buttons and sprites, draws them, and turns clicks
 * and dialog answers into actions. Init builds the scene, Frame feeds the same time step to the
 * timeline, the town and the demo driver, and Term takes it all down. Actions travel as window
 * commands: a button or a closed dialog brings one to OnCommand, which opens a dialog or posts the
 * next. The controls, the timeline and a few flags are file globals that outlive the state object,
 * so Init resets what must start fresh, while the music and email flags last from visit to visit.
 */
#include "screens/title/TitleState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/tutorial/Tutorial.h"
#include "platform/core/timeapi.h"
#include "platform/core/winapi.h"
#include "screens/ScreenUtil.h"
#include "screens/dialogs/GameMenu.h"
#include "screens/dialogs/OptionsDialog.h"
#include "screens/dialogs/UserDialogs.h"
#include "screens/tellfriend/TellFriend.h"
#include "screens/title/TitleDemo.h"
#include "screens/title/TitleLogics.h"
#include "screens/title/TitleTown.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilScreen.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/Logics.h"
#include "shell/saves/SaveGame.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
constexpr DWORD kSideButtonFlags = QORGUI_SPRITE_APPEAR | kButtonFlags;
// Shared by the logo, the trees and the plain picture in the corner, so this id cannot single out
// one of them. The logo is found by its serial instead.
constexpr int kDecorationId = 1701;
constexpr int kTitleAnswerYes = kCmdYes;
constexpr int kAnswerContinue = kCmdContinueGame;
constexpr int kAnswerNew = kCmdNewGame;
// The limit is tested before adding: with four users a fifth may be made, with five the "full"
// message appears.
constexpr int kMaxUsersForNew = 5;

CQorGuiMgr g_Controls;
CTitleTimeline g_Timeline;
// Set once the score name dialog has closed. It stops Frame until the next Init clears it.
bool g_bLeavingForScores = false;
// Stays true when the scores screen follows, so the music plays on and Init does not start it
// again on the way back.
bool g_bMusicPlaying = false;
// Lets the email question come up at most once per program run, however often the title is
// entered.
bool g_bEmailHandled = false;

CSpriteMgr* Sprites() {
  CZuvEngine& engine = GetZuvEngine();
  // Null while the engine is not valid, so callers test the result.
  return engine.IsValid() ? engine.GetSpriteMgr() : nullptr;
}

bool AddSpriteButton(int nId, int x, int y, int z, int nCommand, const char* sSet, DWORD dwFlags) {
  auto* button = new CQorGuiSpriteButton();
  // Add is tried only if the button could be set up. After both succeed the button is left to
  // g_Controls; after either fails it is deleted here.
  if (!button->InitSpriteByName(nId, x, y, z, nCommand, &GetZuvEngine(), sSet, dwFlags) ||
      !g_Controls.Add(button, true)) {
    delete button;
    return false;
  }
  return true;
}

CUser& User() { return GetUserList().GetCurrentUser(); }

bool ModeSaveExists(int nMode) { return GetSaveFile().SaveGameExists(GetUserList(), nMode); }

// Advances the game by one frame from inside a command handler, before a dialog opens or a saved
// game is loaded.
void OneFrame() { GetGameMgr().Frame(); }

constexpr char kExternalLogo2Set[] = "TITLE_HACK_EXTERNAL_TITLE_LOGO2_IMAGE";
bool g_bExternalLogo2 = false;

// Loose pictures beside the program replace the second logo and the title
// picture; without them the archive's are used.
void LoadExternalTitlePictures() {
  const BuildParams& build = GetGameMgr().GetBuildParams();
  const std::string& folder = GetGameMgr().GetProgramFolder();
  CImageMgr* images = GetGameImageMgr();
  // Cleared first, so a missing or unreadable file leaves DrawTitle with the archive's logo.
  g_bExternalLogo2 = false;
  if (!images) return;
  if (build.bDoTitleLogo2) {
    const std::string path = ExternalPicturePath(folder, build.sExternalTitleLogo2);
    g_bExternalLogo2 = !path.empty() && images->AddFrameFromFile(path.c_str(), kExternalLogo2Set, 1, true);
  }
  const std::string path = ExternalPicturePath(folder, build.sExternalTitleScreen);
  // An empty path gives no set and so no frame, and the one test below ends all these cases.
  CImageSet* set = path.empty() ? nullptr : images->FindSet("TITLE_SCREENS");
  CImageFrame* frame = set ? set->GetFrame(1) : nullptr;
  CImageFrame picture;
  if (!frame || !picture.LoadFromFile(path.c_str(), false)) return;
  // Copies only the area both pictures have, from the top left: an 800x600 file over a 1024x768
  // frame changes 800x600 pixels and leaves the rest as it was. The frame in the image manager
  // itself is changed, and the town is recreated if the copy worked.
  const RECT rc = {0, 0, std::min(frame->GetWidth(), picture.GetWidth()),
                   std::min(frame->GetHeight(), picture.GetHeight())};
  if (BlitFrameRect(frame, rc, &picture, rc)) GetTitleTown().Recreate();
  picture.Term();
}

void PlayTitleMusic() {
  PlayMusic(kMusicTrackTitle, 0);
  g_bMusicPlaying = true;
}

}  // namespace

int GetTitleWelcomeSize(size_t nNameLength) {
  // The longest names must be tested first, since 25 also passes the other tests. A name of 14
  // gets 1200, one of 15 gets 1100. The length is in bytes, not letters.
  if (nNameLength >= 25) return 950;
  if (nNameLength >= 21) return 1000;
  if (nNameLength >= 15) return 1100;
  return 1200;
}

std::string GetTitleWelcomeLine() {
  char welcome[64], line[192];
  GetLocalString("QXS_TITLE_WELCOME_USER", welcome, sizeof welcome, "Welcome");
  // A line over 191 bytes is cut short, not written past the buffer.
  std::snprintf(line, sizeof line, "%s %s", welcome, GetUserList().GetCurrentUser().m_sName.c_str());
  return line;
}

int FitTitleWelcomeSize(const char* sLine, size_t nNameLength) {
  int size = GetTitleWelcomeSize(nNameLength);
  CQorText* text = GetGameText();
  if (!text || !sLine) return size;
  // Measures the line at the size its name length suggests and goes down a step at a time until it
  // fits the width of the box. Height is not tested. At the minimum size the search ends even if
  // the line is still too wide.
  for (; size > kTitleWelcomeMinSize; size -= kTitleWelcomeSizeStep) {
    // DrawText writes the measured extent into these four, so each round must start again from the
    // box. If measuring fails, the current size is kept.
    int l = kTitleWelcomeBox.left, t = kTitleWelcomeBox.top, r = kTitleWelcomeBox.right, b = kTitleWelcomeBox.bottom;
    if (!text->DrawText(nullptr, nullptr, nullptr, sLine, &l, &t, &r, &b, "PRIMARY", size, size, 0, 255, 1, 1, 0, 128,
                        0, kTitleWelcomeFlags | QORTEXT_MEASURE, 0))
      break;
    if (l >= kTitleWelcomeBox.left && r <= kTitleWelcomeBox.right) break;
  }
  return size;
}

int GetTitleCasualCommand(int nHighestOpenLevel) {
  // Highest open level 3 still gives the locked button, 4 the playable one.
  return nHighestOpenLevel >= 4 ? kCmdTitlePlayCasual : kCmdTitlePlayCasualLocked;
}

CTitleTimeline::Events CTitleTimeline::Advance(int nDeltaMs) {
  // A negative step counts as zero. Each event is reported in one call only, until Reset; a single
  // long step can bring both at once.
  m_nElapsed += static_cast<DWORD>(nDeltaMs > 0 ? nDeltaMs : 0);
  Events e;
  if (!m_bBlinkStarted && m_nElapsed > static_cast<DWORD>(kTitleBlinkAtMs)) {
    m_bBlinkStarted = true;
    e.bBlink = true;
  }
  if (!m_bArrowShown && m_nElapsed > static_cast<DWORD>(kTitleArrowAtMs)) {
    m_bArrowShown = true;
    e.bArrow = true;
  }
  return e;
}

bool CTitleTimeline::IsBadClick(int y) const {
  // Covers the town above the button row, from y 1 to 659. Early clicks are let off until the time
  // limit has passed.
  return y >= 1 && y <= 659 && m_nElapsed > static_cast<DWORD>(kTitleBadClickAfterMs);
}

CQorGuiMgr& CTitleState::GetControls() { return g_Controls; }
const CQorGuiMgr* CTitleState::GetControlList() const { return &g_Controls; }
CTitleTimeline& CTitleState::GetTimeline() { return g_Timeline; }

void CTitleState::MakeButtons() {
  // Starts from an empty list, so it can be called again, as Frame does when it finds no controls.
  g_Controls.RemoveAll();
  g_Controls.Init(GetGameMainWindow(), nullptr);
  AddSpriteButton(kCmdTitlePlayCareer, 287, 721, 10, kCmdTitlePlayCareer, "TITLE_BUTTONS_PLAYCAREER", kButtonFlags);
  // The casual button's command is also its id, which lets UpdateCasualButton see which of the two
  // kinds is up. The buttons with id 0 are not looked up later.
  const int casual = GetTitleCasualCommand(User().GetHighestOpenLevel());
  AddSpriteButton(casual, 730, 721, 10, casual,
                  casual == kCmdTitlePlayCasual ? "TITLE_BUTTONS_PLAYENDLESS" : "TITLE_BUTTONS_PLAYENDLESS_LOCKED",
                  kButtonFlags);
  AddSpriteButton(0, 440, 742, 10, kCmdShowOptions, "TITLE_BUTTONS_OPTIONS", kButtonFlags);
  AddSpriteButton(0, 576, 742, 10, kCmdExit, "TITLE_BUTTONS_EXIT", kButtonFlags);
  AddSpriteButton(0, 512, 710, 10, kCmdChangeProfile, "TITLE_BUTTONS_CHANGEPROFILE", kButtonFlags);
  const BuildParams& build = GetGameMgr().GetBuildParams();
  // Unless both flags are set, the same picture is put there as a plain sprite that cannot be
  // clicked.
  if (build.bMoreGamesButton && build.bQuorvaneButton)
    AddSpriteButton(0, 923, 713, 10, kCmdMoreGames, "TITLE_BUTTONS_QUORVANE", kButtonFlags);
  else
    MakeScreenSprite(kDecorationId, 923, 713, 10, "DoNothing", "TITLE_BUTTONS_QUORVANE", 1);
}

void CTitleState::MakeSideButtons() {
  const BuildParams& build = GetGameMgr().GetBuildParams();
  // Runs from Init and again when the house has landed; removing each button by id before adding
  // it keeps that from making doubles.
  const int n = (build.bMoreGamesButton ? 1 : 0) + (build.bTellFriendButton ? 1 : 0);
  if (n == 0) return;
  const int x = build.nMoreGamesButtonX != 0 ? build.nMoreGamesButtonX : 945;
  // A pair stands at 580 and 615, a single button at 615, so the lowest one is at the same height
  // either way. A y from the build settings counts only if the more-games button is shown.
  int y = n == 2 ? 580 : 615;
  if (build.bMoreGamesButton && build.nMoreGamesButtonY != 0) y = build.nMoreGamesButtonY;
  int nDelay = 1250;
  auto side = [&](int nCommand, const char* sSet) {
    g_Controls.RemoveById(nCommand);
    if (AddSpriteButton(nCommand, x, y, 9999, nCommand, sSet, kSideButtonFlags))
      if (auto* b = dynamic_cast<CQorGuiSpriteButton*>(g_Controls.Find(nCommand)))
        if (CSprite* s = b->GetSprite()) {
          // Starts hidden with its timer running: the first button is due after 1250 ms, the
          // second after 1500 ms.
          s->SetHidden(true);
          s->m_Logic.m_nTimer = static_cast<uint32_t>(nDelay);
        }
    y += 35;
    nDelay += 250;
  };
  if (build.bMoreGamesButton) side(kCmdMoreGames, "TITLE_BUTTONS_TITLEMOREGAMES");
  if (build.bTellFriendButton) side(kCmdTellFriend, "TITLE_BUTTONS_TITLETELLFRIEND");
}

void CTitleState::UpdateCasualButton() {
  const int want = GetTitleCasualCommand(User().GetHighestOpenLevel());
  // If the right kind is already up, nothing is drawn again. Otherwise both ids are removed, which
  // covers whichever was there.
  if (g_Controls.Find(want)) return;
  g_Controls.RemoveById(kCmdTitlePlayCasual);
  g_Controls.RemoveById(kCmdTitlePlayCasualLocked);
  AddSpriteButton(want, 730, 721, 10, want,
                  want == kCmdTitlePlayCasual ? "TITLE_BUTTONS_PLAYENDLESS" : "TITLE_BUTTONS_PLAYENDLESS_LOCKED",
                  kButtonFlags);
  Redraw(false);
}

void CTitleState::ShowHintArrow() {
  // Both the timeline and a bad click ask for the arrow; this keeps it to one.
  if (SpriteIdExists(kTitleArrowSpriteId)) return;
  if (CSprite* s =
          MakeScreenSprite(kTitleArrowSpriteId, 197, 662, 2210, "TipArrowLogic", "GAME_POPUPS_ARROWS_DIR3", 1)) {
    s->SetHidden(true);
    s->m_Logic.m_anVars[kArrowVarDir] = 3;
    // Sticky: the title has no mayor whose line would keep a plain arrow up,
    // so the hint stays until the player clicks.
    s->m_Logic.m_anVars[kArrowVarSticky] = 1;
  }
}

void CTitleState::DrawTitle(bool bFlip) {
  CZuvEngine& engine = GetZuvEngine();
  CDisplay* display = engine.IsValid() ? engine.GetDisplay() : nullptr;
  if (!display) return;
  // Drawn from back to front: the town covers the whole picture, so logo, buttons and texts must
  // follow it.
  GetTitleTown().Show(true);
  const BuildParams& build = GetGameMgr().GetBuildParams();
  if (build.bDoTitleLogo2)
    DrawPictureCentred(g_bExternalLogo2 ? kExternalLogo2Set : "TITLE_LOGO2", 1, build.nTitleLogo2X, build.nTitleLogo2Y);
  g_Controls.Draw(true);
  if (!build.bDisableTitleScreenVersionDisplay) {
    const RECT rc = {18, 742, 214, 768};
    DrawTextToScreenBuffers(GetGameMgr().GetVersionString(), rc, "PRIMARY", 800, 800, RGB(255, 255, 255), 255, 1, 1,
                            RGB(34, 34, 34), 180, 0, build.bDoTitleLogo2 ? 1026 : 1030, 0);
  }
  const std::string line = GetTitleWelcomeLine();
  // The starting size goes by the name alone, but the whole line, greeting included, is what must
  // fit.
  const int size = FitTitleWelcomeSize(line.c_str(), User().m_sName.size());
  DrawTextToScreenBuffers(line.c_str(), kTitleWelcomeBox, "PRIMARY", size, size, RGB(255, 255, 255), 255, 1, 1,
                          RGB(0, 0, 0), 128, 0, kTitleWelcomeFlags, 0);
  g_Controls.Draw(false);
  if (bFlip) DrawSpritesAndFlip(false);
}

bool CTitleState::Init(int nType, int a, int b, int c) {
  // What the screen before left behind goes before this screen draws.
  if (CSpriteMgr* sprites = Sprites()) sprites->Clear();
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The result is kept for the end: the screen is set up in full even if the base class reports
  // failure.
  const bool ok = CGameState::Init(nType, a, b, c);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  g_Timeline.Reset();
  g_bLeavingForScores = false;
  GetTitleLogicFlags() = TitleLogicFlags();
  GetModeValues().nSelectedLevel = 1;
  GetModeValues().bSelectLevel = false;
  // A career left at the globe is not carried on by the next game from here.
  GetPlayGame().bKeepGame = false;
  GetTitleTown().Load();
  MakeButtons();
  m_nLogoSerial = 0;
  if (CSprite* logo = MakeScreenSprite(kDecorationId, 512, -110, 99999, "TitleLogoLogic", nullptr, 0)) {
    logo->m_Logic.m_nTimer = kTitleLogoDelayMs;
    // OnSuspend uses the serial to put the logo in place under a dialog. Zero means that no logo
    // was made.
    m_nLogoSerial = logo->m_nSerial;
  }
  static constexpr POINT kTrees[9] = {{440, 530}, {55, 382},  {104, 572}, {927, 421}, {916, 644},
                                      {677, 441}, {667, 629}, {271, 407}, {313, 600}};
  for (int i = 0; i < 9; ++i)
    MakeScreenSprite(kDecorationId, kTrees[i].x, kTrees[i].y, 2, "DoNothing", "TITLE_TREES", i + 1);
  static const char* const kAmbients[3] = {"BIRDSINPARK", "BURBBIRDS", "COUNTRYBIRDS"};
  const int ambient = GetTitleDemo().NextAmbient();
  // A number outside 1..3 falls back to the first sound; 3 gives index 2, "COUNTRYBIRDS".
  const char* sAmbient = kAmbients[(ambient >= 1 && ambient <= 3 ? ambient : 1) - 1];
  char path[64];
  std::snprintf(path, sizeof path, "AMBIENTS_%s", sAmbient);
  GetAmbientPlayer().SetVolume(GetGameMgr().GetMusicVolume());
  GetAmbientPlayer().Play(path, sAmbient, 1000);
  // Must come before DrawTitle, or the first picture would still show the archive's images.
  LoadExternalTitlePictures();
  // Opens the way for Redraw, which refuses until the town, buttons and pictures are ready. The
  // first drawing is not flipped, because RevealNextScreen brings it up.
  m_bDrawing = true;
  DrawTitle(false);
  RevealNextScreen(750);
  ShowCursor(TRUE);
  if (!g_bMusicPlaying) {
    StopMusic(750);
    PlayTitleMusic();
  }
  MakeSideButtons();
  const BuildParams& build = GetGameMgr().GetBuildParams();
  GameOptions& options = GetGameMgr().GetOptions();
  if (build.bDoEmailCapture && !g_bEmailHandled) {
    // Set even if the question is then not asked. The command is posted, so the dialog opens after
    // Init has returned and not in the middle of it.
    g_bEmailHandled = true;
    if (!options.bEmailPosted && options.sEmail.empty() && !options.bDidEmailDlg) {
      Sleep(333);
      PostGameCommand(kCmdOpenEmailCapture);
      options.bDidEmailDlg = true;
    }
  }
  return ok;
}

bool CTitleState::Frame() {
  // The scores screen is already on its way, so nothing moves or is drawn in between.
  if (g_bLeavingForScores) return true;
  const int delta = static_cast<int>(GetFrameDelta());
  const CTitleTimeline::Events e = g_Timeline.Advance(delta);
  GetTitleTown().Tick(delta);
  GetTitleDemo().Step(GetTitleTown(), delta);
  GetAmbientPlayer().Update();
  if (g_Controls.GetCount() == 0) MakeButtons();
  if (e.bBlink)
    if (CQorGuiControl* career = g_Controls.Find(kCmdTitlePlayCareer)) career->StartBlink(kTitleBlinkForMs, 250);
  if (e.bArrow) ShowHintArrow();
  g_Controls.Update();
  g_Controls.Draw(false);
  return CGameState::Frame();
}

bool CTitleState::OnMouseMove(WPARAM nKeys, int x, int y) {
  return g_Controls.OnMouseMove(static_cast<DWORD>(nKeys), x, y);
}

bool CTitleState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  // Buttons get the click first. One that hits nothing in the town area plays the sound and brings
  // the hint arrow early; elsewhere it is reported as not handled.
  if (g_Controls.OnLButtonDown(static_cast<DWORD>(nKeys), x, y)) return true;
  if (!g_Timeline.IsBadClick(y)) return false;
  PlayNamedSound("GAME_BADCLICK");
  ShowHintArrow();
  return true;
}

bool CTitleState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  return g_Controls.OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
}

bool CTitleState::OnCommand(int, int nId, LPARAM lParam) {
  switch (nId) {
    case kCmdTitlePlayCareer:
      OneFrame();
      SetGameMode(0);
      // A player still at level 1 with no career save has nothing to choose and goes straight to
      // the globe. Everyone else gets the mode dialog.
      if (User().GetHighestOpenLevel() > 1 || ModeSaveExists(0))
        ShowModeDialog(true);
      else
        PostGameCommand(kCmdChangeState, STATE_GLOBE);
      return true;
    case kCmdTitlePlayCasual:
      OneFrame();
      SetGameMode(1);
      ShowModeDialog(true);
      return true;
    case kCmdTitlePlayCasualLocked:
      ShowOkMessageTitled("QXS_ENDLESS_LOCKED_TITLE", "QXS_ENDLESS_LOCKED_BODY", true, kReplyNone);
      return true;
    case kCmdShowOptions:
      OneFrame();
      ShowOptionsDialog(true);
      return true;
    case kCmdMessageBoxClosed: {
      // lParam tells which question was asked, nClickedCommand how it was answered.
      const int answer = MessageBoxParams.nClickedCommand;
      switch (lParam) {
        case kCmdReplyNewGame: SendMessage(GetGameMainWindow(), WM_COMMAND, kCmdStartGame, 0); return true;
        case kCmdReplyDeleteUser: {
          if (answer == kTitleAnswerYes) {
            CUserList& users = GetUserList();
            // A copy, so that DeleteByGuid does not work from a string inside the very record it
            // removes. EnsureCurrentUser then sees to it that there is a current user before the
            // list opens again.
            const std::string guid = users.GetCurrentUser().m_sGuid;
            users.DeleteByGuid(guid.c_str());
            users.GetCurrentUser().Term();
            users.EnsureCurrentUser();
          }
          PostGameCommand(kCmdChangeProfile);
          return true;
        }
        case kCmdReplyUserMessage: PostGameCommand(kCmdChangeProfile); return true;
        case kCmdReplyContinueOrNew:
          // Any other answer, such as closing the box, starts nothing and leaves the title as it
          // is.
          if (answer == kAnswerContinue) PostGameCommand(kCmdModeContinueSaved);
          if (answer == kAnswerNew) PostGameCommand(kCmdNewGameAfterAnswer);
          return true;
        case kCmdReplySaveWarning:
          // Every answer but yes starts afresh without the save: mode 1 goes to the endless
          // screen, the rest to the globe.
          if (answer == kTitleAnswerYes)
            PostGameCommand(kCmdModeContinueSaved);
          else
            PostGameCommand(kCmdChangeState, GetGameMode() == 1 ? STATE_ENDLESS : STATE_GLOBE);
          return true;
        default: return false;
      }
    }
    case kCmdModeContinueSaved:
      OneFrame();
      // The save is looked for again here, because this command also arrives straight from an
      // answer; if there is none, only the sound plays.
      if (ModeSaveExists(GetGameMode()))
        SendMessage(GetGameMainWindow(), WM_COMMAND, kCmdContinueSaved, GetGameMode());
      else
        PlayNamedSound("GAME_BADCLICK");
      return true;
    case kCmdUserNameClosed:
      // Cancelling the name returns to the list. Otherwise the current user may have changed, and
      // with it whether casual play is open.
      if (lParam == kCmdCancel)
        ShowUserListDialog(true);
      else
        UpdateCasualButton();
      return true;
    case kCmdUserListClosed:
      if (lParam == kCmdUserNew) {
        if (GetUserList().GetCount() < kMaxUsersForNew)
          ShowUserNameDialog(true);
        else
          ShowOkMessage("QXS_USER_MGR_FULL", true, kCmdReplyUserMessage);
      } else if (lParam == kCmdUserDelete) {
        // The last user cannot be deleted. Both refusals reply with kCmdReplyUserMessage, which
        // leads back to the user list.
        if (GetUserList().GetCount() == 1) {
          ShowOkMessage("QXS_USER_MGR_ONE", true, kCmdReplyUserMessage);
        } else {
          char title[128], body[512];
          GetLocalString("QXS_TITLE_DELETE_USER", title, sizeof title, "");
          FormatLocalString(body, "QXS_BODY_DELETE_USER", User().m_sName.c_str());
          ShowYesNoMessageText(title, body, true, kCmdReplyDeleteUser);
        }
      } else {
        UpdateCasualButton();
      }
      return true;
    case kCmdChangeProfile:
      OneFrame();
      GetUserList().EnsureCurrentUser();
      ShowUserListDialog(true);
      return true;
    case kCmdModeSaveWarning:
      // Marked as given before the question is shown, so it counts whatever the answer is.
      User().m_bDidSaveGameWarning = true;
      ShowYesNoMessage("QXS_SAVE_GAME_WARNING_TITLE", "QXS_SAVE_GAME_WARNING_BODY", true, kCmdReplySaveWarning);
      return true;
    case kCmdTellFriend: ShowTellFriendDialog(true); return true;
    case kCmdTellFriendClosed: {
      const TellFriendValues& v = GetTellFriendValues();
      // Bad entries win over the wish to send. A dialog closed with neither set does nothing.
      if (v.bBad)
        PostGameCommand(kCmdTellFriendBad);
      else if (v.bSend)
        PostGameCommand(kCmdTellFriendWorking);
      return true;
    }
    case kCmdTellFriendSent: return true;
    case kCmdTellFriendBad:
      ShowOkMessageTitled("QXS_TELL_FRIEND_TITLE_ERROR", "QXS_TELL_FRIEND_BAD_VALS", true, kReplyNone);
      return true;
    case kCmdTellFriendFailed:
      ShowOkMessageTitled("QXS_TELL_FRIEND_TITLE_ERROR", "QXS_TELL_FRIEND_COMM_ERROR", true, kReplyNone);
      return true;
    case kCmdTitleHouseLandedCommand:
      // Posted by TitleHouseLogic 750 ms after the house has come to rest.
      PlayTitleMusic();
      MakeSideButtons();
      return true;
    case kCmdPrevCityLevel: PostGameCommand(kCmdShowScoreName); return true;
    default: return false;
  }
}

// The lookup may find no logo; RestTitleLogo takes null and does nothing.
bool CTitleState::OnSuspend(int nCoveringType) {
  // The screen does not run under a dialog: a logo still on its way shows in
  // its place there.
  if (CSpriteMgr* sprites = Sprites(); sprites && m_nLogoSerial)
    RestTitleLogo(sprites->FindSpriteBySerial(m_nLogoSerial));
  return CGameState::OnSuspend(nCoveringType);
}

bool CTitleState::OnResume(int nClosedType) {
  // The mouse moved over the dialog, not over this screen's buttons: their
  // hover follows where it is now.
  const POINT pt = GetGameMgr().GetCursorPosition();
  g_Controls.OnMouseMove(0, pt.x, pt.y);
  if (nClosedType == STATE_SCORENAME) {
    // Set before the command is posted, so no title frame runs while it waits in the queue. The
    // redraw below is skipped as well.
    g_bLeavingForScores = true;
    PostGameCommand(kCmdShowScores);
    return true;
  }
  if (nClosedType == STATE_WORKINGTELLAFRIEND) {
    PostGameCommand(kCmdRedraw);
    const TellFriendValues& v = GetTellFriendValues();
    // A count above zero means the mail went out. Zero is reported as a failure only if the player
    // did not cancel.
    if (v.nNumber > 0)
      PostGameCommand(kCmdTellFriendSent);
    else if (!v.bCancelled)
      PostGameCommand(kCmdTellFriendFailed);
    return true;
  }
  if (!MessageBoxParams.bSnapshotTaken) Redraw(false);
  return true;
}

bool CTitleState::OnLeave(int nNextType) {
  // On the way to the scores the music is left playing and its flag stays true. Elsewhere it fades
  // over 3000 ms, and the flag is cleared so the next Init starts it again.
  if (nNextType != STATE_SCORES && GetZuvEngine().IsValid()) {
    CSoundMgr* sounds = GetGameSoundMgr();
    if (sounds && sounds->FindSound("MUSIC_TITLE")) {
      StopMusic(3000);
      g_bMusicPlaying = false;
    }
  }
  return CGameState::OnLeave(nNextType);
}

bool CTitleState::OnScreenChange() {
  CGameState::OnScreenChange();
  // The town's picture must be made again before Redraw, which puts it on the screen.
  GetTitleTown().Recreate();
  return Redraw(false);
}

bool CTitleState::OnRestore() {
  CGameState::OnRestore();
  GetTitleTown().Recreate();
  return Redraw(false);
}

bool CTitleState::Redraw(bool) {
  // False before Init has reached its first drawing and again from the start of Term.
  if (!m_bDrawing) return false;
  DrawTitle();
  return true;
}

void CTitleState::Term() {
  // Goes first, so a redraw asked for during the teardown cannot draw a town that is being reset.
  m_bDrawing = false;
  GetAmbientPlayer().Stop(0);
  GetTitleTown().Reset();
  // The buttons own sprites that show this screen's pictures: they go first.
  g_Controls.RemoveAll();
  if (CSpriteMgr* sprites = Sprites()) sprites->Clear();
  CGameState::Term();
  Reset();
}

void CTitleState::Reset() { CGameState::Reset(); }

void InstallTitle() {
  RegisterState<CTitleState>(STATE_TITLE);
  // Hands over the function without calling it; the logics are registered when it is run with a
  // logic manager.
  AddLogicSet(AddTitleLogics);
}
