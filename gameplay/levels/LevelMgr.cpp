/*
 * Builds and keeps the record of the level in play, which other code reads through one shared
 * manager. Loading by number clears the record, copies a row of the career or casual table, fills
 * times still at zero from per-level defaults and, outside casual mode, lets an info file override
 * the result; each step builds on the one before, so the order matters. City, title and goal
 * queries then answer from the record or the career table. A save block holds level, mode and
 * record in a fixed field order, and reading one replaces the current level only after its checks
 * pass.
 */
#include "gameplay/levels/LevelMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/GoalKindNames.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

// Rows are filled by position, so a new field must go in the same place in every row. A zero in
// expert, sellFirst or damageFirst asks Load for a default: level 1 gets half of its 600 seconds,
// 300, as expert time, while level 10 keeps its 450. Goals that a row leaves out are zero.
struct CareerRow {
  int time, seed, money, workers, materials, blueprints, city, hood;
  LevelGoal goals[kLevelGoals];
  int expert, sellFirst, damageFirst;
};

// Index = level - 1.
const CareerRow kCareer[kCareerLevels] = {
    {600, 2001, 250000, 3, 250, 1, 1, 1, {{8, 2, 0}}, 0, 0, 0},
    {600, 1482, 250000, 3, 1500, 1, 1, 2, {{6, 2, 0}, {9, 4000, 0}}, 0, 10, 0},
    {600, 1483, 50000, 3, 40, 1, 1, 3, {{8, 2, 0}, {7, 2, 0}, {1, 115000, 0}}, 0, 10, 0},
    {600, 1888, 75000, 3, 750, 1, 2, 1, {{4, 2, 0}, {2, 2, 1}, {9, 4000, 0}}, 0, 0, 0},
    {300, 1986, 25000, 3, 250, 2, 2, 2, {{2, 2, 3}, {9, 6000, 0}}, 0, 0, 15},
    {300, 1355, 75000, 3, 750, 2, 2, 3, {{4, 10, 0}, {2, 10, 1}, {9, 7000, 0}}, 0, 0, 0},
    {300, 1382, 75000, 3, 750, 2, 3, 1, {{4, 3, 0}, {2, 3, 3}, {9, 14000, 0}}, 0, 0, 0},
    {300, 1383, 25000, 3, 750, 3, 3, 2, {{2, 3, 4}, {1, 150000, 0}, {9, 25000, 0}}, 0, 0, 0},
    {300, 1384, 75000, 3, 750, 3, 3, 3, {{4, 8, 0}, {2, 8, 1}, {9, 16000, 1}}, 0, 0, 0},
    {300, 1385, 90000, 3, 750, 3, 3, 4, {{4, 11, 0}, {2, 11, 1}, {9, 17000, 1}}, 450, 0, 0},
    {600, 1385, 100000, 4, 750, 3, 4, 1, {{4, 4, 0}, {2, 4, 2}, {9, 18000, 1}}, 0, 0, 0},
    {600, 1386, 100000, 4, 750, 4, 4, 2, {{2, 8, 1}, {11, 1, 0}, {1, 250000, 0}}, 0, 0, 0},
    {600, 1387, 100000, 4, 750, 4, 4, 3, {{4, 7, 0}, {2, 7, 1}, {9, 25000, 1}}, 0, 0, 0},
    {600, 1388, 100000, 4, 750, 4, 4, 4, {{2, 4, 3}, {9, 30000, 0}}, 0, 0, 0},
    {600, 1388, 100000, 4, 750, 4, 4, 5, {{2, 7, 1}, {14, 1, 0}, {9, 32000, 0}}, 0, 0, 0},
    {600, 1389, 100000, 4, 750, 4, 5, 1, {{10, 2, 0}, {9, 35000, 1}}, 0, 0, 0},
    {600, 1390, 100000, 4, 750, 4, 5, 2, {{4, 5, 0}, {2, 5, 1}, {9, 40000, 0}}, 0, 0, 0},
    {600, 1391, 100000, 4, 750, 5, 5, 3, {{13, 5, 1}, {9, 50000, 0}}, 0, 0, 0},
    {600, 1392, 100000, 4, 750, 5, 5, 4, {{13, 5, 2}, {9, 60000, 0}}, 0, 0, 0},
    {600, 1392, 100000, 4, 750, 5, 5, 5, {{4, 9, 0}, {2, 9, 1}, {2, 5, 5}}, 0, 0, 0},
    {600, 1409, 100000, 5, 750, 5, 6, 1, {{4, 12, 0}, {2, 12, 1}, {9, 65000, 0}}, 0, 0, 0},
    {600, 1409, 100000, 5, 750, 5, 6, 2, {{2, 9, 1}, {12, 1, 0}, {16, 1, 0}}, 0, 0, 0},
    {600, 1411, 100000, 5, 750, 5, 6, 3, {{13, 3, 1}, {13, 4, 1}, {13, 5, 1}}, 0, 0, 0},
    {600, 1412, 100000, 3, 750, 5, 6, 4, {{1, 2000000, 0}}, 0, 0, 0},
    {600, 1412, 100000, 5, 750, 5, 6, 5, {{4, 13, 0}, {2, 13, 1}, {9, 75000, 0}}, 100, 0, 0},
    {600, 1422, 100000, 5, 1000, 5, 7, 1, {{4, 6, 0}, {2, 6, 1}, {9, 80000, 0}}, 0, 0, 0},
    {600, 1423, 100000, 5, 1000, 6, 7, 2, {{13, 6, 3}, {2, 9, 1}, {12, 1, 0}, {102, 2, 4}}, 0, 0, 0},
    {600, 1424, 100000, 5, 1000, 6, 7, 3, {{2, 6, 5}, {9, 150000, 0}, {17, 0, 0}}, 0, 0, 0},
    {600, 1425, 100000, 5, 1000, 6, 7, 4, {{2, 7, 1}, {1, 3000000, 0}}, 0, 0, 0},
    {600, 1425, 130000, 5, 1000, 6, 7, 5, {{4, 14, 0}, {2, 14, 1}, {9, 200000, 0}}, 0, 0, 0},
    {600, 1426, 150000, 5, 1250, 6, 8, 1, {{4, 15, 0}, {2, 15, 1}, {9, 250000, 0}}, 0, 0, 0},
    {600, 1427, 150000, 5, 1250, 6, 8, 2, {{13, 6, 3}, {2, 5, 4}, {2, 4, 5}}, 0, 0, 0},
    {600, 1428, 150000, 5, 1250, 6, 8, 3, {{4, 16, 0}, {2, 16, 1}, {9, 350000, 0}}, 0, 0, 0},
    {600, 1429, 150000, 5, 1250, 6, 8, 4, {{1, 10000000, 0}}, 0, 0, 0},
    {600, 1430, 150000, 5, 1250, 6, 8, 5, {{2, 17, 1}, {1, 15000000, 0}, {9, 500000, 0}}, 0, 0, 0},
};

