/*
 * Draws the bar pages for an empty plot and for choosing what to construct on it, and turns their
 * button clicks into plot actions. The pages keep no plot of their own: they fetch the selected
 * one through Plot() when needed and give up or do nothing when it is null. DrawInfo picks its
 * view from m_nHoverId, starting with StartInfo, which resets the plate before anything else is
 * drawn. WhyNoConstruct supplies one refusal reason to both the status line and the worker's
 * spoken answer, so the two agree. A successful command hands over to another page or reopens the
 * plot's menu, while a failed one leaves the page as it is.
 */
#include <cstdio>
#include <string>

#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarPages.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/text/LocalText.h"

using namespace barpage;

namespace {

constexpr int kWiden = 5;
// The buttons' order from left to right, by building type. It holds each type from 7 to 18 once,
// and the range checks and the button removal below rely on those two limits.
constexpr int kBuildingOrder[12] = {18, 10, 11, 12, 13, 14, 15, 16, 17, 8, 7, 9};
// Indexed directly by house type, so slot 0 is a filler and the loop over it starts at 1.
constexpr const char* kConstructHouseSets[7] = {"",
                                                "GAME_BAR_BUTTONS_RAMBLER",
                                                "GAME_BAR_BUTTONS_COLONIAL",
                                                "GAME_BAR_BUTTONS_TUDOR",
                                                "GAME_BAR_BUTTONS_ESTATE",
                                                "GAME_BAR_BUTTONS_VICTORIAN",
                                                "GAME_BAR_BUTTONS_PALACE"};

// A plot with an offer on it still counts as listed, so it can be unlisted and its other actions
// are refused in the same way.
bool IsForSale(const CMapPlot& p) { return p.m_nState == PLOT_FORSALE || p.m_nState == PLOT_OFFER; }

// The name is cut at 60 characters, because UpperIfEnglish works in place and needs a writable
// buffer.
std::string UpperName(int nType) {
  char s[61];
  std::snprintf(s, sizeof s, "%s", GetHouseTypeName(nType));
  UpperIfEnglish(s);
  return s;
}

// Why a construction of the type cannot start on the plot, first reason first.
enum ConstructBlock {
  // These values are used as indexes into kLines and both kKeys tables, so a reason added or moved
  // here needs the same change in all three.
  BLOCK_NONE,
  BLOCK_PREMIER,
  BLOCK_BLUEPRINT,
  BLOCK_WORKERS_AND_MATERIALS,
  BLOCK_WORKERS,
  BLOCK_MATERIALS,
  BLOCK_OTHER
};

// CanConstruct alone decides whether building is possible; the later checks only explain a
// refusal. The order sets which reason wins: with no blueprint and too few workers, the answer is
// BLOCK_BLUEPRINT.
ConstructBlock WhyNoConstruct(const CMapPlot& p, int nType) {
  if (p.CanConstruct(nType)) return BLOCK_NONE;
  const CPlayerResources& r = GetPlayerResources();
  const JobCosts c = GetConstructCosts(nType);
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  if (NeedsPrimePlot(nType) && !p.IsPrime()) return BLOCK_PREMIER;
  if (!r.HasBlueprint(nType)) return BLOCK_BLUEPRINT;
  // The shortage of both must be tested before the single ones, or it would be reported as workers
  // only.
  if (!bWorkers && !bMaterials) return BLOCK_WORKERS_AND_MATERIALS;
  if (!bWorkers) return BLOCK_WORKERS;
  if (!bMaterials) return BLOCK_MATERIALS;
  // Reached when CanConstruct refuses although lot, blueprint, workers and materials all pass, so
  // the cause lies elsewhere, such as in the plot itself.
  return BLOCK_OTHER;
}

// The worker's answer to a disabled construct button: the reason the page's
// status line shows, or the general line for the plot itself.
void SayWhyNoConstruct(int nType, int nFirstType, int nLastType, const char* sGeneral) {
  // In ConstructBlock order. The null entries, for no block and for other causes, make the
  // caller's general line play.
  static const char* const kLines[] = {nullptr,
                                       "Worker_CantConstructWithoutPremierLot",
                                       "Worker_CantConstructWithoutBlueprint",
                                       "Worker_CantConstructWorkersAndMaterials",
                                       "Worker_CantConstructWorkers",
                                       "Worker_CantConstructMaterials",
                                       nullptr};
  const CMapPlot* p = Plot();
  // The caller derives the type from a button id, so another button's id gives a number outside
  // the range; that must not reach the cost and blueprint lookups.
  const bool bType = nType >= nFirstType && nType <= nLastType;
  const char* sLine = p && bType ? kLines[WhyNoConstruct(*p, nType)] : nullptr;
  WorkerSay(sLine ? sLine : sGeneral);
}

}  // namespace

