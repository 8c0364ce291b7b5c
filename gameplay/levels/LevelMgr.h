// The record of the level being played: built-in career levels and casual
// towns, timing defaults, and in career the level's own info file.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"

class CRezFileSource;

constexpr int kCareerLevels = 35;
constexpr int kCasualTowns = 6;
constexpr int kCities = 8;
constexpr int kLevelGoals = 4;

struct LevelGoal {
  int32_t type;
  int32_t data1;
  int32_t data2;
};

struct LevelInfo {
  int32_t level;
  int32_t LevelTimeSecs;
  int32_t LevelExpertTimeSecs;
  int32_t seed;
  int32_t SellFirstTimeSecs;
  int32_t DamageFirstTimeSecs;
  int32_t DamageGameIntervalSecs;
  int32_t DamageHouseIntervalSecs;
  int32_t TaxesFirstTimeSecs;
  int32_t TaxesHouseIntervalSecs;
  int32_t TaxesCompoundIntervalSecs;
  char houseModelSet[128];
  char mapPicture[128];
  char plotsFile[128];
  char layoutFile[128];
  int32_t PlayerStartMoney;
  int32_t PlayerStartWorkers;
  int32_t PlayerStartMaterials;
  int32_t startBlueprints;  // house types 1..N owned at start
  int32_t mayor;            // person kind 1..8
  int32_t city;             // 1..8, also the music track
  int32_t hood;             // 1..5
  LevelGoal goals[kLevelGoals];
};
static_assert(sizeof(LevelInfo) == 632, "level record layout");

class CLevelMgr {
 public:
  static constexpr int kSaveSize = 640;

  CLevelMgr();

  void Load(int nLevel, int nMode);

  int GetLevel() const { return m_nLevel; }
  int GetMode() const { return m_nMode; }
  const LevelInfo& GetInfo() const { return m_Info; }
  LevelInfo& GetInfo() { return m_Info; }

  bool GetGoal(int i, int& nType, int& nData1, int& nData2) const;
  bool IsTutorialLevel() const;
  bool IsLastLevelOfCity() const;
  int GetNextCityLevel() const;
  int GetPrevCityLevel() const;
  // The city's localised name, in capitals when asked and the game is English.
  const char* GetCityName(bool bUpperCase);
  const char* GetTitle();

  // The next Load reads the level file from the developer folder (only with
  // the debug switch on).
  void SetDevReload(bool b) { m_bDevReload = b; }
  bool GetDevReload() const { return m_bDevReload; }
  // Where level files come from; null: the game's archives.
  void SetFileSource(CRezFileSource* pRez) { m_pRez = pRez; }

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  // The built-in city of a career level; 0 outside 1..35.
  static int GetBuiltInCity(int nLevel);
  // Path of a career level's info file in the archive.
  static void MakeLevelFileName(char* sOut, size_t nSize, int nLevel);

 private:
  void ApplyLevelFile(const class CQorInfo& info);

  int32_t m_nLevel = 1;
  int32_t m_nMode = 0;
  LevelInfo m_Info;
  bool m_bDevReload = false;
  char m_sTitle[256] = "";
  char m_sCityName[256] = "";
  CRezFileSource* m_pRez = nullptr;
};

CLevelMgr& GetLevelMgr();
// Milliseconds of the level's time still left (the level's time less what
// the play clock says has run).
int GetLevelTimeLeftMs();
