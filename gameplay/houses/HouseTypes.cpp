/*
 * Supplies the fixed data of each house type, such as prices, job costs, sprite sizes and default
 * upgrades, and the texts that go with them. The constant rows are copied once, on first use, into
 * a writable table that the lookups share. Numbers can be read at once, but type names stay empty
 * until InitHouseTypeTexts has filled them. Lookups with an unknown type give null, zero, an empty
 * string or a default instead of reading outside the tables.
 */
#include "gameplay/houses/HouseTypes.h"

#include <cstdio>
#include <cstring>

#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"

namespace {

// Rows are filled by position, so a new member must be added at the same place in each row. The
// arrays are copied bytewise into HouseTypeInfo and must match its arrays in type and length.
struct HouseRow {
  const char* suffix;
  int32_t values[5];
  int32_t rents[5];
  int32_t permit;
  HouseJobCost upgrade[4];
  HouseJobCost repair[2];
  HouseJobCost demolish;
  HouseJobCost construct;
  HouseJobCost inspect;
};

// The row position is the type number, from 0 for LOT to 18 for COSTMART, and must not be
// reordered. The five values and rents belong to 0 to 4 finished upgrades. Lots and buildings give
// only the first value; the remaining entries become 0, so they earn no rent.
const HouseRow kRows[kHouseTypeCount] = {
    {"LOT", {25000}, {}, 0, {}, {}, {}, {}, {}},
    {"1BR",
     {50000, 55000, 60000, 65000, 70000},
     {750, 900, 1200, 1650, 2250},
     2000,
     {{1, 5, 15}, {1, 7, 30}, {1, 10, 45}, {2, 12, 60}},
     {{1, 5, 40}, {1, 10, 25}},
     {2, 10, 25},
     {1, 12, 75},
     {1, 10, 0}},
    {"2BR",
     {75000, 82500, 90000, 97500, 105000},
     {1500, 1800, 2400, 3300, 4500},
     4000,
     {{1, 5, 30}, {1, 7, 60}, {2, 10, 90}, {3, 12, 120}},
     {{1, 5, 15}, {2, 10, 45}},
     {2, 10, 50},
     {2, 15, 150},
     {1, 12, 0}},
    {"3BR",
     {150000, 165000, 180000, 195000, 211000},
     {3000, 3600, 4800, 6600, 9000},
     7500,
     {{2, 5, 60}, {2, 10, 120}, {2, 12, 180}, {3, 15, 240}},
     {{2, 5, 30}, {3, 10, 90}},
     {3, 10, 100},
     {3, 15, 300},
     {2, 12, 0}},
    {"4BR",
     {300000, 330000, 360000, 390000, 420000},
     {6000, 7200, 9600, 13200, 18000},
     15000,
     {{2, 7, 120}, {2, 12, 240}, {3, 15, 360}, {4, 18, 480}},
     {{3, 7, 60}, {5, 12, 180}},
     {5, 10, 200},
     {5, 15, 600},
     {3, 12, 0}},
    {"5BR",
     {600000, 660000, 720000, 780000, 840000},
     {12000, 14400, 19200, 26400, 36000},
     30000,
     {{2, 7, 240}, {3, 12, 480}, {3, 15, 720}, {4, 18, 960}},
     {{4, 7, 120}, {6, 12, 360}},
     {7, 10, 400},
     {7, 15, 1200},
     {4, 12, 0}},
    {"6BR",
     {1200000, 1320000, 1440000, 1560000, 1680000},
     {25000, 30000, 40000, 50000, 60000},
     60000,
     {{3, 7, 500}, {3, 12, 1000}, {4, 15, 1500}, {5, 18, 2000}},
     {{6, 7, 250}, {8, 12, 750}},
     {9, 10, 500},
     {9, 15, 2500},
     {6, 12, 0}},
    {"BANK", {1000000}, {}, 0, {}, {}, {5, 20, 100}, {5, 20, 750}, {}},
    {"WORKSHOP", {1000000}, {}, 0, {}, {}, {3, 20, 150}, {3, 20, 900}, {}},
    {"SAWMILL", {1000000}, {}, 0, {}, {}, {5, 20, 200}, {5, 20, 900}, {}},
    {"POSTOFFICE", {1125000}, {}, 0, {}, {}, {4, 20, 250}, {4, 20, 350}, {}},
    {"LIBRARY", {1250000}, {}, 0, {}, {}, {5, 20, 250}, {5, 20, 1500}, {}},
    {"FIRESTATION", {1500000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2000}, {}},
    {"MUSEUM", {1500000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2000}, {}},
    {"ICERINK", {1750000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2000}, {}},
    {"SURFSHOP", {2000000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2000}, {}},
    {"CINEMA", {2500000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2000}, {}},
    {"MARINA", {3000000}, {}, 0, {}, {}, {9, 20, 250}, {9, 20, 2500}, {}},
    {"COSTMART", {2500000}, {}, 0, {}, {}, {5, 20, 150}, {5, 20, 1000}, {}},
};

HouseTypeInfo* BuildTable() {
  static HouseTypeInfo table[kHouseTypeCount];
  for (int i = 0; i < kHouseTypeCount; ++i) {
    const HouseRow& r = kRows[i];
    HouseTypeInfo& t = table[i];
    // Zeroing also makes the name texts empty strings, which is what callers get before the texts
    // are loaded.
    std::memset(&t, 0, sizeof(t));
    // The suffix completes the text key: type 1 gives QXS_HOUSE_NAME_1BR.
    std::snprintf(t.nameKey, sizeof(t.nameKey), "QXS_HOUSE_NAME_%s", r.suffix);
    std::snprintf(t.pluralKey, sizeof(t.pluralKey), "QXS_HOUSE_NAME_PLURAL_%s", r.suffix);
    std::memcpy(t.values, r.values, sizeof(t.values));
    std::memcpy(t.rents, r.rents, sizeof(t.rents));
    t.permitCost = r.permit;
    std::memcpy(t.upgrade, r.upgrade, sizeof(t.upgrade));
    std::memcpy(t.repair, r.repair, sizeof(t.repair));
    t.demolish = r.demolish;
    t.construct = r.construct;
    t.inspect = r.inspect;
  }
  return table;
}

// The function-local static builds the table on the first call, so it is ready even if another
// file asks during static initialisation.
HouseTypeInfo* Table() {
  static HouseTypeInfo* p = BuildTable();
  return p;
}

// One row per house from 1BR to 6BR, so the row is the type minus 1. The ids stand in the order in
// which the slots get done, and each id from 1 to 24 appears exactly once.
const int kDefaultUpgrades[6][kHouseUpgradeSlots] = {
    {1, 2, 3, 15}, {4, 23, 5, 14}, {19, 16, 17, 21}, {20, 6, 7, 22}, {13, 18, 8, 24}, {10, 11, 12, 9},
};

// The position is the upgrade id: 15 is the drapes, the last upgrade of a 1BR. Houses save these
// ids, so moving an entry would change what existing saves mean. Entry 0 serves ids that are out
// of range.
const char* const kUpgradeKeys[kMaxUpgradeId + 1] = {
    "QXS_HOUSE_UPGRADE_DEFAULT",          "QXS_HOUSE_UPGRADE_NEW_PAINT",     "QXS_HOUSE_UPGRADE_HARDWOOD_FLOORS",
    "QXS_HOUSE_UPGRADE_BATHROOM_REMODEL", "QXS_HOUSE_UPGRADE_MILL_WORK",     "QXS_HOUSE_UPGRADE_KITCHEN_REMODEL",
    "QXS_HOUSE_UPGRADE_HOME_GYM",         "QXS_HOUSE_UPGRADE_MOVIE_THEATER", "QXS_HOUSE_UPGRADE_BOWLING_ALLEY",
    "QXS_HOUSE_UPGRADE_RECORDING_STUDIO", "QXS_HOUSE_UPGRADE_SPA_SALON",     "QXS_HOUSE_UPGRADE_BASKETBALL_COURT",
    "QXS_HOUSE_UPGRADE_INDOOR_POOL",      "QXS_HOUSE_UPGRADE_WINE_CELLAR",   "QXS_HOUSE_UPGRADE_NURSERY",
    "QXS_HOUSE_UPGRADE_DRAPES",           "QXS_HOUSE_UPGRADE_FIREPLACE",     "QXS_HOUSE_UPGRADE_GAME_ROOM",
    "QXS_HOUSE_UPGRADE_PLANETARIUM",      "QXS_HOUSE_UPGRADE_INTERCOM",      "QXS_HOUSE_UPGRADE_LIGHTING",
    "QXS_HOUSE_UPGRADE_PLAYROOM",         "QXS_HOUSE_UPGRADE_MUSIC_ROOM",    "QXS_HOUSE_UPGRADE_FRENCH_DOORS",
    "QXS_HOUSE_UPGRADE_GOKART_TRACK",
};

struct SpriteBox {
  int type, width, height, offset;
};
// The list is sparse and searched by type, not indexed. Types 8, 12 and 15 have no entry and take
// the defaults of GetHouseSpriteBox.
const SpriteBox kBoxes[] = {
    {0, 108, 78, 34},   {1, 92, 54, 38},    {2, 116, 78, 29},  {3, 126, 82, 19},
    {4, 138, 108, 17},  {5, 150, 128, 12},  {6, 142, 144, 0},  {7, 140, 105, 12},
    {9, 140, 130, 0},   {10, 110, 80, 30},  {11, 140, 80, 30}, {13, 140, 120, 14},
    {14, 140, 130, 20}, {16, 140, 136, 10}, {17, 140, 115, 6}, {18, 140, 110, 18},
};

}  // namespace

