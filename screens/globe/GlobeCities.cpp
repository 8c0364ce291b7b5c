/*
 * Holds the globe's cities with their level buttons and gift points, and times the reveal of a
 * city's buttons one by one. SetUp refills the list from a fixed table and picks the selected
 * level; lookups then lead from a level to its city or point. StartReveal arms a countdown, and
 * the caller feeds frame times to StepReveal, taking one level at each REVEAL_BUTTON until
 * REVEAL_DONE. The accessors at the end hand out one shared list and one shared input record.
 */
#include "screens/globe/GlobeCities.h"

#include <cstdio>

#include "shell/users/UserList.h"

namespace {

// A city's levels are consecutive: nFirst 11 with nCount 5 means levels 11 to 15, and ax holds one
// x for each. Rows must stay in city order, because GetGlobeGiftPoint uses nCity - 1 as the index.
struct CityRow {
  int nCity, nameX, nameY, nFirst, nCount, buttonY;
  int ax[5];
};

constexpr CityRow kCities[kGlobeCityCount] = {
    {1, 129, 286, 1, 3, 383, {79, 129, 179}},
    {2, 385, 286, 4, 3, 383, {334, 384, 434}},
    {3, 640, 286, 7, 4, 383, {564, 614, 664, 714}},
    {4, 895, 286, 11, 5, 383, {805, 850, 895, 940, 985}},
    {5, 130, 579, 16, 5, 684, {41, 86, 131, 176, 221}},
    {6, 384, 579, 21, 5, 684, {296, 341, 386, 431, 476}},
    {7, 640, 578, 26, 5, 684, {551, 596, 641, 686, 731}},
    {8, 895, 581, 31, 5, 684, {805, 850, 895, 940, 985}},
};

// The islands' houses stand where the cities' names were first placed: the
// name ribbons (44 px high) sit that much higher, on the islands' top edge,
// and each gift (38 px) just above its ribbon, so all three read.
constexpr int kGlobeNameLift = 34;
constexpr int kGlobeGiftAboveName = 45;

bool InCareer(int nLevel) { return nLevel >= 1 && nLevel <= kGlobeLevelCount; }

}  // namespace

bool CGlobeCity::AddLevel(int nLevel, int x, int y) {
  if (static_cast<int>(m_Levels.size()) >= kGlobeMaxCityLevels) return false;
  m_Levels.push_back({nLevel, x, y});
  return true;
}

bool CGlobeCity::HasLevel(int nLevel) const {
  for (const GlobeLevel& l : m_Levels)
    if (l.nLevel == nLevel) return true;
  return false;
}

// One level with a status other than 0 is enough to open the city; a city without levels is
// closed.
bool CGlobeCity::IsOpen(const CUser& user) const {
  for (const GlobeLevel& l : m_Levels)
    if (user.GetLevelStatus(l.nLevel) != 0) return true;
  return false;
}

void CGlobeCity::Clear() { *this = CGlobeCity(); }

bool CGlobeCity::StartReveal() {
  // A call during a running reveal changes nothing, so the buttons already shown are not started
  // over.
  if (m_bRevealing) return false;
  m_bRevealing = true;
  m_nShown = 0;
  m_nCountdownMs = kGlobeRevealFirstMs;
  return true;
}

CGlobeCity::RevealStep CGlobeCity::StepReveal(int nFrameMs, GlobeLevel* pLevel) {
  if (!m_bRevealing) return REVEAL_IDLE;
  // A negative frame time counts as 0 and cannot lengthen the wait.
  m_nCountdownMs -= nFrameMs > 0 ? nFrameMs : 0;
  if (m_nCountdownMs > 0) return REVEAL_WAIT;
  // One level is handed out per call, however long the frame was. After the last one a further
  // full step passes before REVEAL_DONE, so a city of three levels gives three buttons and then
  // the end.
  if (m_nShown < static_cast<int>(m_Levels.size())) {
    if (pLevel) *pLevel = m_Levels[m_nShown];
    ++m_nShown;
    m_nCountdownMs = kGlobeRevealStepMs;
    return REVEAL_BUTTON;
  }
  m_bRevealing = false;
  return REVEAL_DONE;
}

CGlobeCityList::CGlobeCityList() = default;