// What the towns have in common is not here but in Load: 600 seconds, one blueprint, hood 1 and a
// single goal of type 1 with goalMoney as its amount.
struct CasualRow {
  int seed, money, workers, materials, city, mapLevel, goalMoney;
};

// Index = town - 1. mapLevel borrows the picture and plots of a career level: town 1 uses Level07
// for both, with its own layout, Endless1.
const CasualRow kCasual[kCasualTowns] = {
    {3031, 100000, 4, 500, 3, 7, 1000000},    {1582, 100000, 4, 500, 4, 11, 2500000},
    {1783, 150000, 6, 750, 5, 17, 5000000},   {9888, 150000, 6, 750, 6, 24, 10000000},
    {1776, 250000, 8, 1000, 7, 28, 25000000}, {2986, 250000, 8, 1000, 8, 32, 50000000},
};

// A time's value at the first and last level of each mode; Load interpolates between them. The
// member pointer lets one loop fill all these fields.
struct TimingDefault {
  int32_t LevelInfo::*field;
  int careerFirst, careerLast, casualFirst, casualLast;
};

// Career DamageFirstTimeSecs falls from 90 at level 1 to 30 at level 35, so level 18, halfway,
// gets 60. A time that the level's row sets itself is left alone, such as the 15 of level 5.
const TimingDefault kTimingDefaults[] = {
    {&LevelInfo::SellFirstTimeSecs, 45, 30, 30, 30},        {&LevelInfo::DamageFirstTimeSecs, 90, 30, 90, 30},
    {&LevelInfo::DamageGameIntervalSecs, 45, 30, 45, 20},   {&LevelInfo::DamageHouseIntervalSecs, 60, 45, 90, 45},
    {&LevelInfo::TaxesFirstTimeSecs, 120, 60, 120, 60},     {&LevelInfo::TaxesCompoundIntervalSecs, 45, 15, 45, 15},
    {&LevelInfo::TaxesHouseIntervalSecs, 180, 90, 180, 90},
};

