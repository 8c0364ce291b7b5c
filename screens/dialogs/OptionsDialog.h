// OPTIONS: full screen or window, world records off, clearing the records,
// and the effects and music volumes (heard while the sliders move; Cancel
// puts them back).
#pragma once

#include "screens/dialogs/ScreenDialog.h"
#include "shell/gamemgr/CommandIds.h"

class CDialogCheckBox;
class CDialogSlider;

// Commands of the options dialog.
enum OptionsCommand : int {
  kCmdOptionsOk = kCmdOk,
  kCmdOptionsCancel = kCmdCancel,
  kCmdWorldRecordsOff = kCmdWorldRecordsDisabledOff,  // world records disabled: off
  kCmdWorldRecordsOn = kCmdWorldRecordsDisabledOn,    // world records disabled: on
  kCmdToggleFullScreen = kCmdToggleScreen,
};

// Pushes the dialog unless one is already open; true when it was pushed.
bool ShowOptionsDialog(bool bDim);

class COptionsState : public CScreenDialog {
 public:
  bool Init(int nType, int a, int b, int c) override;
  bool CreateButtons() override;
  bool DrawContents(bool bRedraw) override;
  bool Redraw(bool bAsBackground) override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  // Enter, Space and Esc as in every message box.
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override {
    return CMessageBoxState::OnKeyDown(nVirtualKey, lParam);
  }

  int GetEffectsVolume() const { return m_nEffects; }
  int GetMusicVolume() const { return m_nMusic; }
  bool IsWorldRecordsDisabled() const { return m_bWorldRecordsDisabled; }
  bool IsFullScreenWanted() const { return m_bFullScreenWanted; }
  CDialogCheckBox* GetFullScreenBox() const { return m_pFullScreenBox; }
  CDialogCheckBox* GetWorldRecordsBox() const { return m_pWorldRecordsBox; }
  CDialogSlider* GetEffectsSlider() const { return m_pEffectsSlider; }
  CDialogSlider* GetMusicSlider() const { return m_pMusicSlider; }

 private:
  void RefreshFromSettings();
  void RefreshFullScreen();
  void Apply();
  static void PlayTestSound(const char* sName, int nVolume);

  CDialogCheckBox* m_pFullScreenBox = nullptr;
  CDialogCheckBox* m_pWorldRecordsBox = nullptr;
  CDialogSlider* m_pEffectsSlider = nullptr;
  CDialogSlider* m_pMusicSlider = nullptr;
  int m_nEffects = 100, m_nMusic = 100;
  int m_nSavedEffects = 100, m_nSavedMusic = 100;
  bool m_bWorldRecordsDisabled = false;
  bool m_bFullScreenWanted = true;
  bool m_bFullScreenAtOpen = true;
  // Set once the controls were first made from the settings.
  bool m_bEditing = false;
};