// ---- Shared plot page parts ----

bool CBarMenuPlotBase::StartInfo() {
  // The tray has to come after ResetPlate, and before the title, picture and rows that the page
  // draws over the plate.
  if (!Plot() || !ResetPlate()) return false;
  DrawImage("GAME_BAR_MENUS_HOUSE", 3, 589, 61);
  return true;
}

bool CBarMenuPlotBase::StandardTitle() {
  const CMapPlot* p = Plot();
  if (!p) return false;
  char s[256];
  MakePlotTitle(*p, s, sizeof s);
  return DrawTitle(s);
}

// The type selects the picture set and the house's owner selects the frame within it. The type may
// differ from what stands on the plot, which lets the construct pages preview a house. The plot
// icons go on last, over the picture.
bool CBarMenuPlotBase::PictureOfType(int nType) {
  const CMapPlot* p = Plot();
  if (!p) return false;
  char sSet[64];
  std::snprintf(sSet, sizeof sSet, "GAME_BAR_HOUSES_MODELS_HOUSE%i", nType);
  DrawPicture(sSet, p->m_House.m_nOwner);
  return DrawPlotIcons();
}

bool CBarMenuPlotBase::StandardPicture() {
  const CMapPlot* p = Plot();
  return p && PictureOfType(p->m_House.m_nType);
}

bool CBarMenuPlotBase::LotView(const char* sTitleKey, const char* sLabelKey, const char* sStatusKey) {
  const CMapPlot* p = Plot();
  if (!p) return false;
  DrawTitleKey(sTitleKey);
  // Type 0 gives the empty lot's picture, whatever house type the page was previewing before.
  PictureOfType(0);
  LabelRow(1, sLabelKey, p->m_House.GetValue());
  return DrawMeterTextKey(sStatusKey);
}

bool CBarMenuPlotBase::ValueRows() {
  const CMapPlot* p = Plot();
  if (!p) return false;
  LabelRow(1, "QXS_GENERAL_RENTAL_INCOME", p->m_House.GetRent());
  return LabelRow(2, "QXS_GENERAL_HOUSE_VALUE", p->m_House.GetValue());
}

// ---- PLOT ----

bool CBarMenuPlot::CreateButtons() {
  CMapPlot* p = Plot();
  if (!p) return false;
  if (p->IsPlayers()) {
    // Sell and unlist share one position, so exactly one of them is made. Sell and both construct
    // buttons are enabled only while the plot's state is 0.
    if (IsForSale(*p))
      AddButton(BARCMD_PLOT_UNLIST, 520, kBarButtonY, "GAME_BAR_BUTTONS_UNLIST", false, false, 0);
    else
      AddButton(BARCMD_PLOT_SELL, 520, kBarButtonY, "GAME_BAR_BUTTONS_SELL", p->m_nState != 0, false, 0);
    AddButton(BARCMD_PLOT_CONSTRUCT_HOUSE, 619, kBarButtonY, "GAME_BAR_BUTTONS_CONSTRUCTHOUSE", p->m_nState != 0, false,
              0);
    AddButton(BARCMD_PLOT_CONSTRUCT_BUILDING, 733, kBarButtonY, "GAME_BAR_BUTTONS_CONSTRUCTBUILDING", p->m_nState != 0,
              false, 0);
  } else {
    AddButton(BARCMD_PLOT_BUY, 633, kBarButtonY, "GAME_BAR_BUTTONS_BUY", !p->CanBuy(), false, 0);
  }
  return true;
}

void CBarMenuPlot::DestroyButtons() {
  // Both ranges cover the owner's and the buyer's buttons alike, since ownership may have changed
  // since the buttons were made.
  RemoveButtons(BARCMD_PLOT_BUY, BARCMD_PLOT_UNLIST);
  RemoveButtons(BARCMD_PLOT_CONSTRUCT_HOUSE, BARCMD_PLOT_CONSTRUCT_BUILDING);
}

