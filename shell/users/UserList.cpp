/*
 * Keeps the player profiles in a packed array of slots and moves them to and from the "User0",
 * "User1"... sections of the settings file. The current player is a separate copy, not a pointer
 * into the array: play changes the copy, StoreCurrentUser puts it back into its slot by GUID, and
 * Save writes the slots, in that order. A snapshot of what the file last held tells whether a
 * write is due. The soundness check judges a settings text by the same slot rules before it is
 * trusted as a whole.
 */
#include "shell/users/UserList.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

#include "platform/core/profile.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"
#include "shell/settings/Options.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

bool IsCareer() { return GetGameMode() == 0; }

void SaveInts(const char* sFormat, const int* pValues, int nCount, const char* sSection, const char* sPath) {
  char key[40];
  for (int i = 0; i < nCount; ++i) {
    std::snprintf(key, sizeof key, sFormat, i);
    WriteIniInt(sSection, key, pValues[i], sPath);
  }
}

void SaveFlags(const char* sFormat, const bool* pValues, int nCount, const char* sSection, const char* sPath) {
  char key[40];
  for (int i = 0; i < nCount; ++i) {
    std::snprintf(key, sizeof key, sFormat, i);
    WriteIniInt(sSection, key, pValues[i] ? 1 : 0, sPath);
  }
}

// Values from the file are kept in the range the game gives them.
void LoadInts(const char* sFormat, int* pValues, int nCount, int nMin, int nMax, const char* sSection,
              const char* sPath) {
  char key[40];
  for (int i = 0; i < nCount; ++i) {
    std::snprintf(key, sizeof key, sFormat, i);
    int v = ReadIniInt(sSection, key, 0, sPath);
    // A missing key reads as 0 and is then clamped like any other value. With the range INT_MIN to
    // 3, a stored 7 becomes 3 and a stored -2 stays -2.
    pValues[i] = v < nMin ? nMin : (v > nMax ? nMax : v);
  }
}

void LoadFlags(const char* sFormat, bool* pValues, int nCount, const char* sSection, const char* sPath) {
  char key[40];
  for (int i = 0; i < nCount; ++i) {
    std::snprintf(key, sizeof key, sFormat, i);
    pValues[i] = ReadIniFlag(sSection, key, false, sPath);
  }
}
}  // namespace

// ---- CUser ----

bool CUser::Create(const char* sName) {
  if (!sName) return false;
  Clear();
  std::string name(sName);
  m_sName = QorCutUtf8(name, kMaxName);
  // Cut from the full name, not from m_sName, so the two length limits stay independent of each
  // other.
  m_sScoreName = QorCutUtf8(name, kMaxScoreName);
  m_sSubmitName = m_sScoreName;
  MakeGuidString(m_sGuid, true);
  return true;
}

void CUser::Clear() { *this = CUser(); }

bool CUser::Save(const char* sSection, const char* sPath) const {
  // False means a null argument only. Whether the values reached the disk is known from the
  // batch's Commit in CUserList::Save.
  if (!sSection || !sPath) return false;
  const char* s = sSection;
  // The keys must be written in the order KeyNames lists them: EndsInACutProfile recognises a file
  // cut short by comparing its last section with the start of that list. A new key belongs in
  // Save, Load and KeyNames alike.
  WriteIniText(s, "Name", m_sName, sPath);
  WriteIniText(s, "ScoreName", m_sScoreName, sPath);
  WriteIniText(s, "SubmitName", m_sSubmitName, sPath);
  WriteIniText(s, "Guid", m_sGuid, sPath);
  WriteIniInt(s, "NumPlays", m_nNumPlays, sPath);
  WriteIniInt(s, "DisableTips", m_bDisableTips ? 1 : 0, sPath);
  WriteIniInt(s, "MusicMute", m_bMusicMute ? 1 : 0, sPath);
  WriteIniInt(s, "DidSaveGameWarning", m_bDidSaveGameWarning ? 1 : 0, sPath);
  WriteIniInt(s, "DidFinishedGame", m_bDidFinishedGame ? 1 : 0, sPath);
  WriteIniInt(s, "DidFinishedGamePerfect", m_bDidFinishedGamePerfect ? 1 : 0, sPath);
  WriteIniInt64(s, "CareerEarnings", m_nCareerEarnings, sPath);
  SaveInts("Tip%i", m_nTip, kNumTips, s, sPath);
  SaveInts("LevelStatus%i", m_nLevelStatus, kNumLevels, s, sPath);
  SaveInts("LevelNumPlays%i", m_nLevelNumPlays, kNumLevels, s, sPath);
  char key[40];
  for (int i = 0; i < kNumLevels; ++i) {
    std::snprintf(key, sizeof key, "LevelBestTime%i", i);
    // Stored through a signed int and cast back in Load, so large times survive the trip:
    // 3000000000 is written as -1294967296 and read as 3000000000 again.
    WriteIniInt(s, key, static_cast<int>(m_nLevelBestTime[i]), sPath);
  }
  SaveFlags("CityGift%i", m_bCityGift, kNumCityGifts, s, sPath);
  SaveFlags("HouseConstructed%i", m_bHouseConstructed, kNumHouseTypes, s, sPath);
  SaveFlags("Upgrade%i", m_bUpgrade, kNumUpgrades, s, sPath);
  SaveInts("CasualLevelStatus%i", m_nCasualLevelStatus, kNumCasualLevels, s, sPath);
  return true;
}