// Times a level file may set: up to a million seconds, so that they stay
// valid millisecond counts.
constexpr int kMaxFileSecs = 1000000;

// Ties a key of the level file to its record field and to the highest value the file may give it;
// the lowest is 0 for all of them.
struct FileKey {
  const char* key;
  int32_t LevelInfo::*field;
  int max;
};

const FileKey kFileKeys[] = {
    {"LevelTimeSecs", &LevelInfo::LevelTimeSecs, kMaxFileSecs},
    {"LevelExpertTimeSecs", &LevelInfo::LevelExpertTimeSecs, kMaxFileSecs},
    {"SellFirstTimeSecs", &LevelInfo::SellFirstTimeSecs, kMaxFileSecs},
    {"DamageFirstTimeSecs", &LevelInfo::DamageFirstTimeSecs, kMaxFileSecs},
    {"DamageGameIntervalSecs", &LevelInfo::DamageGameIntervalSecs, kMaxFileSecs},
    {"DamageHouseIntervalSecs", &LevelInfo::DamageHouseIntervalSecs, kMaxFileSecs},
    {"TaxesFirstTimeSecs", &LevelInfo::TaxesFirstTimeSecs, kMaxFileSecs},
    {"TaxesHouseIntervalSecs", &LevelInfo::TaxesHouseIntervalSecs, kMaxFileSecs},
    {"TaxesCompoundIntervalSecs", &LevelInfo::TaxesCompoundIntervalSecs, kMaxFileSecs},
    {"PlayerStartMoney", &LevelInfo::PlayerStartMoney, kMoneyCap},
    {"PlayerStartWorkers", &LevelInfo::PlayerStartWorkers, kWorkersCap},
    {"PlayerStartMaterials", &LevelInfo::PlayerStartMaterials, kMaterialsCap},
};

// Picture and plots share one name, and a null layout takes that name too, which is how career
// levels get all three from their number.
void SetMapNames(LevelInfo& info, int nMapLevel, const char* sLayout) {
  char s[32];
  std::snprintf(s, sizeof(s), "Level%02i", nMapLevel);
  QorCopyCut(info.houseModelSet, "Normal");
  QorCopyCut(info.mapPicture, s);
  QorCopyCut(info.plotsFile, s);
  QorCopyCut(info.layoutFile, sLayout ? sLayout : s);
}

int ClampInt(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

}  // namespace

// LevelInfo has no initialisers of its own, so without this the record would be indeterminate
// until the first Load. It is plain data, which makes memset valid here.
CLevelMgr::CLevelMgr() { std::memset(&m_Info, 0, sizeof(m_Info)); }

// Reads the table and not the record, so it also answers for levels that are not loaded. The range
// test guards the index nLevel - 1, and the 0 given outside it matches no city.
int CLevelMgr::GetBuiltInCity(int nLevel) {
  return (nLevel >= 1 && nLevel <= kCareerLevels) ? kCareer[nLevel - 1].city : 0;
}

// Pads to two digits, so 5 gives MAPS_LEVELS_CAREER05.QXF; a three-digit level gets a longer name.
// snprintf cuts the name if nSize is too small.
void CLevelMgr::MakeLevelFileName(char* sOut, size_t nSize, int nLevel) {
  std::snprintf(sOut, nSize, "MAPS_LEVELS_CAREER%02i.QXF", nLevel);
}

