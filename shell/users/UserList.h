// Player profiles: up to five per installation, plus the current user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qwin {
class ProfileText;
}

class CUser {
 public:
  static constexpr int kNumTips = 22;
  static constexpr int kNumLevels = 38;  // 0..37
  static constexpr int kNumCityGifts = 10;
  static constexpr int kNumHouseTypes = 24;
  static constexpr int kNumUpgrades = 28;
  static constexpr int kNumCasualLevels = 10;
  static constexpr size_t kMaxName = 25;
  static constexpr size_t kMaxScoreName = 31;
  static constexpr size_t kMaxGuid = 79;
  static constexpr int64_t kMaxCareerEarnings = 999999999999ll;

  bool Create(const char* sName);
  void Clear();
  void Term() { Clear(); }
  bool Save(const char* sSection, const char* sPath) const;
  bool Load(const char* sSection, const char* sPath);
  void CopyFrom(const CUser& other) { *this = other; }
  bool operator==(const CUser&) const = default;

  // The save file of this profile for game mode 0 (career) or 1 (casual).
  // Refused unless the GUID is made of hex digits, braces and "-" only.
  bool GetSaveFileName(std::string& sOut, int nMode) const;
  static bool IsSafeGuid(const std::string& sGuid);
  // Every key Save writes, in its order; the first four hold texts, the
  // others integers.
  static const std::vector<std::string>& KeyNames();
  static constexpr size_t kNumTextKeys = 4;

  void ClearTips();
  int GetLevelStatus(int nLevel) const;
  bool IsLevelPerfect(int nLevel) const { return GetLevelStatus(nLevel) == 3; }
  bool AreAllLevelsPerfect() const;
  // Career mode only.
  bool SetLevelStatus(int nLevel, int nStatus);
  bool RaiseLevelStatus(int nLevel, int nStatus);
  int GetHighestOpenLevel() const;
  void CountLevelPlay(int nLevel);
  bool SetLevelBestTime(int nLevel, uint32_t nMs);
  void ResetCareer();
  void UnlockAllCasualLevels();
  int GetCasualLevelStatus(int nCity) const;
  bool SetCasualLevelStatus(int nCity, int nStatus);
  void SkipTutorialLevels();

  std::string m_sName;
  std::string m_sScoreName;
  std::string m_sSubmitName;
  std::string m_sGuid;
  int m_nNumPlays = 0;
  bool m_bDisableTips = false;
  int m_nTip[kNumTips] = {};
  bool m_bMusicMute = false;
  bool m_bDidSaveGameWarning = false;
  int m_nLevelStatus[kNumLevels] = {};
  int m_nLevelNumPlays[kNumLevels] = {};
  uint32_t m_nLevelBestTime[kNumLevels] = {};
  bool m_bCityGift[kNumCityGifts] = {};
  bool m_bHouseConstructed[kNumHouseTypes] = {};
  bool m_bUpgrade[kNumUpgrades] = {};
  bool m_bDidFinishedGame = false;
  bool m_bDidFinishedGamePerfect = false;
  int64_t m_nCareerEarnings = 0;
  int m_nCasualLevelStatus[kNumCasualLevels] = {};
};

class CUserList {
 public:
  static constexpr int kMaxUsers = 5;

  CUserList();
  void Init();
  void Term();
  void Reset();

  int GetCount() const { return m_nCount; }
  CUser* GetUser(int i);
  CUser* FindByName(const char* sName);
  CUser* FindByGuid(const char* sGuid);
  bool DeleteByGuid(const char* sGuid);
  bool AddUser(const char* sName, bool bMakeCurrent);
  // The count; *pbWritten (when given) tells whether the file was replaced.
  int Save(const char* sPath, const char* sDefaultGuid, bool* pbWritten = nullptr);
  int Load(const char* sPath);
  // Whether a settings text's profiles read whole: the last line ended, and
  // the count (as the reader converts it) agreeing with the slots, a name
  // and a usable GUID in each below it and no GUID above. Values the reader
  // converts, missing keys and missing sections are no damage.
  static bool IsSoundSettingsText(const std::string& sText);
  // The same over the text already parsed.
  static bool IsSoundSettingsText(const std::string& sText, const qwin::ProfileText& parsed);
  void EnsureCurrentUser();
  // Copies the current user back into the slot with its GUID.
  bool StoreCurrentUser();

  // Changes not yet in the settings file, against what the last Load read
  // or the last Save wrote (the current user counted in its slot): minor
  // when only the running counters (earnings, tips) moved.
  enum class Change { kNone, kMinor, kMajor };
  Change UnstoredChange() const;
  // Has the host write the settings file when something is unstored; a
  // save, whose file is named after its profile, asks it first. Returns
  // whether nothing is left unstored.
  bool WriteUnstored();
  // Something else the settings file holds changed (a score table): the
  // next check finds a major change.
  void MarkUnstored() { m_bForceUnstored = true; }

  CUser& GetCurrentUser() { return m_CurrentUser; }
  void SetScoreName(const char* sName);
  std::string GetScoreName();

 private:
  void CreateFirstUser();
  struct Snapshot {
    int nCount = 0;
    CUser users[kMaxUsers];
    std::string sDefaultGuid;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Current() const;

  CUser m_Users[kMaxUsers];
  int m_nCount = 0;
  CUser m_CurrentUser;
  Snapshot m_Stored;
  bool m_bForceUnstored = false;
};

// The game's one profile list with its current user.
CUserList& GetUserList();
// The login name of the person running the game; empty when unknown.
std::string GetPlatformUserName();

// What a profile list asks of the game around it: where a new profile's
// name comes from, and who writes the settings file. The default takes the
// platform's user name, else the localised guest name, and writes nothing.
class CUserListHost {
 public:
  virtual ~CUserListHost() = default;
  virtual std::string PlatformUserName() { return GetPlatformUserName(); }
  virtual std::string GuestName();
  // Writes the settings file (the game manager's, while it runs); whether
  // nothing is left unstored.
  virtual bool WriteSettings() { return false; }
};

// The installed host; the default while none is installed.
CUserListHost& GetUserListHost();
// Null restores the default. The object outlives its use.
void SetUserListHost(CUserListHost* pHost);
