// The advanced start-up options (dialog STARTUP_OPTIONS): nine flags of the
// settings file, edited before the game reads them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/winapi.h"

// Control ids.
enum {
  IDC_ADV_FULLSCREEN = 1002,
  IDC_ADV_WINDOWED = 1004,
  IDC_ADV_DISABLEOPTIBLITS = 1006,
  IDC_ADV_ENABLELOGGING = 1008,
  IDC_ADV_DISABLEALLAUDIO = 1009,
  IDC_ADV_DISABLE32BIT = 1010,
  IDC_ADV_DISABLELOWMEMDS = 1011,
  IDC_ADV_FORCEAUDIODS = 1012,
  IDC_ADV_DISABLEFREQCONTROL = 1013,
  IDC_ADV_FOLDER = 1014,
  IDC_ADV_ENABLESLEEP = 1015,
  IDC_ADV_PLAY = 1,
  IDC_ADV_CANCEL = 2,
};

struct AdvancedOptions {
  bool bFullScreen = true;
  bool bDisableOptiBlits = false;
  bool bFullScreen32Bit = true;
  bool bDisableAllAudio = false;
  bool bDisableLowMemDS = false;
  bool bDisableFreqControl = false;
  bool bForceAudioDS = false;
  bool bEnableSleep = false;
  bool bEnableLogging = false;
};

// Each key read as an integer with its default; non-zero is true.
void LoadAdvancedOptions(AdvancedOptions& opts, const std::string& sIniPath);
// Each value written as "%i" in the dialog's fixed order.
bool SaveAdvancedOptions(const AdvancedOptions& opts, const std::string& sIniPath);

// One control of the dialog's template (dialog units of the 8-point font).
struct AdvancedOptionsControl {
  enum Kind { Group, Radio, Check, Button, DefaultButton };
  Kind kind;
  int id;  // -1 for group boxes
  const char* caption;
  RECT rect;
};
const std::vector<AdvancedOptionsControl>& AdvancedOptionsTemplate();
extern const char* const kAdvancedOptionsTitle;

// The dialog's model: control states, kept apart from any window.
class CAdvancedOptionsDlg {
 public:
  CAdvancedOptionsDlg(const std::string& sIniPath, const std::string& sDataFolder);
  // Loads the values (WM_INITDIALOG): every control checked from its value.
  void InitDialog();
  bool IsChecked(int nId) const;
  // A click on a radio button or checkbox.
  void Click(int nId);
  // A button: 1 reads the controls back, saves and ends with 1; 2 ends with
  // 2 and writes nothing; 1014 opens the data folder; 0 = keep open.
  int OnCommand(int nId);
  const AdvancedOptions& Values() const { return m_Values; }
  bool SaveFailed() const { return m_bSaveFailed; }

 private:
  std::string m_sIniPath;
  std::string m_sDataFolder;
  AdvancedOptions m_Values;
  std::vector<std::pair<int, bool>> m_Checks;
  bool m_bSaveFailed = false;
};

// Computes the data folder and the settings path, reads the values and runs
// the modal dialog (headless: the script's answer, default Play); returns
// its end code (1 play, 2 cancel).
int ShowAdvancedOptions();
