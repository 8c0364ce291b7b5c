// The play screen's commands, keys and mouse.
#include <algorithm>
#include <cstdio>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/mail/MailState.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/play/PlaySave.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/signs/PopupTipSign.h"
#include "gameplay/signs/SignMgr.h"
#include "gameplay/tutorial/Tutorial.h"
#include "platform/core/winapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/dialogs/MessageBoxState.h"
#include "shell/dialogs/MessageBoxes.h"
#include "shell/gamemgr/CheatCodes.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gamemgr/GameParts.h"
#include "shell/gamemgr/ShellDialogs.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/log/LogSystem.h"
#include "shell/saves/SaveGame.h"
#include "shell/settings/Options.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/DDrawMgr/Blitter.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

// Upper limit for the career total, applied by AddEarnings each time money is credited.
constexpr int64_t kEarningsCap = 999999999999ll;

// Queues the command, so it runs after the current handler has returned. Code that sets state
// before calling this can rely on the command seeing it. With no main window the command is
// dropped.
void Post(int32_t nId, int32_t nArg) {
  if (HWND w = GetGameMainWindow()) PostMessage(w, WM_COMMAND, MAKEWPARAM(nId, 0), nArg);
}
int32_t Now() { return static_cast<int32_t>(GetGameTime()); }
bool IsCareer() { return GetGameMode() == 0; }
CUser& User() { return GetUserList().GetCurrentUser(); }
// The high bit of the key state means the key is down right now; the other bits are masked off.
bool Shift() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// A line can be marked as showing while its start time is still ahead. Such a line doesn't count
// yet, so a key press or click can't skip it before it begins.
bool LineStarted(const CPerson& p) { return p.m_bShowing && Now() >= p.m_nLineStart; }

// Gives null when the engine is not valid or has no sprite manager, so callers need only one test.
CSprite* FindSprite(int32_t nId) {
  CZuvEngine& e = GetZuvEngine();
  CSpriteMgr* m = e.IsValid() ? e.GetSpriteMgr() : nullptr;
  return m ? m->FindSprite(nId) : nullptr;
}

int ClickedCommand() { return GetShellDialogs().GetClickedCommand(); }

}  // namespace

void CPlayState::AddMoney(int32_t n) { GetPlayerResources().AddMoney(n); }
void CPlayState::AddMaterials(int32_t n) { GetPlayerResources().AddMaterials(n); }
void CPlayState::AddWorkers(int32_t n) { GetPlayerResources().AddWorkers(n); }
// A negative amount counts as 0, so a loss never lowers the career total. With 999999999000
// already earned, adding 5000 stops at 999999999999.
void CPlayState::AddEarnings(int64_t n) {
  int64_t& e = User().m_nCareerEarnings;
  e = std::min(kEarningsCap, e + std::max<int64_t>(0, n));
}

