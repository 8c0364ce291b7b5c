// The level's map: up to 24 plots at fixed screen positions, a random plot
// order for the market events, the selected and hovered plot, and the
// composed picture of the town.
#pragma once

#include <cstdint>

#include "gameplay/map/MapPlot.h"
#include "platform/core/wintypes.h"

class CQorInfo;
class CRezFileSource;
class CResourcePlots;

constexpr int kMaxPlots = 24;

// The map picture, the house model set and the names derived from it.
class CMapView {
 public:
  CMapView() { Clear(); }
  void Clear();
  bool Init(const char* sPicture, const char* sModelSet);
  void Compose();
  void Show();
  // The box around a plot that is cleaned from the clean picture before its
  // house is drawn again (clamped to the screen), and the area of it that is
  // repainted on screen (clamped to 1024 x 632).
  static RECT GetCleanBox(int x, int y);
  static RECT GetRestoreBox(int x, int y);
  // The strip between the map and the bar: (0, 630)-(1024, 650).
  static RECT GetBandBox() { return {0, 630, 1024, 650}; }

  char m_sPicture[64];
  char m_sModelSet[64];
  char m_sModelSetName[64];  // "GAME_HOUSES_MODELS_%s"
  char m_sModelSetPath[64];  // "GAME_IMAGES_HOUSES_MODELS_%s"
  bool m_bHaveSet;
};

// Loads a map picture into the two-frame set "GAME_DUMMY_MAPS" (false when
// the picture or the set is missing). The default loads it with the game's
// image manager and archives; tests of the model without pictures give their
// own. Null restores the default.
using MapPictureLoader = bool (*)(const char* sPicture);
void SetMapPictureLoader(MapPictureLoader pfn);

class CMapMgr {
 public:
  static constexpr int kSelectionSpriteId = 5304;
  static constexpr int kHoverSpriteId = 5305;

  CMapMgr() { Reset(); }

  bool Build(const char* sModelSet, const char* sPicture, const char* sPlotsFile, const char* sLayoutFile);
  void Reset();
  void Term() { Reset(); }
  void Tick();
  // One frame of the player's resource timers; a rent period that ran out
  // pays the rent of the player's houses.
  void TickResources();
  bool Show(bool bCompose);

  CMapPlot* HitTest(int x, int y);
  bool OnClick(int x, int y);
  bool OnMouseMove(int x, int y);
  void SelectPlot(CMapPlot* pPlot);
  void DeselectPlot();
  void HoverPlot(CMapPlot* pPlot);
  void OpenPlotMenu(CMapPlot* pPlot, bool bPosted);
  void RestorePicture();
  void RepaintStrip();
  void RedrawPlot(CMapPlot* pPlot);
  void StartEarningsAnimation();
  void StopJobSounds();
  void LockAllPlots();
  void UnlockAllPlots();

  int GetPlotCount() const { return m_nPlots; }
  CMapPlot* GetPlot(int i) { return (i >= 0 && i < m_nPlots) ? &m_aPlots[i] : nullptr; }
  const CMapPlot* GetPlot(int i) const { return (i >= 0 && i < m_nPlots) ? &m_aPlots[i] : nullptr; }
  // The plot at a plot-order position 0..23; null for an empty entry.
  CMapPlot* GetOrderedPlot(int nPos);
  CMapPlot* GetSelectedPlot() { return GetPlot(m_nSelected); }
  int GetSelectedIndex() const { return m_nSelected; }
  int GetHoveredIndex() const { return m_nHovered; }
  void SetRecompose() { m_bRecompose = true; }
  void SetInputLock(bool b) { m_bInputLock = b; }
  bool IsInputLocked() const { return m_bInputLock; }

  // Queries over the plots in index order (player: owner 1, city: owner 0).
  int CountEmptyLots() const;
  int CountPlots(int nState, int nOwner, int nCategory) const;
  int CountPlotsOfType(int nState, int nOwner, int nType) const;
  int CountPrimePlots() const;
  int CountPlayerPrimePlots() const;
  int CountCityPrimePlots() const;
  int CountPlayerUpgradeLevel(int n) const;
  int CountPlayerTypeUpgraded(int nType, int n) const;
  CMapPlot* PickRandomPlot(int nState, int nOwner);
  CMapPlot* PickRandomPlotOfCategory(int nState, int nOwner, int nCategory);
  CMapPlot* PickRandomPlotOfType(int nState, int nOwner, int nType);
  int GetBusyWorkers(int nOwner) const;
  int CountJobs(int nKind) const;
  int CountRunningJobs() const;
  int CountJobsExceptInterest() const;
  bool PlayerOwnsType(int nType) const;
  bool PlayerHasWorkingType(int nType) const;
  int CountPlayerCategory(int nCategory) const;
  int CountPlayerHousesOfType(int nType) const;
  int CountPlayerPrimeOfType(int nType) const;
  int CountCityOfType(int nType) const;
  int CountListingsOfType(int nType) const;
  int CountPlotsInState(int nState) const;
  int CountCategory(int nCategory) const;
  int CountCityListingsOfType(int nType) const;
  int GetProjectedRent() const;
  int GetTotalRent() const;
  int GetNetWorth() const;
  int CountDonatedBanks() const;
  CMapPlot* FindPlotWithJob(int nKind);
  CMapPlot* FindOldestPlayerListing();
  int ShowRentCollected();

  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

  // Where the plots and layout files come from; null: the game's archives.
  void SetFileSource(CRezFileSource* pRez) { m_pRez = pRez; }

  int32_t m_nCursor;  // plot index of the compose loop (also the tutorial's)
  CMapView m_View;

 private:
  bool ReadPlots(const char* sName);
  bool ReadLayout(const char* sName);
  bool LoadInfo(CQorInfo& info, const char* sFolder, const char* sName);
  void CreateCursorSprites();
  void CreatePlotSprites();
  template <class F>
  int CountIf(F f) const;
  template <class F>
  CMapPlot* PickIf(F f);

  int32_t m_nPlots;
  CMapPlot m_aPlots[kMaxPlots];
  int32_t m_nSelected;
  int32_t m_nHovered;
  int32_t m_anOrder[kMaxPlots];
  bool m_bRecompose;
  bool m_bInputLock;
  CRezFileSource* m_pRez = nullptr;
};

CMapMgr& GetMapMgr();
// The box a click selects the plot in (width, height, offset of its centre
// below the plot point): the house picture's box, at least 100 high while
// a state icon shows over it.
void GetPlotHitBox(const CMapPlot& p, int& w, int& h, int& off);

// The player's resources' questions answered from the map's plots
// (installed at start: SetResourcePlots).
const CResourcePlots& GetMapResourcePlots();
