/*
 * Moves the start-up flags between the settings file and a dialog whose state lives apart from any
 * window. kKeys ties each flag to its section, key and default, and kChecks ties the checkboxes to
 * flags, so loading, saving and the dialog work from tables. ShowAdvancedOptions locates the file,
 * fills a CAdvancedOptionsDlg through InitDialog and lets a form or, when headless, a scripted
 * answer drive it. InitDialog has to run before Play, because a control missing from the list
 * reads as unchecked.
 */
#include "shell/entry/StartupOptions.h"

#include <cstdio>

#include "platform/core/backend.h"
#include "platform/core/form.h"
#include "platform/core/profile.h"
#include "shell/gameutil/AppGlobals.h"
#include "shell/gameutil/GameUtil.h"

const char* const kAdvancedOptionsTitle = "Tessarine Advanced Options";

namespace {

struct KeyDef {
  const char* section;
  const char* key;
  int def;
  // A pointer to member lets one loop read or write each flag of whichever AdvancedOptions it is
  // given.
  bool AdvancedOptions::*value;
};

// Read order of the table; the write order follows in SaveAdvancedOptions.
const KeyDef kKeys[] = {
    {"Display", "FullScreen", 1, &AdvancedOptions::bFullScreen},
    {"Display", "DisableOptiBlits", 0, &AdvancedOptions::bDisableOptiBlits},
    {"Display", "FullScreen32Bit", 1, &AdvancedOptions::bFullScreen32Bit},
    {"Audio", "DisableAllAudio", 0, &AdvancedOptions::bDisableAllAudio},
    {"Audio", "DisableLowMemDS", 0, &AdvancedOptions::bDisableLowMemDS},
    {"Audio", "DisableFreqControl", 0, &AdvancedOptions::bDisableFreqControl},
    {"Audio", "ForceAudioDS", 0, &AdvancedOptions::bForceAudioDS},
    {"Internal", "EnableSleep", 0, &AdvancedOptions::bEnableSleep},
    {"Internal", "EnableLogging", 0, &AdvancedOptions::bEnableLogging},
};

// Compares through std::string because == on two char pointers would compare addresses. A name not
// in the table yields the first entry, so the names in SaveAdvancedOptions must match the table
// letter for letter.
const KeyDef& Key(const char* key) {
  for (const auto& k : kKeys)
    if (std::string(k.key) == key) return k;
  return kKeys[0];
}

// Checkbox id -> value; 1010 is checked when 32-bit colour is off.
struct CheckDef {
  int id;
  bool AdvancedOptions::*value;
  bool inverted;
};
// Full screen is absent because a pair of radio buttons shows it. A new checkbox needs a row here
// and in AdvancedOptionsTemplate, and its flag a row in kKeys and a name in kOrder.
const CheckDef kChecks[] = {
    {IDC_ADV_DISABLEOPTIBLITS, &AdvancedOptions::bDisableOptiBlits, false},
    {IDC_ADV_DISABLE32BIT, &AdvancedOptions::bFullScreen32Bit, true},
    {IDC_ADV_DISABLEALLAUDIO, &AdvancedOptions::bDisableAllAudio, false},
    {IDC_ADV_DISABLELOWMEMDS, &AdvancedOptions::bDisableLowMemDS, false},
    {IDC_ADV_DISABLEFREQCONTROL, &AdvancedOptions::bDisableFreqControl, false},
    {IDC_ADV_FORCEAUDIODS, &AdvancedOptions::bForceAudioDS, false},
    {IDC_ADV_ENABLESLEEP, &AdvancedOptions::bEnableSleep, false},
    {IDC_ADV_ENABLELOGGING, &AdvancedOptions::bEnableLogging, false},
};

}  // namespace

void LoadAdvancedOptions(AdvancedOptions& opts, const std::string& sIniPath) {
  for (const auto& k : kKeys) opts.*k.value = GetPrivateProfileInt(k.section, k.key, k.def, sIniPath.c_str()) != 0;
}

bool SaveAdvancedOptions(const AdvancedOptions& opts, const std::string& sIniPath) {
  static const char* const kOrder[] = {"DisableAllAudio", "FullScreen",         "FullScreen32Bit",
                                       "EnableLogging",   "EnableSleep",        "DisableOptiBlits",
                                       "DisableLowMemDS", "DisableFreqControl", "ForceAudioDS"};
  bool ok = true;
  for (const char* name : kOrder) {
    const KeyDef& k = Key(name);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%i", opts.*k.value ? 1 : 0);
    // A failed write does not stop the rest; the remaining keys are still tried and the failure
    // shows only in the result.
    if (!WritePrivateProfileString(k.section, k.key, buf, sIniPath.c_str())) ok = false;
  }
  return ok;
}

const std::vector<AdvancedOptionsControl>& AdvancedOptionsTemplate() {
  using C = AdvancedOptionsControl;
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<C> controls = {
      {C::Group, -1, "Display Options", {10, 8, 410, 118}},
      {C::Radio, IDC_ADV_FULLSCREEN, "Full Screen", {24, 28, 200, 48}},
      {C::Radio, IDC_ADV_WINDOWED, "Windowed mode", {210, 28, 400, 48}},
      {C::Check, IDC_ADV_DISABLEOPTIBLITS, "Disable optimized drawing", {24, 56, 400, 76}},
      {C::Check, IDC_ADV_DISABLE32BIT, "Disable 32-bit color", {24, 84, 400, 104}},
      {C::Group, -1, "Audio Options", {10, 126, 410, 236}},
      {C::Check, IDC_ADV_DISABLEALLAUDIO, "Disable all audio", {24, 144, 400, 164}},
      {C::Check, IDC_ADV_DISABLELOWMEMDS, "Disable low-memory down-sampling", {24, 166, 400, 186}},
      {C::Check, IDC_ADV_DISABLEFREQCONTROL, "Disable frequency control", {24, 188, 400, 208}},
      {C::Check, IDC_ADV_FORCEAUDIODS, "Force audio down-sampling", {24, 210, 400, 230}},
      {C::Group, -1, "Internal Options", {10, 244, 410, 310}},
      {C::Check, IDC_ADV_ENABLESLEEP, "Enable Sleep instead of Snooze", {24, 262, 400, 282}},
      {C::Check, IDC_ADV_ENABLELOGGING, "Enable logging", {24, 284, 400, 304}},
      {C::Button, IDC_ADV_FOLDER, "Folder...", {10, 320, 110, 348}},
      {C::DefaultButton, IDC_ADV_PLAY, "&Play Game", {200, 320, 300, 348}},
      {C::Button, IDC_ADV_CANCEL, "Cancel", {310, 320, 410, 348}},
  };
  return controls;
}