// Offers each command to the bar, then to the signs, and only then to the switch, so an id taken
// earlier never reaches a case below. True means the command was used up, including when its
// conditions made it do nothing; false means no handler here knew it.
bool CPlayState::OnCommand(int nNotifyCode, int nId, LPARAM lParam) {
  (void)nNotifyCode;
  PlayGame& g = GetPlayGame();
  // An id in the bar's range that the bar declines still goes on to the signs and the switch.
  if (nId >= 3000 && nId <= 3999 && GetBar().HandleCommand(nId)) return true;
  if (GetSignMgr().OnButton(nId)) return true;
  const int32_t nArg = static_cast<int32_t>(lParam);
  CLevelMgr& lm = GetLevelMgr();
  switch (nId) {
    case kCmdAdjustAdd: g.nAdjust += nArg; return true;
    case kCmdQuitLevel: GetPlayDialogs().ShowQuitDialog(true); return true;
    case kCmdPlayMenu:
      FrameOnce();
      GetGameStateMgr().PushState(STATE_MENU, 0, 0, 0);
      return true;
    case kCmdCtrlE:
    case kCmdNop:
    case kCmdHowToPlayClosed: return true;
    case kCmdSetPlaySub:
    case kCmdStartLevel: SetSub(nArg); return true;
    case kCmdDebugSwitch:
      SetDebugSwitch(!GetDebugSwitch());
      PlaySoundCheat();
      return true;
    case kCmdMessageBoxClosed: return OnMessageBoxAnswer(nArg);
    case kCmdMenuAnswer: return OnMenuAnswer(nArg);
    case kCmdHelp:
      if (!IsRunning()) return true;
      FrameOnce();
      GetPlayDialogs().FlagHowToPlayFromPlay();
      GetPlayDialogs().ShowGameplayDialog(true);
      return true;
    case kCmdDebugToggleB:
      g.bDebugToggleB = !g.bDebugToggleB;
      PlaySoundCheat();
      return true;
    case kCmdSaveAndQuit:
      FrameOnce();
      // The title screen is entered only after a successful save. On failure the player stays in
      // the level and gets a message, so the running game isn't lost.
      if (GetSaveFile().SaveGame(GetZuvEngine().IsValid(), GetUserList())) {
        GetGameStateMgr().SetState(STATE_TITLE, 0, 0, 0);
      } else {
        NoteWriteFailureTold();
        DebugPrintf("WARNING - Telling the player: ERROR_SAVEGAME\n");
        ShowOkMessage("ERROR_SAVEGAME", false, kCmdReplyNone);
      }
      return true;
    case kCmdSetPlaySubLater:
      // While one delayed change is waiting, further requests are ignored, so a second click can't
      // replace the target or restart the 500 ms.
      if (!GetDelayedSub()) SetSubDelayed(nArg, 500);
      return true;
    case kCmdMinimise:
      if (HWND w = GetGameMainWindow()) PostMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return true;
    // Closing the window takes the same route as the menu's quit button, so the player gets the
    // same confirmation.
    case kCmdClose: return OnMenuAnswer(kCmdMenuQuit);
    case kCmdLevelPassedNext:
      // The level number goes up first, so the status raised next is that of the newly reached
      // level, not the one just finished.
      g.nLevel += 1;
      User().RaiseLevelStatus(g.nLevel, 1);
      SetSub(PLAYSUB_LEVELDONE);
      return true;
    case kCmdCasualPassed: SetSub(PLAYSUB_LEVELDONE); return true;
    case kCmdDebugToggleC:
      g.bDebugToggleC = !g.bDebugToggleC;
      PlaySoundCheat();
      return true;
    case kCmdFrameRate:
      g.bFrameRate = !g.bFrameRate;
      if (g.bFrameRate) PlaySoundCheat();
      return true;
    case kCmdWinLevel:
      if (GetSub() == PLAYSUB_RUN) {
        PlaySoundCheat();
        SetSub(PLAYSUB_LEVELPASSED);
      }
      return true;
    case kCmdLoseLevel:
      PlaySoundCheat();
      SetSub(PLAYSUB_LEVELFAILED);
      return true;
    // The result is held at 0: with 3 stored, an argument of 5 leaves 0, not -2.
    case kCmdAdjustSub: g.nAdjust = std::max(0, g.nAdjust - nArg); return true;
    case kCmdAmbientPause: GetAmbientPlayer().TogglePause(250); return true;
    // Does the same bookkeeping as kCmdLevelPassedNext, but posts the sub-state change so that it
    // happens after this handler has returned.
    case kCmdLevelEndSignDone:
      g.nLevel += 1;
      User().RaiseLevelStatus(g.nLevel, 1);
      Post(kCmdSetPlaySub, PLAYSUB_LEVELDONE);
      return true;
    case kCmdPopupTipSignOk: ClosePopupTipSign(); return true;
    case kCmdPopupTipSignDisable:
      ClosePopupTipSign();
      User().m_bDisableTips = true;
      return true;
    case kCmdMusicMuteOn:
    // Both ids share this line; the flag is true only for the On id.
    case kCmdMusicMuteOff: User().m_bMusicMute = nId == kCmdMusicMuteOn; return true;
    case kCmdBarOpenPage: GetBar().OpenMenu(nArg, false); return true;
    case kCmdBarCycleMode: GetBar().CycleMode(); return true;
    case kCmdSkipTutorialNow:
      FrameOnce();
      GetTutorial().Skip();
      return true;
    case kCmdDemolishCheat:
      if (GetSub() == PLAYSUB_RUN)
        if (CEngineLinks* e = GetGameEngine())
          if (CSpriteMgr* m = e->GetSpriteMgr())
            m->CreateSpriteByLogicName(playid::kDemolishCheat, 0, 0, 0, "DemolishCheatLogic", 0);
      return true;
    case kCmdShowCityGift: {
      const int city = lm.GetInfo().city;
      // A city inside the user's gift table is recorded only the first time, and nGiftCity is set
      // along with the mark. A later showing leaves nGiftCity as it was. A city outside the table
      // has no mark to keep and is simply stored. The sign appears in each case.
      if (city >= 0 && city < CUser::kNumCityGifts) {
        if (!User().m_bCityGift[city]) {
          User().m_bCityGift[city] = true;
          g.nGiftCity = city;
        }
      } else {
        g.nGiftCity = city;
      }
      GetSignMgr().Show(SIGN_GIFT, 0);
      return true;
    }
    case kCmdGiftTaken:
      g.bKeepGame = true;
      // The level is raised before the checkpoint, so the checkpoint is taken with the next
      // level's number already in place.
      g.nLevel += 1;
      CheckpointNow();
      Post(kCmdSetPlaySub, PLAYSUB_LEVELDONE);
      return true;
    case kCmdNextCityLevel:
    case kCmdPrevCityLevel: {
      const int n = nId == kCmdNextCityLevel ? lm.GetNextCityLevel() : lm.GetPrevCityLevel();
      // -1 means there is no such level in the city; the command is then used up without a reset.
      if (n != -1) {
        g.nLevel = n;
        Post(kCmdSetPlaySub, PLAYSUB_RESET);
      }
      return true;
    }
    case kCmdBackToGlobe:
      g.bKeepGame = true;
      g.nLevel += 1;
      CheckpointNow();
      User().RaiseLevelStatus(g.nLevel, 1);
      Post(kCmdChangeState, STATE_GLOBE);
      return true;
    case kCmdMoneyCheat:
      PlaySoundCheat();
      AddMoney(100000);
      return true;
    case kCmdSuppliesCheat:
      PlaySoundCheat();
      AddMaterials(2000);
      AddWorkers(7);
      return true;
    case kCmdOpenPlotMail:
      // With no plot selected there is no house to open the letter from, so the command has no
      // effect.
      if (CMapPlot* plot = GetMapMgr().GetSelectedPlot()) {
        // The letter's house page is the one the frozen bar shows under it.
        GetMapMgr().OpenPlotMenu(plot, false);
        FrameOnce();
        // The letter zooms in from the clicked house.
        ShowMailDialog(plot->m_nX, plot->m_nY);
      }
      return true;
    case kCmdMailPay:
      // An argument of 0 or less credits nothing, though the sound and the redraw still follow.
      if (nArg > 0) {
        AddMoney(nArg);
        // Paid money also counts as career earnings, but only in career mode from level 4 on. The
        // developer's S key applies the same rule.
        if (IsCareer() && lm.GetLevel() >= 4) AddEarnings(nArg);
        GetBar().FlashPurchaseTab(1);
      }
      PlaySoundMoneyAdd();
      GetBar().Redraw();
      return true;
    case kCmdSkipTutorial:
      FrameOnce();
      ShowYesNoMessage("QXS_SKIP_ENTIRE_TUTORIAL_TITLE", "QXS_SKIP_ENTIRE_TUTORIAL_BODY", true, kCmdReplySkipTutorial);
      return true;
    case kCmdDevPlotAction: return OnDevPlotAction(nArg);
    default:
      if (nId >= kCmdBlitLevel0 && nId <= kCmdBlitLevel4) {
        // Maps the five ids, in order, to blit modes. The first gives -1 and the fourth gives 3,
        // since 2 is left out. The table must have an entry for each id in the range tested above,
        // or the index runs past its end.
        static const int kModes[] = {-1, 0, 1, 3, 4};
        SetBlitMode(kModes[nId - kCmdBlitLevel0]);
        PlaySoundCheat();
        return true;
      }
      return false;
  }
}

