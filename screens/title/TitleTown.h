// The demo town behind the title screen: a reduced copy of the gameplay map
// with its own plot record. Houses are built, demolished, listed, sold and
// rented out by the title's demo driver; nobody clicks on it.
#pragma once

#include <cstdint>

#include "gameplay/houses/HouseJob.h"
#include "platform/core/wintypes.h"

class CQorInfo;

constexpr int kTitleMaxPlots = 24;
constexpr int kTitlePathPoints = 32;

// Plot states the town uses (the gameplay numbering).
enum TitlePlotState : int {
  TITLE_PLOT_IDLE = 0,
  TITLE_PLOT_FORSALE = 3,
  TITLE_PLOT_DEMOLISHING = 5,
  TITLE_PLOT_CONSTRUCTING = 6,
  TITLE_PLOT_MAX_STATE = 10,
};

// Sprite ids of a title plot's sprites.
enum TitleSpriteId : int {
  kTitleConstructSpriteId = 5507,
  kTitleDemolishSpriteId = 5508,
  kTitleExploSpriteId = 5509,
  kTitleStateSpriteId = 5503,
  kTitlePriceSpriteId = 5510,
  kTitleTruckSpriteId = 5306,
  kTitleEffectSpriteId = 1701,
};

// A title plot put up for sale and never sold goes back to idle after this.
constexpr int kTitleForSaleMs = 10000;
constexpr int kTitleConstructMs = 6000;
constexpr int kTitleDemolishMs = 5000;
constexpr int kTitleSparkleStars = 12;
constexpr int kTitleFireworks = 10;

class CTitleHouse {
 public:
  CTitleHouse() { Reset(); }
  // Refuses index < 0, a type outside 0..18 or an owner outside 0..1.
  bool Set(int nPlot, int nType, int nOwner);
  void Reset();
  void Clear() { Reset(); }
  void Tick(int nDeltaMs) { m_nHouseTimer += nDeltaMs; }
  int GetCategory() const;

  int32_t m_nPlot;
  int32_t m_nType;
  int32_t m_nOwner;
  int32_t m_nHouseTimer;
};
static_assert(sizeof(CTitleHouse) == 16, "title house layout");

class CTitlePlot;

class CTitleHouseSprites {
 public:
  static constexpr int kCount = 4;
  CTitleHouseSprites() { Clear(); }
  // Removes all four, then makes the construction, demolition, state-icon
  // and price sprites at the plot; false for index < 0.
  bool CreateAll(int nPlot);
  void RemoveAll();
  void Clear();
  CTitlePlot* GetPlot() const;

  int32_t m_nPlot;
  int32_t m_anSerials[kCount];
};
static_assert(sizeof(CTitleHouseSprites) == 20, "title house sprites layout");

class CTitlePlot {
 public:
  CTitlePlot() { Clear(); }
  void Clear();
  bool IsValid() const { return m_nIndex >= 0; }
  bool HasJob() const { return m_Job.m_nKind != JOB_NONE; }
  int GetCategory() const { return m_House.GetCategory(); }

  void Tick(int nDeltaMs);
  bool SetState(int nState);
  bool StartConstruct(int nType);
  // Refused without a house or building on the plot (an empty plot is
  // never demolished).
  bool StartDemolish();
  bool Sell();
  bool CollectRent();
  bool Sparkle();
  // The leader truck has arrived: the job starts running.
  void StartJobTimer();
  void FinishJob();

  int32_t m_nIndex;
  int32_t m_nX;
  int32_t m_nY;
  int32_t m_nState;
  int32_t m_nMsInState;
  CTitleHouse m_House;
  CHouseJob m_Job;
  CTitleHouseSprites m_Sprites;
  POINT m_aPath[kTitlePathPoints];
  int32_t m_nPathPoints;

 private:
  bool StartJob(int nKind, int nParameter, int nDurationMs, int nState);
  void SendTrucks();
};
static_assert(sizeof(CTitlePlot) == 348, "title plot layout");

// What the town asks of the screen around it; the title screen installs
// the real one, tests a recording one.
class ITitleTownHost {
 public:
  virtual ~ITitleTownHost() = default;
  // A sprite by logic name carrying the plot index; its serial, 0 when none was made.
  virtual int32_t MakeSprite(int nId, int x, int y, int z, const char* sLogic, int nPlot, int nDelayMs) = 0;
  virtual void RemoveSprite(int32_t nSerial) = 0;
  virtual void PlayLoop(const char* sSound, int nPercent) = 0;
  virtual void FadeOutLoop(const char* sSound, int nMs) = 0;
  virtual void RedrawPlot(const CTitlePlot& plot) = 0;
  virtual void RequestLogoWobble() = 0;
};
ITitleTownHost& GetTitleTownHost();
// Null restores the default, which works on the game engine.
void SetTitleTownHost(ITitleTownHost* pHost);

// Loop sound of a title job kind ("TITLE_CONSTRUCT" for constructions).
const char* GetTitleJobLoopSound(int nKind);

class CTitleTown {
 public:
  CTitleTown() { Reset(); }
  // Plots "MAPS_PLOTS" and layout "MAPS_LAYOUTS" item "TITLE", then the
  // map view over the title picture; false when a step fails.
  bool Load();
  void Reset();
  void Tick(int nDeltaMs);
  // Draws the composed picture (composing it first when asked).
  bool Show(bool bCompose);
  // After a screen change: the map picture copied again.
  bool Recreate();
  void SetRecompose() { m_bRecompose = true; }

  // The plots and the layout read from their info files (Load, tests).
  // Prime values are ignored; a shuffle bag makes the plot order.
  bool ReadPlots(const CQorInfo& info);
  bool ReadLayout(const CQorInfo& info);

  // A random plot of that state, owner and house category (in the state
  // longer than nMinMs when given).
  CTitlePlot* PickPlot(int nState, int nOwner, int nCategory, int nMinMs = -1);
  CTitlePlot* PickBuilt(int nState, int nOwner);
  int CountEmptyLots() const;
  int CountJobs(int nKind) const;

  int GetPlotCount() const { return m_nPlots; }
  CTitlePlot* GetPlot(int i) { return i >= 0 && i < m_nPlots ? &m_aPlots[i] : nullptr; }
  const CTitlePlot* GetPlot(int i) const { return i >= 0 && i < m_nPlots ? &m_aPlots[i] : nullptr; }
  const char* GetModelSetName() const { return m_sModelSetName; }
  const char* GetModelSetPath() const { return m_sModelSetPath; }

 private:
  template <class F>
  CTitlePlot* PickIf(F f);

  int32_t m_nPlots;
  CTitlePlot m_aPlots[kTitleMaxPlots];
  int32_t m_nSelected;
  int32_t m_nHovered;
  int32_t m_anOrder[kTitleMaxPlots];
  char m_sModelSetName[64];
  char m_sModelSetPath[64];
  bool m_bHavePicture;
  bool m_bRecompose;
};

CTitleTown& GetTitleTown();

// The composed title map: "TITLE_SCREENS" frame 1 copied into both frames
// of "GAME_DUMMY_MAPS", then every plot's house drawn into frame 1.
bool LoadTitleMapPicture();
bool ComposeTitleMap(const CTitleTown& town);
// The plot's house or lot into frame 1 of the map (a job's own sprites stand
// in during a construction or demolition); what lies past the map's edge is cut.
bool DrawTitlePlot(const CTitleTown& town, const CTitlePlot& plot);
bool RedrawTitlePlot(const CTitleTown& town, const CTitlePlot& plot);
