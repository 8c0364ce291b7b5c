/*
 * Lets the player change volumes, full screen and world records, with OK to keep and Cancel to
 * drop the changes. Volume changes are heard at once while a slider moves, whereas the check boxes
 * are merely remembered until Apply runs on OK. The values found at opening are kept beside the
 * edited ones, both to undo the volumes on Cancel and to tell whether anything changed.
 * CreateButtons can run again while the dialog is open, and m_bEditing then keeps the player's
 * unsaved values from being overwritten by the stored options.
 */
#include "screens/dialogs/OptionsDialog.h"

#include <algorithm>

#include "shell/cues/SoundCues.h"
#include "shell/dialogs/DialogControls.h"
#include "shell/gamemgr/GameMgr.h"
#include "shell/gamemgr/StateFactory.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {

constexpr DWORD kControlFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

int Clamp100(int n) { return std::clamp(n, 0, 100); }

bool IsWorldRecordsForcedOff() { return GetGameMgr().GetBuildParams().bForceDisableInternetHighScores; }

void SetMusicGroupVolume(int nVolume) {
  // Without a sound manager this does nothing, so the music slider can still be moved.
  if (CSoundMgr* sounds = GetGameSoundMgr()) sounds->SetGroupVolume(kMusicSoundGroup, nVolume);
}

}  // namespace

bool ShowOptionsDialog(bool bDim) {
  if (IsDialogPushed()) return false;
  MessageBoxParams.bDim = bDim;
  return GetGameStateMgr().PushState(STATE_OPTIONS, 0, 0, 0);
}

bool COptionsState::Init(int nType, int a, int b, int c) {
  // Placeholders until RefreshFromSettings reads the real volumes.
  m_nSavedEffects = m_nSavedMusic = 100;
  SetDialogImage("GAME_MESSAGEBOXES", 4);
  // OK and Cancel, laid out as the base lays out two buttons.
  MessageBoxParams.nButton[0] = GetDialogButtonIndex(kCmdOptionsOk);
  MessageBoxParams.nButton[1] = GetDialogButtonIndex(kCmdOptionsCancel);
  MessageBoxParams.nButton[2] = MessageBoxParams.nButton[3] = 0;
  const bool ok = InitDialog(nType, a, b, c);
  SetResults(kCmdOptionsOk, kCmdOptionsCancel);
  return ok;
}

bool COptionsState::DrawContents(bool bRedraw) {
  if (!DrawBackground(bRedraw)) return false;
  return FinishDraw(bRedraw);
}

bool COptionsState::CreateButtons() {
  // Null means that a control does not exist, and the code using these pointers tests for it.
  // Clearing them first keeps no pointer to controls of an earlier build.
  m_pFullScreenBox = m_pWorldRecordsBox = nullptr;
  m_pEffectsSlider = m_pMusicSlider = nullptr;
  CMessageBoxState::CreateButtons();
  CZuvEngine* engine = &GetZuvEngine();
  const int left = GetDialogLeft(), top = GetDialogTop();
  // Check boxes answer over their caption too.
  auto addBox = [&](int y, int nOff, int nOn, int nWiden) -> CDialogCheckBox* {
    auto* box = new CDialogCheckBox();
    if (!box->InitImageByName(2, left + 69, y, nOff, nOn, engine, "GAME_CHECKBOXES", -1, kControlFlags) ||
        !m_Gui.Add(box, true)) {
      delete box;
      return nullptr;
    }
    RECT rc = box->GetRect();
    rc.right += nWiden;
    box->SetRect(rc, false);
    return box;
  };
  m_pFullScreenBox = addBox(top + 113, kCmdFullScreenOff, kCmdFullScreenOn, 100);
  // When the build forces world records off, the box is not offered and its pointer stays null.
  if (!IsWorldRecordsForcedOff()) m_pWorldRecordsBox = addBox(top + 138, kCmdWorldRecordsOff, kCmdWorldRecordsOn, 168);

  auto* clear = new CDialogButton();
  if (!clear->InitImageByName(99, left + GetDialogWidth() / 2 + 1, top + 210, kCmdClearRecords, engine,
                              "GAME_BUTTONS_CLEARRECORDS", -1, kControlFlags) ||
      !m_Gui.Add(clear, true))
    delete clear;

  auto addSlider = [&](int y, int nBegin, int nChange, int nEnd, int nValue) -> CDialogSlider* {
    auto* slider = new CDialogSlider();
    // The knob travels 252 px, from left + 61 to left + 313, for values 0 to 100; left + 187 is
    // the middle of that track.
    if (!slider->InitImageByName(3, nBegin, nChange, nEnd, engine, "GAME_SLIDERKNOB", left + 61, y, left + 313, y, 0,
                                 100, Clamp100(nValue), left + 187, y, true, GetGameMainWindow(), -1, 0) ||
        !m_Gui.Add(slider, true)) {
      delete slider;
      return nullptr;
    }
    return slider;
  };
  // Made again after a screen change: the controls keep what the player set.
  if (!m_bEditing) {
    // On the first build the sliders need their start values before they are made, so the volumes
    // are read here ahead of RefreshFromSettings.
    const GameOptions& options = GetGameMgr().GetOptions();
    m_nEffects = Clamp100(options.nEffectsVolume);
    m_nMusic = Clamp100(options.nMusicVolume);
  }
  m_pEffectsSlider = addSlider(top + 295, kCmdEffectsBegin, kCmdEffectsChange, kCmdEffectsEnd, m_nEffects);
  m_pMusicSlider = addSlider(top + 363, kCmdMusicBegin, kCmdMusicChange, kCmdMusicEnd, m_nMusic);
  if (!m_bEditing) {
    // Runs after the boxes exist because it also sets their ticks. From then on m_bEditing makes a
    // rebuild take the other branch.
    RefreshFromSettings();
    m_bEditing = true;
  } else {
    if (m_pWorldRecordsBox) m_pWorldRecordsBox->SetState(m_bWorldRecordsDisabled ? 1 : 0);
    if (m_pFullScreenBox) m_pFullScreenBox->SetState(m_bFullScreenWanted ? 1 : 0);
  }
  return true;
}