bool CUser::Load(const char* sSection, const char* sPath) {
  if (!sSection || !sPath) return false;
  // Cleared first, so nothing of the slot's former profile remains. A missing section still
  // returns true and gives an empty profile, which CUserList::Load sorts out by its GUID and name.
  Clear();
  const char* s = sSection;
  // Texts are kept as the next save stores them.
  m_sName = IniStoredText(ReadIniText(s, "Name", "", kMaxName, sPath));
  m_sScoreName = IniStoredText(ReadIniText(s, "ScoreName", "", kMaxScoreName, sPath));
  m_sSubmitName = IniStoredText(ReadIniText(s, "SubmitName", "", kMaxScoreName, sPath));
  m_sGuid = IniStoredText(ReadIniText(s, "Guid", "", kMaxGuid, sPath));
  m_nNumPlays = ReadIniInt(s, "NumPlays", 0, sPath);
  m_bDisableTips = ReadIniFlag(s, "DisableTips", false, sPath);
  m_bMusicMute = ReadIniFlag(s, "MusicMute", false, sPath);
  m_bDidSaveGameWarning = ReadIniFlag(s, "DidSaveGameWarning", false, sPath);
  m_bDidFinishedGame = ReadIniFlag(s, "DidFinishedGame", false, sPath);
  m_bDidFinishedGamePerfect = ReadIniFlag(s, "DidFinishedGamePerfect", false, sPath);
  m_nCareerEarnings = ReadIniInt64(s, "CareerEarnings", 0, sPath);
  // Only the upper end is limited; negative earnings are kept as read.
  if (m_nCareerEarnings > kMaxCareerEarnings) m_nCareerEarnings = kMaxCareerEarnings;
  // Integers as stored, negative ones too (they are written back as read);
  // a status never above perfect.
  LoadInts("Tip%i", m_nTip, kNumTips, INT_MIN, INT_MAX, s, sPath);
  LoadInts("LevelStatus%i", m_nLevelStatus, kNumLevels, INT_MIN, 3, s, sPath);
  LoadInts("LevelNumPlays%i", m_nLevelNumPlays, kNumLevels, INT_MIN, INT_MAX, s, sPath);
  char key[40];
  for (int i = 0; i < kNumLevels; ++i) {
    std::snprintf(key, sizeof key, "LevelBestTime%i", i);
    m_nLevelBestTime[i] = static_cast<uint32_t>(ReadIniInt(s, key, 0, sPath));
  }
  LoadFlags("CityGift%i", m_bCityGift, kNumCityGifts, s, sPath);
  LoadFlags("HouseConstructed%i", m_bHouseConstructed, kNumHouseTypes, s, sPath);
  LoadFlags("Upgrade%i", m_bUpgrade, kNumUpgrades, s, sPath);
  LoadInts("CasualLevelStatus%i", m_nCasualLevelStatus, kNumCasualLevels, INT_MIN, 3, s, sPath);
  return true;
}