// The argument names the question that was asked; the button pressed is read from the shell
// dialogs. Both are needed, because the same reply code arrives for yes and for no.
bool CPlayState::OnMessageBoxAnswer(int32_t nReply) {
  const bool bYes = ClickedCommand() == kCmdYes;
  switch (nReply) {
    case kCmdReplyEndLevel:
      if (bYes && IsRunning()) {
        // The level fails after 500 ms while map clicks stay blocked for 750 ms, so the block
        // outlasts the change by 250 ms and a stray click can't reach the map in between.
        SetSubDelayed(PLAYSUB_LEVELFAILED, 500);
        IgnoreMapClicksFor(750);
      }
      return true;
    case kCmdReplyThenNop:
      if (HWND w = GetGameMainWindow()) SendMessage(w, WM_COMMAND, MAKEWPARAM(kCmdNop, 0), 0);
      return true;
    case kCmdReplySaveQuit:
      // This question needs a yes. The case it falls into saves and quits whatever button was
      // pressed.
      if (!bYes) return true;
      [[fallthrough]];
    case kCmdReplySaveQuitToo:
      // SendMessage runs the save before returning, unlike Post, which would leave it in the
      // queue.
      if (HWND w = GetGameMainWindow()) SendMessage(w, WM_COMMAND, MAKEWPARAM(kCmdSaveAndQuit, 0), 0);
      return true;
    case kCmdReplyToMenuScreen: PostCommandDelayed(kCmdToTitle, 200); return true;
    case kCmdReplySkipTutorial:
      if (bYes) {
        User().SkipTutorialLevels();
        // Set before the reset is posted, so level 4 is already in place when the reset runs.
        GetPlayGame().nLevel = 4;
        GetGuiList().RemoveById(playid::kButtonSkipTutorial);
        Post(kCmdSetPlaySub, PLAYSUB_RESET);
      }
      return false;
    default: return false;
  }
}