bool CBarMenuPlot::DrawInfo() {
  if (!StartInfo()) return false;
  // Not null here, because StartInfo has already failed without a plot.
  CMapPlot* p = Plot();
  StandardTitle();
  StandardPicture();
  LabelRow(1, "QXS_GENERAL_LOT_VALUE", p->m_House.GetValue());
  const bool bMine = p->IsPlayers(), bForSale = IsForSale(*p);
  char s[256], sMoney[64];
  FormatMoney(sMoney, p->m_House.GetValue());
  switch (m_nHoverId) {
    case BARCMD_PLOT_BUY:
      if (bMine) {
        DrawMeterTextKey("QXS_PLOT_5");
      } else if (bForSale) {
        // One result drives both the sentence and the cost row's icon, so they cannot contradict
        // each other.
        const bool bCan = p->CanBuy();
        DrawMeterText(bCan ? Text(s, sizeof s, "QXS_PLOT_6", sMoney) : Text(s, sizeof s, "QXS_PLOT_7", sMoney));
        CostRow(2, p->m_House.GetValue(), bCan);
      } else {
        DrawMeterTextKey("QXS_PLOT_8");
      }
      break;
    case BARCMD_PLOT_SELL: DrawMeterTextKey(bMine ? "QXS_PLOT_9" : "QXS_PLOT_10"); break;
    case BARCMD_PLOT_UNLIST: DrawMeterTextKey("QXS_PLOT_11"); break;
    case BARCMD_PLOT_CONSTRUCT_HOUSE:
      DrawMeterTextKey(bMine ? (bForSale ? "QXS_PLOT_12" : "QXS_PLOT_13") : "QXS_PLOT_14");
      break;
    case BARCMD_PLOT_CONSTRUCT_BUILDING:
      DrawMeterTextKey(bMine ? (bForSale ? "QXS_PLOT_15" : "QXS_PLOT_16") : "QXS_PLOT_17");
      break;
    // No button of this page is under the mouse: the status line describes the plot itself by
    // owner and listing.
    default:
      if (bMine)
        DrawMeterTextKey(bForSale ? "QXS_PLOT_1" : "QXS_PLOT_2");
      else if (bForSale)
        DrawMeterText(Text(s, sizeof s, "QXS_PLOT_3", sMoney));
      else
        DrawMeterTextKey("QXS_PLOT_4");
      break;
  }
  return true;
}

bool CBarMenuPlot::OnCommand(int nId) {
  CMapPlot* p = Plot();
  switch (nId) {
    case BARCMD_PLOT_BUY:
    case BARCMD_PLOT_SELL:
    case BARCMD_PLOT_UNLIST: {
      // The command belongs to this page even without a plot, so it is reported as handled.
      if (!p) return true;
      const bool bOk = nId == BARCMD_PLOT_BUY ? p->Buy() : (nId == BARCMD_PLOT_SELL ? p->ListForSale() : p->Unlist());
      // The action changes which buttons apply, for example sell becomes unlist, so the plot's
      // menu is opened again. After a refusal nothing has changed and the page stays.
      if (bOk) GetMapMgr().OpenPlotMenu(p, true);
      return true;
    }
    case BARCMD_PLOT_CONSTRUCT_HOUSE: GetBar().OpenMenu(BARPAGE_CONSTRUCT_HOUSE, true); return true;
    case BARCMD_PLOT_CONSTRUCT_BUILDING: GetBar().OpenMenu(BARPAGE_CONSTRUCT_BUILDING, true); return true;
    default: return false;
  }
}

bool CBarMenuPlot::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  const CMapPlot* p = Plot();
  if (!p) return false;
  // Ownership is tested first, then the listing, so an owner's listed plot gets the listing line
  // whichever button was clicked. Other disabled clicks on an owned plot are handled without a
  // word.
  if (!p->IsPlayers()) {
    if (nId == BARCMD_PLOT_BUY)
      WorkerSay(IsForSale(*p) ? "Worker_CantAffordLot" : "Worker_LotNotForSale");
    else
      WorkerSay("Worker_NotTheOwnerOfLot");
  } else if (IsForSale(*p)) {
    WorkerSay("Worker_CantPerformActionBecauseLotIsForSale");
  } else if (nId == BARCMD_PLOT_BUY) {
    WorkerSay("Worker_CantBuyLotBecauseYouOwnIt");
  }
  return true;
}

// ---- CONSTRUCT HOUSE ----