const std::vector<std::string>& CUser::KeyNames() {
  // Built once, on the first call, and shared from then on. The order is that of the writes in
  // Save, numbered keys included: all "Tip" keys come before "LevelStatus0".
  static const std::vector<std::string> s_Keys = [] {
    std::vector<std::string> k = {"Name",
                                  "ScoreName",
                                  "SubmitName",
                                  "Guid",
                                  "NumPlays",
                                  "DisableTips",
                                  "MusicMute",
                                  "DidSaveGameWarning",
                                  "DidFinishedGame",
                                  "DidFinishedGamePerfect",
                                  "CareerEarnings"};
    auto add = [&](const char* sFormat, int nCount) {
      char key[40];
      for (int i = 0; i < nCount; ++i) {
        std::snprintf(key, sizeof key, sFormat, i);
        k.push_back(key);
      }
    };
    add("Tip%i", kNumTips);
    add("LevelStatus%i", kNumLevels);
    add("LevelNumPlays%i", kNumLevels);
    add("LevelBestTime%i", kNumLevels);
    add("CityGift%i", kNumCityGifts);
    add("HouseConstructed%i", kNumHouseTypes);
    add("Upgrade%i", kNumUpgrades);
    add("CasualLevelStatus%i", kNumCasualLevels);
    return k;
  }();
  return s_Keys;
}

bool CUser::IsSafeGuid(const std::string& sGuid) {
  if (sGuid.empty()) return false;
  // Hex digits, braces and hyphens leave no slash or dot, so the GUID cannot lead a path out of
  // its folder. The layout is not checked: "ab" passes, "None" does not. The unsigned type
  // matters, as isxdigit is undefined for negative values.
  for (unsigned char c : sGuid) {
    if (!std::isxdigit(c) && c != '{' && c != '}' && c != '-') return false;
  }
  return true;
}

bool CUser::GetSaveFileName(std::string& sOut, int nMode) const {
  if (nMode != 0 && nMode != 1) return false;
  // The GUID comes from the settings file and ends up in a path.
  if (!IsSafeGuid(m_sGuid)) return false;
  // The folder is joined without a separator of its own. The name's form must agree with
  // IsSaveName in DataFiles.cpp, or the temporary files of interrupted saves are no longer
  // recognised at start. On failure sOut is left as it was.
  sOut = GetDataFolder() + (nMode == 0 ? "Tessarine_Career_" : "Tessarine_Casual_") + m_sGuid + ".sav";
  return true;
}

void CUser::ClearTips() {
  for (int& t : m_nTip) t = 0;
}

int CUser::GetLevelStatus(int nLevel) const { return (nLevel >= 1 && nLevel <= 37) ? m_nLevelStatus[nLevel] : 0; }

bool CUser::AreAllLevelsPerfect() const {
  // Levels 36 and 37 are not asked for, though they have a status too.
  for (int i = 1; i <= 35; ++i) {
    if (m_nLevelStatus[i] != 3) return false;
  }
  return true;
}

bool CUser::SetLevelStatus(int nLevel, int nStatus) {
  if (nLevel < 1 || nLevel > 37 || !IsCareer()) return false;
  // Sets the status outright and so can lower it; RaiseLevelStatus keeps the higher one. Both
  // refuse outside career mode, so casual play leaves the career's levels alone.
  m_nLevelStatus[nLevel] = nStatus;
  return true;
}

bool CUser::RaiseLevelStatus(int nLevel, int nStatus) {
  if (nLevel < 1 || nLevel > 37 || !IsCareer()) return false;
  // A perfect 3 followed by a 1 stays 3. The result is true even then: it tells that the level and
  // mode were valid, not that something changed.
  if (nStatus > m_nLevelStatus[nLevel]) m_nLevelStatus[nLevel] = nStatus;
  return true;
}

int CUser::GetHighestOpenLevel() const {
  // The first level with status 0 ends the search, whatever lies beyond it: with levels 2 to 4
  // started and 5 at 0, the result is 4. Level 1 is not tested, so the result is at least 1; with
  // no 0 up to 37 it is 35.
  for (int i = 2; i <= 37; ++i) {
    if (m_nLevelStatus[i] == 0) return i - 1;
  }
  return 35;
}

void CUser::CountLevelPlay(int nLevel) {
  if (nLevel < 0 || nLevel > 37 || !IsCareer()) return;
  // Stops at the largest int, since one more would overflow.
  if (m_nLevelNumPlays[nLevel] < 0x7fffffff) ++m_nLevelNumPlays[nLevel];
}

