// The map host of the play screen: the bar's pages, and the sprites the
// plots spawn (worker trucks, splashes, fireworks, stars, glows, pop-ups,
// earnings) in the game engine.
#pragma once

#include "gameplay/map/MapHost.h"

class CPlayMapHost : public CMapHost {
 public:
  void OpenBarMenu(int nPage, bool bPosted) override;
  void RequestBarRebuild() override;
  void RedrawBar() override;

  void SendTruck(const CMapPlot& plot, int nIndex, bool bLeader, int nDelayMs) override;
  void ShowJobDone(const CMapPlot& plot) override;
  void ShowFireworks(const CMapPlot& plot, int nCount) override;
  void ShowUpgradeStars(const CMapPlot& plot, int nCount) override;
  void ShowSold(const CMapPlot& plot) override;
  void ShowCollectRent(const CMapPlot& plot) override;
  void PlayHouseCue(const CMapPlot& plot, int nCue) override;
  bool ShowEarnings(const CMapPlot& plot, uint32_t nStart, uint32_t nEnd) override;

  bool IsWindowed() const override;
  int GetLevelTime() const override;
  bool IsLevelFinished() const override;
  bool HasMailForLevel() const override;
  bool HasTriggeredMail() const override;
};

// The compound pop-up over a plot (the play hooks' ShowCompound).
void ShowPlotCompound(int nPlot);