bool CBarMenuConstructHouse::CreateButtons() {
  const CMapPlot* p = Plot();
  if (!p) return false;
  const bool bTutorial = IsBarTutorialLevel();
  // Without the back button the row is one shorter, so it starts further right. Normally the
  // houses stand at 407 to 782 in steps of 75 and back follows at 857; in a tutorial they run from
  // 446 to 821.
  const int x = bTutorial ? 446 : 407;
  for (int t = 1; t <= 6; ++t)
    AddButton(BARCMD_CONSTRUCT_HOUSE_FIRST + t - 1, x + 75 * (t - 1), kBarButtonY, kConstructHouseSets[t],
              !p->CanConstruct(t), false, kWiden);
  if (!bTutorial) AddButton(BARCMD_BACK, x + 450, kBarButtonY, "GAME_BAR_BUTTONS_BACK", false, false, kWiden);
  return true;
}

void CBarMenuConstructHouse::DestroyButtons() {
  RemoveButtons(BARCMD_CONSTRUCT_HOUSE_FIRST, BARCMD_CONSTRUCT_HOUSE_FIRST + 5);
  // The back id lies far outside the house range, so it needs a call of its own.
  RemoveButtons(BARCMD_BACK, BARCMD_BACK);
}

bool CBarMenuConstructHouse::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CPlayerResources& r = GetPlayerResources();
  char s[256];
  // Undoes the id arithmetic of CreateButtons: hovering 3053 gives type 3. With nothing hovered
  // the id is 0 and the result is negative, which leads to the general lot view below.
  const int nType = m_nHoverId - BARCMD_CONSTRUCT_HOUSE_FIRST + 1;
  if (m_nHoverId == BARCMD_BACK) {
    return LotView("QXS_CONSTRUCT_HOUSE_19", "QXS_CONSTRUCT_HOUSE_17", "QXS_CONSTRUCT_HOUSE_9");
  }
  if (nType < 1 || nType > 6) {
    return LotView("QXS_CONSTRUCT_HOUSE_11", "QXS_CONSTRUCT_HOUSE_14", "QXS_CONSTRUCT_HOUSE_1");
  }
  const std::string sName = UpperName(nType);
  DrawTitle(Text(s, sizeof s, "QXS_CONSTRUCT_HOUSE_10", sName.c_str()));
  PictureOfType(nType);
  const JobCosts c = GetConstructCosts(nType);
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  const bool bBlueprint = r.HasBlueprint(nType);
  // Rent and value are those of the finished house, and they depend on whether this plot is prime.
  LabelRow(1, "QXS_CONSTRUCT_HOUSE_15", GetHouseTypeRent(p->IsPrime(), nType));
  LabelRow(2, "QXS_CONSTRUCT_HOUSE_16", GetHouseTypeValue(p->IsPrime(), nType));
  WorkersRow(3, c.workers, bWorkers);
  MaterialsRow(4, c.materials, bMaterials);
  BlueprintRow(5, 1, bBlueprint);
  // By ConstructBlock (a house needs no premier lot).
  static const char* const kKeys[] = {"QXS_CONSTRUCT_HOUSE_2", "QXS_CONSTRUCT_HOUSE_7", "QXS_CONSTRUCT_HOUSE_3",
                                      "QXS_CONSTRUCT_HOUSE_4", "QXS_CONSTRUCT_HOUSE_5", "QXS_CONSTRUCT_HOUSE_6",
                                      "QXS_CONSTRUCT_HOUSE_7"};
  // The reason is the index: a missing blueprint is 2 and picks QXS_CONSTRUCT_HOUSE_3, while 0
  // picks the text for a construction that can start.
  DrawMeterText(Text(s, sizeof s, kKeys[WhyNoConstruct(*p, nType)], GetHouseTypeName(nType)));
  return true;
}

bool CBarMenuConstructHouse::OnCommand(int nId) {
  if (nId == BARCMD_BACK) {
    GetBar().OpenMenu(BARPAGE_PLOT, true);
    return true;
  }
  if (nId < BARCMD_CONSTRUCT_HOUSE_FIRST || nId > BARCMD_CONSTRUCT_HOUSE_FIRST + 5) return false;
  CMapPlot* p = Plot();
  // Opening the job page releases this page: nothing of it is used after.
  if (p && p->StartConstruct(nId - BARCMD_CONSTRUCT_HOUSE_FIRST + 1)) GetBar().OpenMenu(BARPAGE_JOB_IN_PROGRESS, false);
  // Also true when the construction did not start: the id was this page's, and the page simply
  // stays open.
  return true;
}

bool CBarMenuConstructHouse::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  SayWhyNoConstruct(nId - BARCMD_CONSTRUCT_HOUSE_FIRST + 1, 1, 6, "Worker_CantConstructHouse");
  return true;
}

// ---- CONSTRUCT BUILDING ----

