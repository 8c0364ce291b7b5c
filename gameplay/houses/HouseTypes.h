// The 19 house types: the empty plot, six houses and twelve buildings, with
// their prices, rents and job costs, and the small lookup tables of houses.
#pragma once

#include <cstdint>
#include <string>

constexpr int kHouseTypeCount = 19;
constexpr int kMaxHouseType = 18;
constexpr int kHouseUpgradeSlots = 4;
constexpr int kMaxUpgradeId = 24;

enum EHouseType {
  HOUSE_LOT = 0,
  HOUSE_1BR = 1,
  HOUSE_6BR = 6,
  HOUSE_BANK = 7,
  HOUSE_WORKSHOP = 8,
  HOUSE_SAWMILL = 9,
  HOUSE_POSTOFFICE = 10,
  HOUSE_LIBRARY = 11,
  HOUSE_FIRESTATION = 12,
  HOUSE_MUSEUM = 13,
  HOUSE_ICERINK = 14,
  HOUSE_SURFSHOP = 15,
  HOUSE_CINEMA = 16,
  HOUSE_MARINA = 17,
  HOUSE_COSTMART = 18
};

// 0 empty plot, 1 house, 2 building.
enum EHouseCategory { HOUSECAT_LOT = 0, HOUSECAT_HOUSE = 1, HOUSECAT_BUILDING = 2 };

struct HouseJobCost {
  int32_t workers;
  int32_t seconds;
  int32_t materials;  // returned materials for a demolition; unused for an inspection
};

struct HouseTypeInfo {
  char nameKey[64];
  char pluralKey[64];
  char nameText[64];
  char pluralText[64];
  int32_t values[5];  // by upgrade level
  int32_t rents[5];
  int32_t permitCost;
  HouseJobCost upgrade[4];  // upgrades 1..4
  HouseJobCost repair[2];   // severity 0 minor, 1 major
  HouseJobCost demolish;
  HouseJobCost construct;
  HouseJobCost inspect;
};

// Null for a type outside 0..18.
const HouseTypeInfo* GetHouseTypeInfo(int nType);
int GetHouseTypeCategory(int nType);
// The texts read by InitHouseTypeTexts; empty for an invalid type.
const char* GetHouseTypeName(int nType);
const char* GetHouseTypePluralName(int nType);
// Fills the name texts from the string table (empty for a missing key).
void InitHouseTypeTexts();

// The type's level-0 value and rent; 120 percent (to a multiple of 100) on a
// prime plot.
int GetHouseTypeValue(bool bPrime, int nType);
int GetHouseTypeRent(bool bPrime, int nType);
// Value or rent scaled for a prime plot.
int ApplyPrimePlot(int nAmount, bool bPrime);
// Museum to marina are built only on a prime plot.
inline bool NeedsPrimePlot(int nType) { return nType >= HOUSE_MUSEUM && nType <= HOUSE_MARINA; }

// The box of a type's sprite: width, height and the vertical offset of its
// centre from the plot point.
void GetHouseSpriteBox(int nType, int& nWidth, int& nHeight, int& nOffset);

// The upgrade id a house type starts with in slot 0..3; 0 when none.
int GetDefaultUpgradeId(int nType, int nSlot);
// Localised name of an upgrade ("None" without a text).
std::string GetUpgradeName(int nId);
// Localised damage category (English without a text); empty for others.
std::string GetDamageCategoryName(int nCategory);
// "minor", "major", or empty.
const char* GetDamageSeverityWord(int nSeverity);