// Carries out a menu button. Ending the level or quitting only opens a yes/no box here; for
// ending, the work is done in OnMessageBoxAnswer when kCmdReplyEndLevel comes back with a yes.
// Unknown buttons are used up silently.
bool CPlayState::OnMenuAnswer(int32_t nButton) {
  switch (nButton) {
    case kCmdMenuEndLevel:
      ShowMessageBox(kCmdReplyEndLevel, "GAME_MESSAGEBOXHEADERS_ENDCONFIRMATION", "MSG_ENDCONFIRMATION", kCmdYes,
                     kCmdNo, 0, 0, true, 16, true);
      return true;
    case kCmdMenuQuit:
      ShowMessageBox(kCmdQuitConfirmReply, "GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", "MSG_QUITCONFIRMATION_PLAY",
                     kCmdYes, kCmdNo, 0, 0, true, 16, true);
      return true;
    case kCmdMenuHelp:
      // Goes through the help command, so the check that the level is running applies here as
      // well.
      if (HWND w = GetGameMainWindow()) SendMessage(w, WM_COMMAND, MAKEWPARAM(kCmdHelp, 0), 0);
      return true;
    case kCmdMenuOptions: GetGameParts().ShowOptionsDialog(true); return true;
    case kCmdMenuQuitSave: GetPlayDialogs().ShowQuitDialog(true); return true;
    case kCmdMenuTipsOn:
      // Undoes the tip sign's disable button, and clears the stored tips as well as the flag.
      User().ClearTips();
      User().m_bDisableTips = false;
      return true;
    case kCmdMenuRestart:
      // A restart is counted twice on purpose of scope: once in the game's statistics and once in
      // the level's.
      GetGameStats().Add(PLAYSTAT_RESTARTS);
      GetLevelStats().Add(PLAYSTAT_RESTARTS);
      Post(kCmdStartLevel, PLAYSUB_RESET);
      return true;
    default: return true;
  }
}

// Developer route of headless runs while the debug switch is on: the
// actions the bottom bar's pages offer. Argument: plot x 100 + action, or
// 9900 + n for the resources (hire package n - 10, materials n - 20,
// blueprint of type n - 40).
namespace {
// Plot 99's developer action that grants workers and materials.
constexpr int kDevActionGrant = 60;
constexpr int32_t kDevGrantMaterials = 5000;
}  // namespace