// Any mode but 1 is handled as career. A level past the end of its table still loads, with its
// number and the default intervals, but its money, goals and city start at zero; in career its
// file can still supply money and goals.
void CLevelMgr::Load(int nLevel, int nMode) {
  nLevel = ClampInt(nLevel, 1, 999);
  m_nLevel = nLevel;
  m_nMode = nMode;
  // Clearing first matters twice: nothing of the previous level survives, and zero is what marks a
  // time as unset further down.
  std::memset(&m_Info, 0, sizeof(m_Info));
  LevelInfo& info = m_Info;
  info.level = nLevel;

  const bool bCasual = nMode == 1;
  if (!bCasual && nLevel <= kCareerLevels) {
    const CareerRow& r = kCareer[nLevel - 1];
    info.LevelTimeSecs = r.time;
    info.LevelExpertTimeSecs = r.expert;
    info.seed = r.seed;
    info.SellFirstTimeSecs = r.sellFirst;
    info.DamageFirstTimeSecs = r.damageFirst;
    SetMapNames(info, nLevel, nullptr);
    info.PlayerStartMoney = r.money;
    info.PlayerStartWorkers = r.workers;
    info.PlayerStartMaterials = r.materials;
    info.startBlueprints = r.blueprints;
    info.mayor = info.city = r.city;
    info.hood = r.hood;
    std::memcpy(info.goals, r.goals, sizeof(info.goals));
  } else if (bCasual && nLevel <= kCasualTowns) {
    const CasualRow& r = kCasual[nLevel - 1];
    char sLayout[32];
    std::snprintf(sLayout, sizeof(sLayout), "Endless%i", nLevel);
    info.LevelTimeSecs = 600;
    info.seed = r.seed;
    SetMapNames(info, r.mapLevel, sLayout);
    info.PlayerStartMoney = r.money;
    info.PlayerStartWorkers = r.workers;
    info.PlayerStartMaterials = r.materials;
    info.startBlueprints = 1;
    info.mayor = info.city = r.city;
    info.hood = 1;
    info.goals[0] = {1, r.goalMoney, 0};
  }

  const int nLast = bCasual ? kCasualTowns : kCareerLevels;
  // Half the level time, 300 for a 600-second level. This runs before the file is read, so a file
  // that changes only LevelTimeSecs leaves the expert time computed here.
  if (info.LevelExpertTimeSecs == 0) info.LevelExpertTimeSecs = info.LevelTimeSecs / 2;
  for (const TimingDefault& d : kTimingDefaults) {
    int32_t& field = info.*d.field;
    if (field != 0) continue;
    field = bCasual ? LerpClamped(1, nLast, d.casualFirst, d.casualLast, nLevel)
                    : LerpClamped(1, nLast, d.careerFirst, d.careerLast, nLevel);
  }

  // Casual towns take nothing from an info file, so their record is final at this point.
  if (bCasual) return;
  char sName[64];
  MakeLevelFileName(sName, sizeof(sName), nLevel);
  CQorInfo file;
  bool bRead;
  // The request lasts for one load and is used up only while the debug switch is on; with the
  // switch off it stays set for a later load.
  if (m_bDevReload && GetDebugSwitch()) {
    m_bDevReload = false;
    std::string sPath = GetDataFolder() + "DevLevels/" + sName;
    bRead = file.Load(sPath.c_str(), nullptr);
  } else {
    bRead = file.Load(sName, m_pRez ? m_pRez : &GetRezFileSource());
  }
  // An unreadable file is not an error: the built-in values and defaults simply stand.
  if (bRead) ApplyLevelFile(file);
}