bool CUser::SetLevelBestTime(int nLevel, uint32_t nMs) {
  if (nLevel < 0 || nLevel > 37 || !IsCareer()) return false;
  uint32_t& best = m_nLevelBestTime[nLevel];
  // A best time of 0 means none yet, so the first time is taken. After 42000, a 45000 or another
  // 42000 is refused and 41000 replaces it.
  if (best != 0 && nMs >= best) return false;
  best = nMs;
  return true;
}

void CUser::ResetCareer() {
  for (int i = 0; i < kNumLevels; ++i) {
    m_nLevelStatus[i] = 0;
    m_nLevelNumPlays[i] = 0;
    m_nLevelBestTime[i] = 0;
  }
  for (bool& b : m_bCityGift) b = false;
  for (bool& b : m_bHouseConstructed) b = false;
  for (bool& b : m_bUpgrade) b = false;
  m_nCareerEarnings = 0;
  m_bDidFinishedGame = false;
  m_bDidFinishedGamePerfect = false;
  // Must follow the loop, which zeroes this level as well; it leaves level 1 open for the new
  // career. Names, tips, the profile's play count and the casual levels are not touched.
  m_nLevelStatus[1] = 1;
}

void CUser::UnlockAllCasualLevels() {
  for (int& s : m_nCasualLevelStatus) s = 1;
}

int CUser::GetCasualLevelStatus(int nCity) const {
  return (nCity >= 1 && nCity <= 9) ? m_nCasualLevelStatus[nCity] : 0;
}

bool CUser::SetCasualLevelStatus(int nCity, int nStatus) {
  // No career check here, unlike the level setters: casual statuses can be set in either mode.
  if (nCity < 1 || nCity > 9) return false;
  m_nCasualLevelStatus[nCity] = nStatus;
  return true;
}

void CUser::SkipTutorialLevels() {
  for (int i = 1; i <= 3; ++i) {
    // The skipped levels count as perfect for AreAllLevelsPerfect. Their 30-second best time is an
    // ordinary one that a faster run replaces.
    m_nLevelStatus[i] = 3;
    m_nLevelNumPlays[i] = 1;
    m_nLevelBestTime[i] = 30000;
  }
  m_bCityGift[1] = true;
}

// ---- CUserList ----

namespace {
CUserListHost g_NoUserListHost;
CUserListHost* g_pUserListHost = &g_NoUserListHost;
}  // namespace

std::string CUserListHost::GuestName() {
  char name[26];  // 25 characters, as every profile name
  GetLocalString("QXS_USER_GUEST", name, sizeof name, "Guest");
  return name;
}

CUserListHost& GetUserListHost() { return *g_pUserListHost; }
// Null brings back the default host, so the pointer is never null and callers need no test. The
// host is not owned and must outlive its use here.
void SetUserListHost(CUserListHost* pHost) { g_pUserListHost = pHost ? pHost : &g_NoUserListHost; }

CUserList::CUserList() = default;

void CUserList::Init() {
  Term();
  m_nCount = 0;
}

void CUserList::Term() { Reset(); }

void CUserList::Reset() {
  // Clears the slots only. The current user's copy and the snapshot of the file stay; Load clears
  // the current user itself.
  for (CUser& u : m_Users) u.Clear();
  m_nCount = 0;
}

// The pointer names a slot, not a profile: after DeleteByGuid the same address may hold the next
// profile.
CUser* CUserList::GetUser(int i) { return (i >= 0 && i < m_nCount) ? &m_Users[i] : nullptr; }

CUser* CUserList::FindByName(const char* sName) {
  if (!sName) return nullptr;
  for (int i = 0; i < m_nCount; ++i) {
    // Names may occur twice, as AddUser does not compare them; the first match wins. A GUID is
    // what identifies a profile.
    if (QorEqualNoCase(m_Users[i].m_sName, sName)) return &m_Users[i];
  }
  return nullptr;
}

CUser* CUserList::FindByGuid(const char* sGuid) {
  if (!sGuid) return nullptr;
  for (int i = 0; i < m_nCount; ++i) {
    if (m_Users[i].m_sGuid == sGuid) return &m_Users[i];
  }
  return nullptr;
}