// Splits the argument into plot and action: 1225 is plot 12, action 25, which starts construction
// of type 5, while 9942 buys the blueprint of type 2. With the debug switch off it returns false
// and the command counts as unknown. Otherwise it returns true even when the action was refused;
// the outcome appears only in the trace.
bool CPlayState::OnDevPlotAction(int32_t nArg) {
  if (!GetDebugSwitch()) return false;
  const int nPlot = nArg / 100, nAction = nArg % 100;
  CPlayerResources& r = GetPlayerResources();
  bool bDone = false;
  // 99 is reserved for resources, so a real plot with that index can't be reached by this route.
  if (nPlot == 99) {
    if (nAction >= 10 && nAction < 20) bDone = r.HireWorkers(nAction - 10);
    if (nAction >= 20 && nAction < 30) bDone = r.BuyMaterials(nAction - 20);
    if (nAction >= 40 && nAction <= 58) bDone = r.BuyBlueprint(nAction - 40);
    if (nAction == kDevActionGrant) {
      // Workers and materials at once, for runs that need many jobs.
      r.AddWorkers(kWorkersCap);
      r.AddMaterials(kDevGrantMaterials);
      bDone = true;
    }
  } else if (CMapPlot* p = GetMapMgr().GetPlot(nPlot)) {
    // The plot is selected before the action and stays selected even if the action is refused or
    // unknown.
    GetMapMgr().SelectPlot(p);
    switch (nAction) {
      case 1: bDone = p->StartRepair(); break;
      case 2: bDone = p->StartUpgrade(); break;
      case 4: bDone = p->StartDemolish(); break;
      case 5: bDone = p->ListForSale(); break;
      case 6: bDone = p->Unlist(); break;
      case 7: bDone = p->Buy(); break;
      case 8: bDone = p->PayTaxes(); break;
      case 9:
        bDone = p->m_House.Damage();
        // The plot's state follows the house: it changes only if the house accepted the damage.
        if (bDone) p->SetState(PLOT_DAMAGED);
        break;
      default:
        // Actions 20 to 38 cover types 0 to 18, the same span as blueprint actions 40 to 58.
        if (nAction >= 20 && nAction <= 38) bDone = p->StartConstruct(nAction - 20);
        break;
    }
  }
  // "refused" is also what an unknown action or a plot that doesn't exist reports, because bDone
  // is then never set.
  PlayTrace("developer action %i %s at %u ms (money %i, workers %i free, materials %i)", static_cast<int>(nArg),
            bDone ? "done" : "refused", static_cast<unsigned>(GetGameTime()), static_cast<int>(r.GetMoney()),
            static_cast<int>(r.GetFreeWorkers()), static_cast<int>(r.GetMaterials()));
  return true;
}

// Handles a key in a fixed order: frozen screen, typed codes, skipping a spoken line, the menu
// keys, and last the developer keys. A space that skips a line ends there, so it doesn't reach the
// later steps.
bool CPlayState::OnKeyDown(WPARAM nKey, LPARAM) {
  if (GetSub() == PLAYSUB_FROZEN) return true;
  PlayGame& g = GetPlayGame();
  g.bKeyDown = true;
  // Fed before the debug switch is tested, so the code reader also sees keys typed while the
  // switch is off.
  GetPlayDebugCodes().OnChar(static_cast<int>(nKey));
  if (nKey == VK_SPACE) {
    // The mayor comes first: if both are speaking, one press skips his line and a second press
    // skips the worker's.
    if (LineStarted(GetMayor())) {
      GetMayor().SkipLine();
      return true;
    }
    if (LineStarted(GetWorker())) {
      GetWorker().SkipLine();
      return true;
    }
  }
  if (nKey == VK_ESCAPE || nKey == VK_PAUSE) {
    // Both menu keys take back the key-down mark set above, so opening the menu doesn't count as a
    // key press in play.
    g.bKeyDown = false;
    // With the debug switch on, Pause is reported as not handled and doesn't open the menu; Escape
    // still does.
    if (nKey == VK_PAUSE && GetDebugSwitch()) return false;
    Post(kCmdPlayMenu, 0);
    return true;
  }
  if (!GetDebugSwitch()) return true;
  OnDeveloperKey(nKey);
  return true;
}