// Overrides the record key by key. Each read passes the current value as its fallback, so a
// missing key keeps it, within the clamp. A 0 in the file stays 0, because the timing defaults
// have already been applied.
void CLevelMgr::ApplyLevelFile(const CQorInfo& file) {
  const char* kSection = "Goals";
  for (const FileKey& k : kFileKeys) {
    int32_t& field = m_Info.*k.field;
    field = ClampInt(file.GetInt(kSection, k.key, field), 0, k.max);
  }
  for (int i = 0; i < kLevelGoals; ++i) {
    char sKey[32];
    LevelGoal& g = m_Info.goals[i];
    std::snprintf(sKey, sizeof(sKey), "Goal%i_Type", i + 1);
    const char* sType = file.GetString(kSection, sKey, nullptr);
    if (sType) {
      int nKind = GoalKindFromName(sType);
      // An unknown name leaves the built-in type in place, but NONE is 0 and does get through, so
      // a file can blank a type. The two data values are read whether or not a type is given.
      if (nKind >= 0) g.type = nKind;
    }
    std::snprintf(sKey, sizeof(sKey), "Goal%i_Data1", i + 1);
    g.data1 = file.GetInt(kSection, sKey, g.data1);
    std::snprintf(sKey, sizeof(sKey), "Goal%i_Data2", i + 1);
    g.data2 = file.GetInt(kSection, sKey, g.data2);
  }
}

// A bad index leaves the outputs untouched, so callers must test the result. A slot the level does
// not use still returns true, with zeros.
bool CLevelMgr::GetGoal(int i, int& nType, int& nData1, int& nData2) const {
  if (i < 0 || i >= kLevelGoals) return false;
  nType = m_Info.goals[i].type;
  nData1 = m_Info.goals[i].data1;
  nData2 = m_Info.goals[i].data2;
  return true;
}

bool CLevelMgr::IsTutorialLevel() const { return m_nMode == 0 && m_nLevel >= 1 && m_nLevel <= 3; }

// Compares the city with that of the following level: 3 is in city 1 and 4 in city 2, so 3 returns
// true. From 35 up the answer needs no lookup, since the table has no following level.
bool CLevelMgr::IsLastLevelOfCity() const {
  if (m_nMode != 0) return false;
  if (m_nLevel >= kCareerLevels) return true;
  return GetBuiltInCity(m_nLevel + 1) != GetBuiltInCity(m_nLevel);
}

// Searches upwards and so finds the first level of the next city: from level 5 in city 2 it gives
// 7. The current city comes from the record, the others from the table. Level 34 can stop early
// because 35, the one level above it, is in the same city.
int CLevelMgr::GetNextCityLevel() const {
  if (m_nMode != 0 || m_Info.city >= kCities || m_nLevel >= kCareerLevels - 1) return -1;
  for (int n = m_nLevel + 1; n <= kCareerLevels; ++n)
    if (GetBuiltInCity(n) != m_Info.city) return n;
  return -1;
}

// Searches downwards and so lands on the last level of the previous city, not its first: from
// level 8 in city 3 it gives 6. A level beyond 35 starts the search at 35, the end of the table.
int CLevelMgr::GetPrevCityLevel() const {
  if (m_nMode != 0 || m_Info.city <= 1 || m_nLevel <= 1) return -1;
  for (int n = (m_nLevel > kCareerLevels ? kCareerLevels : m_nLevel - 1); n >= 1; --n)
    if (GetBuiltInCity(n) != m_Info.city) return n;
  return -1;
}