void COptionsState::RefreshFromSettings() {
  const GameOptions& options = GetGameMgr().GetOptions();
  // Edited and saved values start equal, so OK without a change leaves the volumes alone.
  m_nEffects = m_nSavedEffects = Clamp100(options.nEffectsVolume);
  m_nMusic = m_nSavedMusic = Clamp100(options.nMusicVolume);
  m_bWorldRecordsDisabled = options.bDisableWorldRecords;
  if (m_pWorldRecordsBox) m_pWorldRecordsBox->SetState(m_bWorldRecordsDisabled ? 1 : 0);
  RefreshFullScreen();
  m_bFullScreenAtOpen = m_bFullScreenWanted;
}

void COptionsState::RefreshFullScreen() {
  // Read from the display itself rather than from a stored option.
  m_bFullScreenWanted = !GetZuvEngine().IsWindowed();
  if (m_pFullScreenBox) m_pFullScreenBox->SetState(m_bFullScreenWanted ? 1 : 0);
}

bool COptionsState::Redraw(bool bAsBackground) {
  // After a screen change the display decides what the box shows.
  RefreshFullScreen();
  // With both values equal again, Apply asks for a switch just when the box is changed after this
  // redraw.
  m_bFullScreenAtOpen = m_bFullScreenWanted;
  return CMessageBoxState::Redraw(bAsBackground);
}

void COptionsState::PlayTestSound(const char* sName, int nVolume) {
  CSoundMgr* sounds = GetGameSoundMgr();
  if (!sounds || sounds->IsDisabled() || !g_bSoundOn) return;
  const int effects = g_nSoundVolume;
  // The sound plays at the global effects volume, so that is swapped for the call and put back.
  // With the music slider at 30 and effects at 80, the tick is heard at 30 and the global returns
  // to 80.
  g_nSoundVolume = Clamp100(nVolume);
  PlayNamedSound(sName);
  g_nSoundVolume = effects;
}

void COptionsState::Apply() {
  CGameMgr& mgr = GetGameMgr();
  // The stored choice is left untouched when the build forces the feature off, as no box was shown
  // for it.
  if (!IsWorldRecordsForcedOff()) mgr.GetOptions().bDisableWorldRecords = m_bWorldRecordsDisabled;
  if (m_nEffects != m_nSavedEffects || m_nMusic != m_nSavedMusic) mgr.SetVolumes(m_nEffects, m_nMusic);
  // The command toggles, so it may be sent only if the wish differs from the state at opening.
  // Ticking and unticking the box sends nothing.
  if (m_bFullScreenWanted != m_bFullScreenAtOpen) PostCommand(kCmdToggleFullScreen);
}

bool COptionsState::OnCommand(int, int nId, LPARAM) {
  // If the slider could not be made, the last known value is kept.
  auto sliderValue = [](CDialogSlider* s, int nFallback) { return s ? Clamp100(s->GetValue()) : nFallback; };
  switch (nId) {
    case kCmdFullScreenOff:
    case kCmdFullScreenOn: m_bFullScreenWanted = nId == kCmdFullScreenOn; return true;
    case kCmdWorldRecordsOff:
    case kCmdWorldRecordsOn: m_bWorldRecordsDisabled = nId == kCmdWorldRecordsOn; return true;
    case kCmdEffectsBegin:
    case kCmdEffectsChange:
      m_nEffects = sliderValue(m_pEffectsSlider, m_nEffects);
      // Takes effect immediately; Cancel puts the saved volume back.
      g_nSoundVolume = m_nEffects;
      // The tick sounds while the knob moves, not when it is first grasped.
      if (nId == kCmdEffectsChange) PlayTestSound("GAME_TICK", m_nEffects);
      return true;
    case kCmdEffectsEnd: PlayTestSound("GAME_CHEAT", m_nEffects); return true;
    case kCmdMusicBegin:
    case kCmdMusicChange:
      m_nMusic = sliderValue(m_pMusicSlider, m_nMusic);
      // The music itself changes as the knob moves, so releasing it needs no further step.
      SetMusicGroupVolume(m_nMusic);
      if (nId == kCmdMusicChange) PlayTestSound("GAME_TICK", m_nMusic);
      return true;
    case kCmdMusicEnd: return true;
    case kCmdOptionsOk:
      // Apply comes before the close because it reads this dialog's members.
      Apply();
      CloseWith(kCmdOptionsClosed, kCmdOptionsOk, false, kCmdOptionsOk);
      return true;
    case kCmdOptionsCancel:
      // Just the volumes need undoing, since the box choices have not left this dialog yet.
      g_nSoundVolume = m_nSavedEffects;
      SetMusicGroupVolume(m_nSavedMusic);
      CloseWith(kCmdOptionsClosed, kCmdOptionsCancel, false, kCmdOptionsCancel);
      return true;
    case kCmdClearRecords: CloseWith(kCmdOptionsClosed, kCmdClearRecords, true, kCmdClearRecords); return true;
    default: return false;
  }
}