CAdvancedOptionsDlg::CAdvancedOptionsDlg(const std::string& sIniPath, const std::string& sDataFolder)
    : m_sIniPath(sIniPath), m_sDataFolder(sDataFolder) {}

void CAdvancedOptionsDlg::InitDialog() {
  LoadAdvancedOptions(m_Values, m_sIniPath);
  // Cleared first, so a repeated call starts again from the file without doubling the controls.
  m_Checks.clear();
  m_Checks.push_back({IDC_ADV_FULLSCREEN, m_Values.bFullScreen});
  m_Checks.push_back({IDC_ADV_WINDOWED, !m_Values.bFullScreen});
  // The != flips inverted boxes: with bFullScreen32Bit true, true != true leaves "Disable 32-bit
  // color" unchecked, and with it false the box is checked. OnCommand applies the same test to
  // turn the box back into the flag.
  for (const auto& c : kChecks) m_Checks.push_back({c.id, (m_Values.*c.value) != c.inverted});
}

bool CAdvancedOptionsDlg::IsChecked(int nId) const {
  for (const auto& [id, on] : m_Checks)
    if (id == nId) return on;
  // Ids without a state, such as buttons and group boxes, read as unchecked.
  return false;
}

void CAdvancedOptionsDlg::Click(int nId) {
  for (auto& [id, on] : m_Checks) {
    if (nId == IDC_ADV_FULLSCREEN || nId == IDC_ADV_WINDOWED) {
      // Both radio buttons are set in one pass, so exactly one is on afterwards, and clicking the
      // one already on changes nothing. Checkboxes simply flip.
      if (id == IDC_ADV_FULLSCREEN || id == IDC_ADV_WINDOWED) on = (id == nId);
    } else if (id == nId) {
      on = !on;
    }
  }
}

int CAdvancedOptionsDlg::OnCommand(int nId) {
  switch (nId) {
    case IDC_ADV_PLAY:
      // The windowed button needs no reading, since Click keeps it the opposite of this one.
      m_Values.bFullScreen = IsChecked(IDC_ADV_FULLSCREEN);
      for (const auto& c : kChecks) m_Values.*c.value = IsChecked(c.id) != c.inverted;
      // A failed save is only remembered for SaveFailed; the dialog still ends with Play.
      m_bSaveFailed = !SaveAdvancedOptions(m_Values, m_sIniPath);
      return 1;
    case IDC_ADV_CANCEL: return 2;
    case IDC_ADV_FOLDER: LaunchUrl(m_sDataFolder.c_str()); return 0;
    default: return 0;
  }
}

int ShowAdvancedOptions() {
  std::string exe = qwin::ExecutablePath();
  // Keeps the slash: "/opt/game/run" gives "/opt/game/". Without a slash, npos + 1 wraps to 0 and
  // the folder part is empty.
  std::string folder = ComputeDataFolder(g_sDataPathSubName, exe.substr(0, exe.find_last_of('/') + 1));
  // The name is appended directly, so the computed folder has to end with its separator.
  std::string ini = folder + "Tessarine.ini";
  CAdvancedOptionsDlg dlg(ini, folder);
  dlg.InitDialog();
  int end = 1;
  if (qwin::IsHeadless()) {
    int answer;
    // Any scripted answer other than Cancel counts as Play.
    if (qwin::TakeScriptedAnswer(&answer)) end = answer == IDC_ADV_CANCEL ? IDC_ADV_CANCEL : IDC_ADV_PLAY;
    std::fprintf(stderr, "STARTUP_OPTIONS -> %d\n", end);
    // Runs the same command as the button, so a headless Play also rewrites the settings file,
    // while Cancel leaves it alone.
    if (end == IDC_ADV_PLAY) dlg.OnCommand(IDC_ADV_PLAY);
    return end;
  }
  std::vector<qwin::FormControl> controls;
  // Kinds are converted by number, so AdvancedOptionsControl::Kind and qwin::FormControl::Kind
  // must keep the same order.
  for (const auto& c : AdvancedOptionsTemplate())
    controls.push_back({static_cast<qwin::FormControl::Kind>(c.kind), c.id, c.caption, c.rect});
  qwin::FormCallbacks cb;
  // The callbacks hold dlg by reference, so it must live until RunFormDialog returns.
  cb.isChecked = [&](int id) { return dlg.IsChecked(id); };
  cb.click = [&](int id) { dlg.Click(id); };
  cb.command = [&](int id) { return dlg.OnCommand(id); };
  end = qwin::RunFormDialog(kAdvancedOptionsTitle, 420, 358, controls, cb);
  // No window could be shown: play with the settings as they are.
  return end == IDC_ADV_CANCEL ? IDC_ADV_CANCEL : IDC_ADV_PLAY;
}