bool CUserList::DeleteByGuid(const char* sGuid) {
  CUser* p = FindByGuid(sGuid);
  if (!p) return false;
  // The later profiles move down so that the used slots stay packed: deleting the first of A, B, C
  // leaves B, C and a cleared third slot. The current user's copy is not changed, even when it is
  // the deleted profile.
  for (int i = static_cast<int>(p - m_Users); i + 1 < m_nCount; ++i) m_Users[i] = m_Users[i + 1];
  m_Users[--m_nCount].Clear();
  return true;
}

bool CUserList::AddUser(const char* sName, bool bMakeCurrent) {
  if (!sName || !*sName || m_nCount >= kMaxUsers) return false;
  CUser& u = m_Users[m_nCount];
  if (!u.Create(sName)) return false;
  if (bMakeCurrent) m_CurrentUser.CopyFrom(u);
  // Counted only once the slot is filled, so a failed Create adds no profile.
  ++m_nCount;
  return true;
}

int CUserList::Save(const char* sPath, const char* sDefaultGuid, bool* pbWritten) {
  if (pbWritten) *pbWritten = false;
  if (!sPath) return m_nCount;
  qwin::ProfileWriteBatch batch(sPath);
  WriteIniInt("Misc", "NumUsers", m_nCount, sPath);
  WriteIniText("Misc", "DefaultUserGuid", sDefaultGuid ? sDefaultGuid : "None", sPath);
  char section[16];
  for (int i = 0; i < kMaxUsers; ++i) {
    std::snprintf(section, sizeof section, "User%i", i);
    if (i < m_nCount) {
      m_Users[i].Save(section, sPath);
    } else {
      // Unused slots are written as empty profiles, not skipped. Load accepts a section with a
      // usable GUID even above the count, so a deleted profile left in the file would come back,
      // and IsSoundSettingsText would reject the file.
      CUser().Save(section, sPath);
    }
  }
  const bool bWritten = batch.Commit();
  if (!bWritten) LogPrintf("WARNING - Unable to write the settings file %s\n", sPath);
  if (pbWritten) *pbWritten = bWritten;
  // Only a committed write updates the snapshot; after a failed one the changes still count as
  // unstored and can be tried again. Current() includes the current user's copy, so
  // StoreCurrentUser has to come before Save, or edits missing from the file would count as
  // stored.
  if (bWritten) {
    m_bForceUnstored = false;
    m_Stored = Current();
    m_Stored.sDefaultGuid = sDefaultGuid ? sDefaultGuid : "None";
  }
  return m_nCount;
}

int CUserList::Load(const char* sPath) {
  Reset();
  m_bForceUnstored = false;
  m_CurrentUser.Clear();
  if (!sPath) return 0;
  qwin::ProfileWriteBatch cache(sPath);  // one read of the file for all the keys
  int n = ReadIniInt("Misc", "NumUsers", 0, sPath);
  // A hand-edited count never reaches past the five slots.
  n = n < 0 ? 0 : (n > kMaxUsers ? kMaxUsers : n);
  // A damaged count loses no profile: every section with a usable GUID is
  // one, and so is a named section below the count (a lost GUID is made
  // anew). Empty slots add nothing.
  char section[16];
  bool bNewGuid[kMaxUsers] = {};
  for (int i = 0; i < kMaxUsers; ++i) {
    std::snprintf(section, sizeof section, "User%i", i);
    // The next free slot, not slot i, so gaps close: profiles in User0 and User2 land in slots 0
    // and 1. m_nCount never exceeds i here, which keeps the index in range.
    CUser& u = m_Users[m_nCount];
    u.Load(section, sPath);
    // With a count of 1, a named User0 without a GUID is kept, while a named User1 without one is
    // dropped.
    if (!CUser::IsSafeGuid(u.m_sGuid) && (i >= n || u.m_sName.empty())) {
      u.Clear();
      continue;
    }
    // Only an empty GUID is replaced. One with unusable characters stays as read, and
    // GetSaveFileName refuses it.
    if (u.m_sGuid.empty()) {
      MakeGuidString(u.m_sGuid, true);
      bNewGuid[m_nCount] = true;
    }
    ++m_nCount;
  }
  std::string def = ReadIniText("Misc", "DefaultUserGuid", "None", 80, sPath);
  if (!def.empty()) {
    // A default that matches no profile leaves the current user empty; EnsureCurrentUser then
    // falls back to the first slot.
    if (CUser* p = FindByGuid(def.c_str())) m_CurrentUser.CopyFrom(*p);
  }
  // What the file holds: a GUID made anew is not there yet.
  m_Stored = Current();
  m_Stored.sDefaultGuid = def;
  // The difference left here makes UnstoredChange report a major change, so WriteUnstored gets the
  // new GUID into the file.
  for (int i = 0; i < m_nCount; ++i)
    if (bNewGuid[i]) m_Stored.users[i].m_sGuid.clear();
  return m_nCount;
}

