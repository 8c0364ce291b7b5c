// The pages of the bottom bar's menu area: the resource tabs' pages, the
// empty plot's pages and the house and building pages.
#pragma once

#include "gameplay/bar/BarMenu.h"

class CMapPlot;
struct CResourceTimer;

// The page object of a type; null for types without a page.
CBarMenuBase* MakeBarPage(int nType);

// Career blueprint locks: locked while the career level is below the
// type's opening level; nothing is locked in casual mode.
bool IsBlueprintLocked(int nType);
// Building types the building pages offer in this level (types below 7
// count as available).
bool IsBuildingAvailable(int nType);
// The stage rules of the HOUSE page.
bool HasInspectStage();
bool HasPermitStage();
// The bank's donate button exists (career 15 on, casual 3 on).
bool HasDonateStage();
// A career tutorial level (1-3).
bool IsBarTutorialLevel();

// The image-name part of a building type's buttons ("BANK"...); null for others.
const char* GetBuildingButtonName(int nType);

// Shared page helpers.
namespace barpage {
// Posts the switch to a page type (kCmdBarOpenPage).
void PostPage(int nType);
// The worker says a refusal line; the bad-click cue plays when he can't.
void WorkerSay(const char* sLine);
// Nothing is said while a tutorial runs in a tutorial level.
bool TutorialBlocks();
CMapPlot* Plot();
// The localised text formatted with the arguments (safe formatting).
template <class... Args>
const char* Text(char* sOut, size_t nSize, const char* sKey, Args... args);
}  // namespace barpage

class CBarMenuMoney : public CBarMenuBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_MONEY"; }
  int GetTab() const override { return 1; }
  bool CreateMeter() override;
  void DestroyMeter() override;
  bool DrawInfo() override;
};

class CBarMenuWorkers : public CBarMenuBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_WORKERS"; }
  int GetTab() const override { return 2; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
  bool OnHoverChanged(int) override { return Draw(); }
};

class CBarMenuMaterials : public CBarMenuBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_MATERIALS"; }
  int GetTab() const override { return 3; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
  bool OnHoverChanged(int) override { return Draw(); }
};

class CBarMenuBlueprints : public CBarMenuBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_BLUEPRINTS"; }
  int GetTab() const override { return 4; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
  bool OnHoverChanged(int) override { return Draw(); }
};

class CBarMenuBlueprintAdvanced : public CBarMenuBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_BLUEPRINTSADVANCED"; }
  int GetTab() const override { return 4; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
  bool OnHoverChanged(int) override { return Draw(); }
};

// The companion pages of a running purchase (types 6, 7 and 8).
class CBarMenuPurchase : public CBarMenuBase {
 public:
  bool CreateMeter() override;
  void DestroyMeter() override;
  void UpdateHover() override;
  // Its loop sound runs while it shows.
  void OnShown(bool bOpen) override;
  bool DrawInfo() override;

 protected:
  struct Layout {
    int nMeterId, x, y;
    const char* sMeterSet;
    const char* sLoop;
    int nReturnPage;
    const char* sNamedMeter;
  };
  virtual const Layout& GetLayout() const = 0;
  virtual const CResourceTimer& GetTimer() const = 0;
  virtual void DrawStatus() = 0;
};

class CBarMenuWorkersHire : public CBarMenuPurchase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_WORKERSHIRE"; }
  int GetTab() const override { return 2; }

 protected:
  const Layout& GetLayout() const override;
  const CResourceTimer& GetTimer() const override;
  void DrawStatus() override;
};

class CBarMenuMaterialsDeliver : public CBarMenuPurchase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_MATERIALSDELIVER"; }
  int GetTab() const override { return 3; }

 protected:
  const Layout& GetLayout() const override;
  const CResourceTimer& GetTimer() const override;
  void DrawStatus() override;
};

class CBarMenuBlueprintDraft : public CBarMenuPurchase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_BLUEPRINTDRAFT"; }
  int GetTab() const override { return 4; }

 protected:
  const Layout& GetLayout() const override;
  const CResourceTimer& GetTimer() const override;
  void DrawStatus() override;
};

// Pages of a selected plot: the tray behind the buttons, the title and picture.
class CBarMenuPlotBase : public CBarMenuBase {
 public:
  int GetTab() const override { return 5; }
  bool OnHoverChanged(int) override { return Draw(); }

 protected:
  // ResetPlate and the button tray; false without a plot.
  bool StartInfo();
  bool StandardTitle();
  bool StandardPicture();
  bool PictureOfType(int nType);
  bool ValueRows();
  // The lot's own view: a title, the empty lot's picture, its value and a status line.
  bool LotView(const char* sTitleKey, const char* sLabelKey, const char* sStatusKey);
};

class CBarMenuPlot : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_PLOT"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
};

class CBarMenuConstructHouse : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_CONSTRUCTHOUSE"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
};

class CBarMenuConstructBuilding : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_CONSTRUCTBUILDING"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
};

class CBarMenuHouse : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_HOUSE"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;

 private:
  bool DrawUpgradeView();
  bool DrawRepairView();
};

class CBarMenuBuilding : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_BUILDING"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool CreateMeter() override;
  void DestroyMeter() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
  bool OnDisabledClick(int nId) override;
  void ShowMeter(bool bShow);
};

class CBarMenuJobInProgress : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_JOBINPROGRESS"; }
  bool CreateMeter() override;
  void DestroyMeter() override;
  void UpdateHover() override;
  bool DrawInfo() override;
  bool OnHoverChanged(int) override { return false; }

 private:
  bool JobTitle(const char* sKey);
  bool JobPicture();
};

class CBarMenuOffer : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_OFFER"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
};

class CBarMenuTax : public CBarMenuPlotBase {
 public:
  const char* GetName() const override { return "GAME_BAR_MENUS_TAX"; }
  bool CreateButtons() override;
  void DestroyButtons() override;
  bool DrawInfo() override;
  bool OnCommand(int nId) override;
};

#include "shell/text/LocalText.h"

template <class... Args>
const char* barpage::Text(char* sOut, size_t nSize, const char* sKey, Args... args) {
  FormatLocalStringN(sOut, nSize, sKey, args...);
  return sOut;
}