// Runs the developer shortcuts; OnKeyDown calls it only while the debug switch is on. Keys with
// and without Shift form two separate sets, and the first switch returns in each branch, so an
// unshifted key never reaches the letters.
bool CPlayState::OnDeveloperKey(WPARAM nKey) {
  PlayGame& g = GetPlayGame();
  CPlayerResources& r = GetPlayerResources();
  const bool bRun = GetSub() == PLAYSUB_RUN;
  const bool bShift = Shift();
  if (!bShift) {
    switch (nKey) {
      case VK_PRIOR: Post(kCmdNextCityLevel, 0); return true;
      case VK_NEXT: Post(kCmdPrevCityLevel, 0); return true;
      case VK_LEFT:
        if (bRun) SetSub(PLAYSUB_LEVELFAILED);
        return true;
      case VK_UP:
        if (bRun) SetSub(PLAYSUB_LEVELPASSED);
        return true;
      case VK_RIGHT:
        if (bRun) {
          // The level is changed before SetSub, so the reset works with the new number. It stops
          // at 9999 here, and the Down key stops at 1.
          g.nLevel = std::min(9999, g.nLevel + 1);
          SetSub(PLAYSUB_RESET);
        }
        return true;
      case VK_DOWN:
        if (bRun && g.nLevel >= 2) {
          g.nLevel -= 1;
          SetSub(PLAYSUB_RESET);
        }
        return true;
      case VK_F2:
        AddMoney(100000);
        AddMaterials(2500);
        if (r.GetWorkers() < 20) AddWorkers(5);
        // Gives the blueprints of types 2 to 16 here and 18 below; types 0, 1 and 17 are not
        // granted.
        for (int t = 2; t <= 16; ++t) r.GiveBlueprint(t);
        r.GiveBlueprint(18);
        GetBar().Redraw();
        return true;
      case VK_F3:
        AddMoney(500000);
        GetBar().Redraw();
        return true;
      case VK_F4:
        AddMaterials(250);
        // Asks for just enough workers to reach 99: with 30 it adds 69. From 50 up nothing is
        // added.
        if (r.GetWorkers() < 50) AddWorkers(99 - r.GetWorkers());
        GetBar().Redraw();
        return true;
      case VK_F6: GetMarketEvents().ForceDamage(); return true;
      case VK_F7: GetMarketEvents().ForceOffer(); return true;
      case VK_F8: GetMarketEvents().ForceListing(); return true;
      case VK_F9:
        // Set before the change to the title is posted, so the flag is already up when the play
        // screen is left.
        g.bNoAutoSave = true;
        Post(kCmdToTitle, 0);
        return true;
      default: return true;
    }
  }
  switch (nKey) {
    case 'A':
      if (IsCareer()) {
        // Career time is moved, not created: what leaves the remaining time is added to the
        // elapsed time. From 25000 ms left, two presses give 15000 and then 5000, and a third does
        // nothing, so the key can't run the clock out. Casual mode has no such limit and gains a
        // minute per press.
        if (g.nTimeRemaining > 10000) {
          g.nTimeRemaining -= 10000;
          g.nLevelTime += 10000;
        }
      } else {
        g.nLevelTime += 60000;
      }
      return true;
    case 'D':
      PlaySoundLevelPass();
      // Once this is off, OnKeyDown stops before the developer keys, so no shortcut here can turn
      // it back on.
      SetDebugSwitch(false);
      return true;
    case 'E': SetSubDelayed(PLAYSUB_GOALSMET, 250); return true;
    case 'M': GetMarketEvents().ForceMail(); return true;
    case 'P': GetMarketEvents().ForceTaxes(); return true;
    case 'R':
      // Set before the reset is posted, so it is in force when the level is loaded again.
      GetLevelMgr().SetDevReload(true);
      Post(kCmdStartLevel, PLAYSUB_RESET);
      return true;
    case 'S':
      if (IsCareer() && GetLevelMgr().GetLevel() >= 4) AddEarnings(1500000);
      return true;
    case 'T': GetMayor().Say("DeadlineApproaching", 0, false); return true;
    default: return true;
  }
}