namespace {
// The keys of each profile section ("userN", folded) in file order, and the
// section the file ends in.
struct ProfileKeys {
  // Sections that appear twice are merged under one name, and a key counts once however often it
  // is written.
  std::map<std::string, std::set<std::string>> keys;
  std::string lastSection;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Folded(std::string_view s) {
  std::string out(Trimmed(s));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the profile sections' lines are folded: the others are passed over.
ProfileKeys ScanProfileKeys(const std::string& sText) {
  ProfileKeys out;
  std::set<std::string>* keys = nullptr;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\n', pos);
    if (end == std::string::npos) end = sText.size();
    const std::string_view t = Trimmed(std::string_view(sText.data() + pos, end - pos));
    pos = end + 1;
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
      // Set for every section, profile or not, since the cut test needs to know where the file
      // ends. Text after the bracket is ignored: "[User3] x" gives "user3".
      out.lastSection = Folded(t.substr(1, t.find(']') - 1));
      // The pointer stays valid while more sections are added, because a std::map does not move
      // its elements. It is null outside profile sections, which makes their keys pass unseen.
      keys = out.lastSection.rfind("user", 0) == 0 ? &out.keys[out.lastSection] : nullptr;
      continue;
    }
    const size_t eq = t.find('=');
    if (keys && eq != std::string_view::npos && t.front() != ';') keys->insert(Folded(t.substr(0, eq)));
  }
  return out;
}

// A file cut at a line end: it ends in a profile section that holds the
// first keys a save writes and no others, and the next of them is in another
// profile section of the file (an older layout lacks its keys everywhere, a
// hand edit leaves no such prefix).
bool EndsInACutProfile(const std::string& sText) {
  const ProfileKeys p = ScanProfileKeys(sText);
  if (p.lastSection.rfind("user", 0) != 0) return false;
  auto last = p.keys.find(p.lastSection);
  const std::set<std::string> none;
  const std::set<std::string>& mine = last == p.keys.end() ? none : last->second;
  const std::vector<std::string>& names = CUser::KeyNames();
  size_t k = 0;
  while (k < names.size() && mine.count(Folded(names[k]))) ++k;
  // k counts the leading names present. A last section with Name, ScoreName and SubmitName gives k
  // = 3 and next = "guid", so the file counts as cut if another profile has a Guid. With Name and
  // Guid alone, k is 1 but there are two keys: no prefix, so no cut. A bare header gives k = 0 and
  // is tested the same way.
  if (k == names.size() || mine.size() != k) return false;
  const std::string next = Folded(names[k]);
  for (const auto& [name, keys] : p.keys)
    if (name != p.lastSection && keys.count(next)) return true;
  return false;
}
}  // namespace

bool CUserList::IsSoundSettingsText(const std::string& sText) {
  return IsSoundSettingsText(sText, qwin::ProfileText(sText));
}

bool CUserList::IsSoundSettingsText(const std::string& sText, const qwin::ProfileText& text) {
  // Every write ends each of its lines; a cut one does not.
  if (sText.empty() || sText.back() != '\n' || EndsInACutProfile(sText)) return false;
  // The count as the reader takes it (a missing one is 0); the slots must
  // agree with it: a profile (a name and a usable GUID) in each slot below
  // it, none above. Missing keys and sections read as empty profiles.
  const int n = IniIntValue(text.Get("Misc", "NumUsers").c_str(), 0);
  // Load would clamp such a count and go on; here it makes the text unsound. A negative count acts
  // as 0, as it does in Load.
  if (n > kMaxUsers) return false;
  char section[16];
  for (int i = 0; i < kMaxUsers; ++i) {
    std::snprintf(section, sizeof section, "User%i", i);
    // (As the reader keeps it: cut to its length.)
    const bool bGuid = CUser::IsSafeGuid(IniStoredText(QorCutUtf8(text.Get(section, "Guid"), CUser::kMaxGuid)));
    if (i < n && (!bGuid || text.Get(section, "Name").empty())) return false;
    // With NumUsers=2, a usable GUID in User2 contradicts the count.
    if (i >= n && bGuid) return false;
  }
  return true;
}

