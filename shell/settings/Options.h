// The settings file "Tessarine.ini": options, counters and identities read
// once at start-up and written once at shut-down, and the registry values.
#pragma once

#include <cstdint>
#include <string>

// ---- Settings-file and registry helpers ----

void WriteIniInt(const char* sSection, const char* sKey, int nValue, const char* sPath);
void WriteIniInt64(const char* sSection, const char* sKey, int64_t nValue, const char* sPath);
// At most 63 characters; an empty or missing value gives the default.
int64_t ReadIniInt64(const char* sSection, const char* sKey, int64_t nDefault, const char* sPath);
int ReadIniInt(const char* sSection, const char* sKey, int nDefault, const char* sPath);
// A stored value as ReadIniInt converts it: leading blanks, an optional sign
// and decimal digits (clamped to the int range); other text gives 0 and an
// empty value the default.
int IniIntValue(const char* sValue, int nDefault);
// Control characters become blanks, so a value can never start a new line;
// a value that reading would change (blanks at an end, a pair of quotes
// around it) is written in quotes, so it reads back as it was.
void WriteIniText(const char* sSection, const char* sKey, const std::string& sValue, const char* sPath);
// The text as WriteIniText stores it: control characters as blanks.
std::string IniStoredText(const std::string& sValue);
// Any non-zero value reads as true.
bool ReadIniFlag(const char* sSection, const char* sKey, bool bDefault, const char* sPath);
// At most nMax characters.
std::string ReadIniText(const char* sSection, const char* sKey, const char* sDefault, size_t nMax, const char* sPath);

// Values under HKEY_CURRENT_USER\sKeyPath.
bool RegWriteUserString(const char* sValueName, const char* sKeyPath, const char* sText);
bool RegReadUserString(const char* sValueName, const char* sKeyPath, char* sOut, size_t nSize);
bool RegWriteUserInt(const char* sValueName, const char* sKeyPath, int nValue);

// "v1.3" gives 1 and 3, "v12.34" gives 12 and 34.
bool ParseMinSecText(const char* sText, int* pFirst, int* pSecond);

// ---- Options ----

// The build parameters and program values the options need.
struct OptionsBuildParams {
  bool bForceDisableInternetHighScores = false;
  bool bDoEmailCapture = false;
  std::string sRegistryFolder = "Software\\Quorvane\\Tessarine";
  std::string sVersionSuffix = "unl";
  std::string sVersion = "v1.3";
  std::string sProgramFolder;
};

struct GameOptions {
  int nLastLevel[2] = {20, 20};
  int nMaxLevel[2] = {20, 20};
  bool bAlwaysDownload = false;
  bool bNeverDownload = false;
  bool bMuteSound = false;
  int nMusicVolume = 100;
  int nMusicTrack = 0;  // the current track: 0 title, 99 globe, n play track
  int nEffectsVolume = 100;
  bool bDisableAllAudio = false;
  bool bDisableLowMemDS = false;
  bool bDisableFreqControl = false;
  bool bForceAudioDS = false;
  bool bFullScreen = true;
  bool bDisableSysMemToVid = false;
  bool bFullScreen32Bit = true;
  bool bPreLoadAllImages = false;
  bool bDisableOptiBlits = false;
  bool bAlwaysConnected = false;
  int nNumRuns = 0;
  int nNumModeRuns[2] = {0, 0};
  int nNumScoreSubmits = 0;
  bool bDisableWorldRecords = false;
  bool bEmailPosted = false;
  bool bDidEmailDlg = false;
  std::string sEmail;
  std::string sAppGuid;
  int64_t nLastGetContentTime = 0;
  std::string sVersionSuffix;  // as stored by the build that ran last

  // Decided at load for the sound layer.
  bool bConvertSounds44to22 = false;
  bool bConvertSoundsTo8Bit = false;

  bool operator==(const GameOptions&) const = default;
};

// What the running game holds at shut-down.
struct OptionsLiveState {
  bool bEngineValid = false;
  bool bSoundOn = true;
  int nGlobalSoundVolume = 100;
  bool bFullScreenNow = true;
  // The last write of the run: the score tables are let go after it.
  bool bAtExit = true;
};

// Below this much physical memory sounds are converted to 8 bits.
constexpr uint64_t kLowMemoryForAudio = 262144000ull;

// Total physical memory as the system reports it; 0 when unknown.
uint64_t MeasurePhysicalMemory();

// What the options ask of the game above them while they are read and
// written; the default measures the memory itself and does nothing else.
class COptionsHost {
 public:
  virtual ~COptionsHost() = default;
  // Total physical memory in bytes; 0 when unknown.
  virtual uint64_t MeasureMemory() { return MeasurePhysicalMemory(); }
  // DisableOptiBlits is set: the plain blitter from now on.
  virtual void ForcePlainBlitter() {}
  // The six local score tables, read and written with the settings file;
  // bAtExit as in OptionsLiveState (otherwise the tables stay loaded).
  virtual void LoadScoreTables(const std::string& /*sPath*/) {}
  virtual void SaveScoreTables(const std::string& /*sPath*/, bool /*bAtExit*/) {}
};

// The installed host; the default while none is installed.
COptionsHost& GetOptionsHost();
// Null restores the default. The object outlives its use.
void SetOptionsHost(COptionsHost* pHost);

void LoadOptions(const std::string& sPath, const OptionsBuildParams& build, GameOptions& opt);
// False (and a log line) when the settings file could not be replaced; the
// old file then stays as it was.
bool SaveOptions(const std::string& sPath, const OptionsBuildParams& build, const GameOptions& opt,
                 const OptionsLiveState& live);