int CGlobeCityList::PickSelectedLevel(const CUser& user, int nCareerLevel) {
  int n = nCareerLevel;
  // The level after a passed one is kept while still locked: the guide opens
  // it as it reveals its city.
  const bool bNext = InCareer(n) && n > 1 && user.GetLevelStatus(n - 1) >= 2;
  if (!InCareer(n) || (user.GetLevelStatus(n) == 0 && !bNext)) n = user.GetHighestOpenLevel();
  return InCareer(n) ? n : 1;
}

bool CGlobeCityList::AddCity(int nCity, int nameX, int nameY) {
  if (m_nCities >= kGlobeMaxCities) return false;
  CGlobeCity& c = m_aCities[m_nCities++];
  // The slot may hold levels or a reveal from earlier use, so it is emptied before it is filled.
  c.Clear();
  c.m_nCity = nCity;
  c.m_ptName = {nameX, nameY};
  return true;
}

bool CGlobeCityList::SetUp(const CUser& user, int nCareerLevel, bool bSelectLevel) {
  Clear();
  m_bSelectLevel = bSelectLevel;
  m_nSelectedLevel = PickSelectedLevel(user, nCareerLevel);
  for (const CityRow& r : kCities) {
    if (!AddCity(r.nCity, r.nameX, r.nameY - kGlobeNameLift)) return false;
    // AddCity has just raised the count, so the last slot is the city of this row.
    CGlobeCity& c = m_aCities[m_nCities - 1];
    for (int i = 0; i < r.nCount; ++i)
      if (!c.AddLevel(r.nFirst + i, r.ax[i], r.buttonY)) return false;
  }
  return true;
}

void CGlobeCityList::Clear() {
  for (CGlobeCity& c : m_aCities) c.Clear();
  m_nCities = 0;
}

CGlobeCity* CGlobeCityList::GetCity(int nCity) {
  for (int i = 0; i < m_nCities; ++i)
    if (m_aCities[i].m_nCity == nCity) return &m_aCities[i];
  return nullptr;
}

CGlobeCity* CGlobeCityList::GetCityOfLevel(int nLevel) {
  for (int i = 0; i < m_nCities; ++i)
    if (m_aCities[i].HasLevel(nLevel)) return &m_aCities[i];
  return nullptr;
}

bool CGlobeCityList::GetLevelPoint(int nLevel, POINT* pPt) const {
  for (int i = 0; i < m_nCities; ++i)
    for (const GlobeLevel& l : m_aCities[i].m_Levels)
      if (l.nLevel == nLevel) {
        if (pPt) *pPt = {l.x, l.y};
        return true;
      }
  return false;
}

bool CGlobeCityList::IsAnyRevealing() const {
  for (int i = 0; i < m_nCities; ++i)
    if (m_aCities[i].m_bRevealing) return true;
  return false;
}

std::string GetGlobeButtonSetName(int nLevel, bool bPerfect) {
  char s[48];
  // Levels are padded to two digits: a perfect level 7 gives GLOBE_BUTTONS_LEVEL07_PERFECT.
  std::snprintf(s, sizeof s, "GLOBE_BUTTONS_LEVEL%02i%s", nLevel, bPerfect ? "_PERFECT" : "");
  return s;
}

void UnlockGlobeCareer(CUser& user) {
  for (int l = 2; l <= 37; ++l) user.RaiseLevelStatus(l, 1);
  for (int c = 1; c <= 7; ++c) user.m_bCityGift[c] = true;
}

CGlobeCityList& GetGlobeCities() {
  // Made on first use and kept until the program ends. Pointers from GetCity stay valid, but the
  // next SetUp changes what they point to.
  static CGlobeCityList s_Cities;
  return s_Cities;
}

bool GetGlobeGiftPoint(int nCity, POINT* pPt) {
  if (nCity < 1 || nCity > kGlobeCityCount) return false;
  const CityRow& r = kCities[nCity - 1];
  // City 1 gives x 129 and y 207, which is 286 less 34 for the ribbon's lift and 45 for the gift.
  // For an unknown city the point is left untouched.
  if (pPt) *pPt = {r.nameX, r.nameY - kGlobeNameLift - kGlobeGiftAboveName};
  return true;
}

GlobeFrameInput& GetGlobeFrameInput() {
  static GlobeFrameInput s_Input;
  return s_Input;
}