void CUserList::CreateFirstUser() {
  CUserListHost& host = GetUserListHost();
  std::string name = host.PlatformUserName();
  name = QorCutUtf8(name, CUser::kMaxName);
  bool bGuest = name.empty();
  if (bGuest) name = QorCutUtf8(host.GuestName(), 26);
  // AddUser refuses an empty name, so a host without a guest name still gets a profile.
  if (name.empty()) name = "Guest";
  if (!AddUser(name.c_str(), true)) return;
  if (bGuest) m_Users[m_nCount - 1].m_sScoreName.clear();
  // AddUser made its copy before the guest's score name was cleared, so the copy is taken again.
  m_CurrentUser.CopyFrom(m_Users[m_nCount - 1]);
}

void CUserList::EnsureCurrentUser() {
  if (m_nCount == 0) {
    CreateFirstUser();
    return;
  }
  // An empty name marks that no user is current. The first profile then steps in without its score
  // name, cleared in the slot too so that slot and copy agree.
  if (!m_CurrentUser.m_sName.empty()) return;
  m_Users[0].m_sScoreName.clear();
  m_CurrentUser.CopyFrom(m_Users[0]);
}

bool CUserList::StoreCurrentUser() {
  CUser* p = FindByGuid(m_CurrentUser.m_sGuid.c_str());
  // An empty GUID must not match a slot, and a deleted profile is not brought back: without its
  // slot nothing is stored.
  if (!p || m_CurrentUser.m_sGuid.empty()) return false;
  p->CopyFrom(m_CurrentUser);
  return true;
}

CUserList::Snapshot CUserList::Current() const {
  Snapshot s;
  s.nCount = m_nCount;
  for (int i = 0; i < m_nCount; ++i) {
    s.users[i] = m_Users[i];
    // The current copy stands in for its slot, as if StoreCurrentUser had run, so edits not yet
    // put back are seen as changes.
    if (!m_CurrentUser.m_sGuid.empty() && m_Users[i].m_sGuid == m_CurrentUser.m_sGuid) s.users[i] = m_CurrentUser;
  }
  s.sDefaultGuid = m_CurrentUser.m_sGuid.empty() ? std::string("None") : m_CurrentUser.m_sGuid;
  return s;
}

CUserList::Change CUserList::UnstoredChange() const {
  if (m_bForceUnstored) return Change::kMajor;
  Snapshot now = Current();
  if (now == m_Stored) return Change::kNone;
  // The counters a level moves all the time wait for a later write.
  for (int i = 0; i < kMaxUsers; ++i) {
    // Earnings and tips are set equal to the stored ones before the second comparison. Earnings
    // going from 500 to 650 alone give kMinor; a changed level status beside them gives kMajor.
    now.users[i].m_nCareerEarnings = m_Stored.users[i].m_nCareerEarnings;
    std::copy(std::begin(m_Stored.users[i].m_nTip), std::end(m_Stored.users[i].m_nTip), now.users[i].m_nTip);
  }
  return now == m_Stored ? Change::kMinor : Change::kMajor;
}

bool CUserList::WriteUnstored() {
  if (UnstoredChange() == Change::kNone) return true;
  // Minor changes are written as well. The snapshot is not updated here but in Save, once its
  // write has succeeded.
  return GetUserListHost().WriteSettings();
}

void CUserList::SetScoreName(const char* sName) {
  // Even reading or setting the score name may create the first profile. The new name goes into
  // the current copy only and reaches the slot through StoreCurrentUser.
  EnsureCurrentUser();
  m_CurrentUser.m_sScoreName = QorCutUtf8(sName ? sName : "", CUser::kMaxScoreName);
}

std::string CUserList::GetScoreName() {
  EnsureCurrentUser();
  return m_CurrentUser.m_sScoreName;
}

CUserList& GetUserList() {
  static CUserList s_List;
  return s_List;
}

std::string GetPlatformUserName() {
  for (const char* var : {"USER", "LOGNAME"}) {
    const char* v = std::getenv(var);
    // A variable that is set but empty counts as unset, so LOGNAME gets its turn; with neither,
    // the result is empty.
    if (v && *v) return v;
  }
  return std::string();
}