bool CBarMenuConstructBuilding::CreateButtons() {
  const CMapPlot* p = Plot();
  if (!p) return false;
  int x = 513;
  for (int t : kBuildingOrder) {
    // Types not offered in this level take no space, because x moves on only after a button is
    // made. With three types available they stand at 513, 593 and 673, and back lands at 753.
    if (!IsBuildingAvailable(t)) continue;
    char sSet[64];
    std::snprintf(sSet, sizeof sSet, "GAME_BAR_BUTTONS_%s", GetBuildingButtonName(t));
    AddButton(BARCMD_CONSTRUCT_BUILDING_BASE + t, x, kBarButtonY, sSet, !p->CanConstruct(t), false, kWiden);
    x += 80;
  }
  AddButton(BARCMD_BACK, x, kBarButtonY, "GAME_BAR_BUTTONS_BACK", false, false, kWiden);
  return true;
}

void CBarMenuConstructBuilding::DestroyButtons() {
  // Removes ids 3201 to 3212, the whole span of building types, without asking again which of them
  // were available.
  RemoveButtons(BARCMD_CONSTRUCT_BUILDING_BASE + 7, BARCMD_CONSTRUCT_BUILDING_BASE + 18);
  RemoveButtons(BARCMD_BACK, BARCMD_BACK);
}

bool CBarMenuConstructBuilding::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CPlayerResources& r = GetPlayerResources();
  char s[256];
  const int nType = m_nHoverId - BARCMD_CONSTRUCT_BUILDING_BASE;
  if (m_nHoverId == BARCMD_BACK) {
    return LotView("QXS_CONSTRUCT_BUILDING_16", "QXS_CONSTRUCT_BUILDING_15", "QXS_CONSTRUCT_BUILDING_9");
  }
  // Covers the unhovered page too, as an id of 0 gives a negative type.
  if (nType < 7 || nType > 18) {
    return LotView("QXS_CONSTRUCT_BUILDING_11", "QXS_CONSTRUCT_BUILDING_13", "QXS_CONSTRUCT_BUILDING_1");
  }
  const std::string sName = UpperName(nType);
  DrawTitle(Text(s, sizeof s, "QXS_CONSTRUCT_BUILDING_10", sName.c_str()));
  PictureOfType(nType);
  const JobCosts c = GetConstructCosts(nType);
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  const bool bBlueprint = r.HasBlueprint(nType);
  // Buildings show no rent row, so the requirements start at row 2 and row 5 is left for the
  // premier lot.
  LabelRow(1, "QXS_CONSTRUCT_BUILDING_14", GetHouseTypeValue(p->IsPrime(), nType));
  WorkersRow(2, c.workers, bWorkers);
  MaterialsRow(3, c.materials, bMaterials);
  BlueprintRow(4, 1, bBlueprint);
  // Shown only for types that demand a prime plot; for the rest the row would state a condition
  // that does not apply.
  if (NeedsPrimePlot(nType)) PremierRow(5, 1, p->IsPrime());
  // By ConstructBlock.
  static const char* const kKeys[] = {
      "QXS_CONSTRUCT_BUILDING_2", "QXS_CONSTRUCT_BUILDING_3", "QXS_CONSTRUCT_BUILDING_4", "QXS_CONSTRUCT_BUILDING_5",
      "QXS_CONSTRUCT_BUILDING_6", "QXS_CONSTRUCT_BUILDING_7", "QXS_CONSTRUCT_BUILDING_8"};
  // Here each reason has its own text, including the premier lot, which the house page folds into
  // its general one.
  DrawMeterText(Text(s, sizeof s, kKeys[WhyNoConstruct(*p, nType)], GetHouseTypeName(nType)));
  return true;
}

bool CBarMenuConstructBuilding::OnCommand(int nId) {
  if (nId == BARCMD_BACK) {
    GetBar().OpenMenu(BARPAGE_PLOT, true);
    return true;
  }
  const int nType = nId - BARCMD_CONSTRUCT_BUILDING_BASE;
  if (nType < 7 || nType > 18) return false;
  CMapPlot* p = Plot();
  // The switch to the job page can release this object, so only the return follows it.
  if (p && p->StartConstruct(nType)) GetBar().OpenMenu(BARPAGE_JOB_IN_PROGRESS, false);
  return true;
}

bool CBarMenuConstructBuilding::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  // Back's id gives type 160, outside 7 to 18, and would get the general line.
  SayWhyNoConstruct(nId - BARCMD_CONSTRUCT_BUILDING_BASE, 7, 18, "Worker_CantConstructBuilding");
  return true;
}