// The pointer leads into the shared table and stays valid for the whole run; callers must test for
// null.
const HouseTypeInfo* GetHouseTypeInfo(int nType) {
  return (nType >= 0 && nType < kHouseTypeCount) ? &Table()[nType] : nullptr;
}

// Whatever is neither house nor building counts as a lot, including negative and too large
// numbers.
int GetHouseTypeCategory(int nType) {
  if (nType >= HOUSE_1BR && nType <= HOUSE_6BR) return HOUSECAT_HOUSE;
  if (nType >= HOUSE_BANK && nType <= kMaxHouseType) return HOUSECAT_BUILDING;
  return HOUSECAT_LOT;
}

const char* GetHouseTypeName(int nType) {
  const HouseTypeInfo* p = GetHouseTypeInfo(nType);
  return p ? p->nameText : "";
}

const char* GetHouseTypePluralName(int nType) {
  const HouseTypeInfo* p = GetHouseTypeInfo(nType);
  return p ? p->pluralText : "";
}

// Run this again to refresh the names: the buffers are rewritten in place, so pointers from
// GetHouseTypeName stay valid but show the new text. Clearing first avoids keeping an old name if
// a lookup writes nothing.
void InitHouseTypeTexts() {
  HouseTypeInfo* t = Table();
  for (int i = 0; i < kHouseTypeCount; ++i) {
    t[i].nameText[0] = 0;
    t[i].pluralText[0] = 0;
    GetLocalString(t[i].nameKey, t[i].nameText, sizeof(t[i].nameText));
    GetLocalString(t[i].pluralKey, t[i].pluralText, sizeof(t[i].pluralText));
  }
}