// Returns a member buffer that each call rewrites, including the call inside GetTitle, so copy the
// text to keep it. A city outside 1..8 gives an empty text.
const char* CLevelMgr::GetCityName(bool bUpperCase) {
  m_sCityName[0] = 0;
  if (m_Info.city >= 1 && m_Info.city <= kCities) {
    char sKey[32];
    std::snprintf(sKey, sizeof(sKey), "QXS_LEVELMGR_CITY_%i", m_Info.city);
    GetLocalString(sKey, m_sCityName, sizeof(m_sCityName));
    // toupper changes one byte at a time, and the cast is needed because a negative char value is
    // undefined for it.
    if (bUpperCase && IsGameEnglish())
      for (char* p = m_sCityName; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return m_sCityName;
}

// The tutorial test must come before the career branch, because levels 1 to 3 are career levels
// too. The casual text takes just the city; the other two also take the level number.
const char* CLevelMgr::GetTitle() {
  std::string sCity = GetCityName(true);
  if (m_nMode == 1)
    FormatLocalString(m_sTitle, "QXS_LEVELMGR_TITLE_CASUAL", sCity.c_str());
  else if (IsTutorialLevel())
    FormatLocalString(m_sTitle, "QXS_LEVELMGR_TITLE_TUTORIAL", sCity.c_str(), m_nLevel);
  else
    FormatLocalString(m_sTitle, "QXS_LEVELMGR_TITLE_CAREER", sCity.c_str(), m_nLevel);
  return m_sTitle;
}

namespace {
// The record's int32 fields before and after its four names, in order.
int32_t LevelInfo::*const kHeadFields[] = {
    &LevelInfo::level,
    &LevelInfo::LevelTimeSecs,
    &LevelInfo::LevelExpertTimeSecs,
    &LevelInfo::seed,
    &LevelInfo::SellFirstTimeSecs,
    &LevelInfo::DamageFirstTimeSecs,
    &LevelInfo::DamageGameIntervalSecs,
    &LevelInfo::DamageHouseIntervalSecs,
    &LevelInfo::TaxesFirstTimeSecs,
    &LevelInfo::TaxesHouseIntervalSecs,
    &LevelInfo::TaxesCompoundIntervalSecs,
};
// Save and Load walk both lists in this order, so moving, adding or removing an entry changes the
// layout and makes blocks already saved unreadable.
int32_t LevelInfo::*const kTailFields[] = {
    &LevelInfo::PlayerStartMoney,
    &LevelInfo::PlayerStartWorkers,
    &LevelInfo::PlayerStartMaterials,
    &LevelInfo::startBlueprints,
    &LevelInfo::mayor,
    &LevelInfo::city,
    &LevelInfo::hood,
};
}  // namespace

// Writes level and mode, then the record field by field: 8 + 632 = 640 bytes, the value of
// kSaveSize. Each text has a fixed field of 128 bytes, however short it is.
BYTE* CLevelMgr::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(m_nLevel);
  out.PutInt(m_nMode);
  const LevelInfo& info = m_Info;
  for (auto f : kHeadFields) out.PutInt(info.*f);
  out.PutText(info.houseModelSet, 128);
  out.PutText(info.mapPicture, 128);
  out.PutText(info.plotsFile, 128);
  out.PutText(info.layoutFile, 128);
  for (auto f : kTailFields) out.PutInt(info.*f);
  for (const LevelGoal& g : info.goals) {
    out.PutInt(g.type);
    out.PutInt(g.data1);
    out.PutInt(g.data2);
  }
  return out.Finish();
}

// Reads in the order Save writes, into a local record that is assigned only after the checks, so a
// short or invalid block returns null with the current level intact. The accepted levels, 1 to
// 999, are the range the other Load clamps to.
const BYTE* CLevelMgr::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  int32_t nLevel = in.GetInt();
  int32_t nMode = in.GetInt();
  LevelInfo info;
  std::memset(&info, 0, sizeof(info));
  for (auto f : kHeadFields) info.*f = in.GetInt();
  in.GetText(info.houseModelSet, 128);
  in.GetText(info.mapPicture, 128);
  in.GetText(info.plotsFile, 128);
  in.GetText(info.layoutFile, 128);
  for (auto f : kTailFields) info.*f = in.GetInt();
  for (LevelGoal& g : info.goals) {
    g.type = in.GetInt();
    g.data1 = in.GetInt();
    g.data2 = in.GetInt();
  }
  if (!in.Ok() || nLevel < 1 || nLevel > 999 || nMode < 0 || nMode > 1) return nullptr;
  m_nLevel = nLevel;
  m_nMode = nMode;
  m_Info = info;
  return in.Finish();
}

CLevelMgr& GetLevelMgr() {
  static CLevelMgr s;
  return s;
}

// The product is 64-bit because a large LevelTimeSecs times 1000 would overflow an int; a result
// above the int maximum is cut to it. With 600 seconds and 45000 ms played it gives 555000, and
// once the time has run out it stays at 0.
int GetLevelTimeLeftMs() {
  const long long nLeft =
      static_cast<long long>(GetLevelMgr().GetInfo().LevelTimeSecs) * 1000 - GetPlayClock().GetLevelTime();
  return nLeft > 0 ? static_cast<int>(std::min<long long>(nLeft, 0x7fffffff)) : 0;
}