bool CPlayState::OnMouseMove(WPARAM nKeys, int x, int y) {
  if (GetSub() == PLAYSUB_FROZEN) return true;
  GetGuiList().OnMouseMove(static_cast<DWORD>(nKeys), x, y);
  // The map gets the move whether or not a control lies under the pointer, because the controls'
  // answer is not looked at.
  GetMapMgr().OnMouseMove(x, y);
  return true;
}

// Skips the line of the person whose figure or visible bubble was hit and uses up the click. A
// click elsewhere also skips a worker's line that has started, but returns false so the same click
// still reaches the controls or the map.
bool CPlayState::TryPersonClick(int x, int y) {
  const bool bFull = GetGameOptions().bFullScreen;
  struct Hit {
    CPerson* person;
    int32_t nFigure, nBubble;
  } const kHits[] = {{&GetMayor(), playid::kMayorFigure, playid::kMayorBubble},
                     {&GetWorker(), playid::kWorkerFigure, playid::kWorkerBubble}};
  for (const Hit& h : kHits) {
    CSprite* fig = FindSpriteByIdAndState(h.nFigure, 15);
    CSprite* bubble = FindSprite(h.nBubble);
    // In full screen the mayor's figure is tested with a vertical margin of -14; the worker and
    // both bubbles use 0.
    const int nMarginY = (bFull && h.nFigure == playid::kMayorFigure) ? -14 : 0;
    if ((fig && SpriteHitTest(fig, x, y, 0, nMarginY)) ||
        (bubble && !bubble->IsHidden() && SpriteHitTest(bubble, x, y, 0, 0))) {
      h.person->SkipLine();
      return true;
    }
  }
  if (LineStarted(GetWorker())) GetWorker().SkipLine();
  return false;
}

bool CPlayState::OnLButtonDown(WPARAM nKeys, int x, int y) {
  PlayGame& g = GetPlayGame();
  // Recorded before the frozen test, so a press is noted even while the screen ignores it.
  g.bLeftDown = g.bAnyPress = true;
  if (GetSub() == PLAYSUB_FROZEN) return true;
  if (TryPersonClick(x, y)) return true;
  // A disabled control swallows the click but leaves the press for the bar,
  // whose page answers it with the worker's refusal.
  const CQorGuiControl* pHit = GetGuiList().HitTest(x, y);
  // Read before the click is passed on, so it describes the control as it was when pressed.
  const bool bDisabled = pHit && pHit->HasFlags(QORGUI_DISABLED);
  if (GetGuiList().OnLButtonDown(static_cast<DWORD>(nKeys), x, y)) {
    // The edges are included. A control click at (100, 300) is inside and leaves bLeftDown set for
    // later readers; one at (400, 300) on an enabled control clears it and marks the click as
    // taken.
    const bool bInside = x >= 15 && x <= 375 && y >= 275 && y <= 365;
    if (!bInside && !bDisabled) {
      g.bLeftDown = false;
      g.bControlTookClick = true;
    }
    return true;
  }
  // A deadline of 0 means no block is set. An expired block is cleared by the first click that
  // gets this far, and that click goes on to the map.
  if (GetMapClickBlockDeadline() != 0) {
    if (AreMapClicksBlocked()) return true;
    ClearMapClickBlock();
  }
  GetMapMgr().OnClick(x, y);
  return true;
}

bool CPlayState::OnLButtonUp(WPARAM nKeys, int x, int y) {
  if (GetSub() == PLAYSUB_FROZEN) return true;
  GetGuiList().OnLButtonUp(static_cast<DWORD>(nKeys), x, y);
  return true;
}

bool CPlayState::OnRButtonDown(WPARAM nKeys, int x, int y) {
  // Noted even when frozen, like the left button. The right press goes only to the controls, never
  // to the map.
  GetPlayGame().bRightDown = true;
  if (GetSub() == PLAYSUB_FROZEN) return true;
  GetGuiList().OnRButtonDown(static_cast<DWORD>(nKeys), x, y);
  return true;
}