int ApplyPrimePlot(int nAmount, bool bPrime) { return bPrime ? ScalePercent(nAmount, 120, 100) : nAmount; }

// Gives the price without upgrades, unlike CHouse::GetValue: a 2BR is 75000, or 90000 on a prime
// plot. The flag comes before the type, and swapped arguments would still compile through implicit
// conversion.
int GetHouseTypeValue(bool bPrime, int nType) {
  const HouseTypeInfo* p = GetHouseTypeInfo(nType);
  if (!p) return 0;
  return ApplyPrimePlot(p->values[0], bPrime);
}

int GetHouseTypeRent(bool bPrime, int nType) {
  const HouseTypeInfo* p = GetHouseTypeInfo(nType);
  if (!p) return 0;
  return ApplyPrimePlot(p->rents[0], bPrime);
}

void GetHouseSpriteBox(int nType, int& nWidth, int& nHeight, int& nOffset) {
  // The defaults are set first, so a type that is not in the list still gets a usable box.
  nWidth = 140;
  nHeight = 100;
  nOffset = 20;
  for (const SpriteBox& b : kBoxes) {
    if (b.type == nType) {
      nWidth = b.width;
      nHeight = b.height;
      nOffset = b.offset;
      return;
    }
  }
}

// Type 4 and slot 1 read row 3, entry 1, which is id 6. The result 0 means no upgrade.
int GetDefaultUpgradeId(int nType, int nSlot) {
  if (nType < HOUSE_1BR || nType > HOUSE_6BR || nSlot < 0 || nSlot >= kHouseUpgradeSlots) return 0;
  return kDefaultUpgrades[nType - 1][nSlot];
}

// Returning a std::string copies the text out of the local buffer before it goes away.
std::string GetUpgradeName(int nId) {
  const char* sKey = kUpgradeKeys[(nId >= 1 && nId <= kMaxUpgradeId) ? nId : 0];
  char s[256];
  GetLocalString(sKey, s, sizeof(s), "None");
  return s;
}

std::string GetDamageCategoryName(int nCategory) {
  static const char* const kKeys[4][2] = {
      {"QXS_DAMAGE_CATEGORY_PLUMBING", "plumbing"},
      {"QXS_DAMAGE_CATEGORY_ELECTRICAL", "electrical"},
      {"QXS_DAMAGE_CATEGORY_STRUCTURAL", "structural"},
      {"QXS_DAMAGE_CATEGORY_PEST", "pest"},
  };
  // DAMAGE_NONE ends here with an empty text; the categories 1 to 4 use row nCategory - 1, so 3
  // reads the structural pair.
  if (nCategory < 1 || nCategory > 4) return "";
  char s[256];
  GetLocalString(kKeys[nCategory - 1][0], s, sizeof(s), kKeys[nCategory - 1][1]);
  return s;
}

// These words are fixed English and do not pass through GetLocalString as the category names do.
const char* GetDamageSeverityWord(int nSeverity) {
  switch (nSeverity) {
    case 0: return "minor";
    case 1: return "major";
    default: return "";
  }
}
