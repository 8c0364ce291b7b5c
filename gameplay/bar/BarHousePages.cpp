/*
 * Fills the bottom bar's pages for one plot: an ordinary house, a special building, a running job,
 * a purchase offer and a tax bill. Buttons are built from the plot's state, and DrawInfo then
 * picks titles, rows and the status line from m_nHoverId, going on only if StartInfo succeeds. A
 * click reaches OnCommand, which acts on the plot and usually opens the plot's menu again, so the
 * buttons are rebuilt from the new state. A click on a disabled button goes to OnDisabledClick,
 * where a worker explains the refusal. The pages read the plot through Plot() and the player's
 * stock through GetPlayerResources().
 */
#include <cstdio>
#include <string>

#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarPages.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

using namespace barpage;

namespace {

// Passed as AddButton's last argument by the house, offer and tax pages; the building page passes
// 0.
constexpr int kWiden = 5;

// A plot with a pending offer still counts as for sale, so it gets UNLIST rather than SELL and the
// same status lines as a listed one.
bool IsForSale(const CMapPlot& p) { return p.m_nState == PLOT_FORSALE || p.m_nState == PLOT_OFFER; }
// Tests the house's damage category, not the plot's state, so the answer doesn't depend on whether
// the plot is in PLOT_DAMAGED at the moment.
bool IsDamaged(const CMapPlot& p) { return p.m_House.m_nDamageCategory != DAMAGE_NONE; }

// Copies into a local buffer because UpperIfEnglish changes its text in place. A null text gives
// an empty string, and anything beyond 255 characters is cut off.
std::string Upper(const char* sText) {
  char s[256];
  std::snprintf(s, sizeof s, "%s", sText ? sText : "");
  UpperIfEnglish(s);
  return s;
}

// These two types share the money meter, and on their page the description starts one row higher
// to fit.
bool IsBankLike(int nType) { return nType == 7 || nType == 18; }

// The next upgrade slot of a house (its upgrades done), when it exists.
bool NextUpgradeSlot(const CHouse& h, int& nSlot) {
  // The count of finished upgrades doubles as the index of the next slot: with 2 done, slot 2
  // holds the third upgrade. A slot whose id is 0 is empty. nSlot is written even when the result
  // is false, so check the result before indexing with it.
  nSlot = h.GetUpgradesDone();
  return nSlot >= 0 && nSlot < kHouseUpgradeSlots && h.m_aSlots[nSlot].id != 0;
}

// The worker's answer to a disabled REPAIR of a damaged house: what the
// repair view's status line says is short, or the general line.
const char* WhyNoRepair(const CMapPlot& p) {
  // The same costs and comparisons as in DrawRepairView, so the spoken reason agrees with the
  // status line. Change both together.
  const JobCosts c = p.GetRepairCosts(p.m_House.m_nDamageSeverity);
  const CPlayerResources& r = GetPlayerResources();
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  // The shortage lines apply only if a shortage is the cause. A running job, another plot state or
  // enough of both stocks gets the general line.
  if (p.HasJob() || p.m_nState != PLOT_DAMAGED || (bWorkers && bMaterials)) return "Worker_CantRepairHouse";
  if (!bWorkers) return bMaterials ? "Worker_CantRepairWorkers" : "Worker_CantRepairWorkersAndMaterials";
  return "Worker_CantRepairMaterials";
}

}  // namespace

// Mode 0 brings inspections in at level 12, the other modes at level 3. The result decides whether
// the house page has an INSPECT button and where its row of buttons starts.
bool HasInspectStage() {
  const int nLevel = GetLevelMgr().GetLevel();
  return GetLevelMgr().GetMode() == 0 ? nLevel >= 12 : nLevel >= 3;
}

// Besides the PERMIT button, this switches on the permit demand for upgrade slot 3 in
// DrawUpgradeView, so before level 22 in mode 0 (5 in the others) that upgrade shows no permit
// row.
bool HasPermitStage() {
  const int nLevel = GetLevelMgr().GetLevel();
  return GetLevelMgr().GetMode() == 0 ? nLevel >= 22 : nLevel >= 5;
}

// Used by the building page for type 7 only: from level 15 in mode 0 and level 3 in the others.
bool HasDonateStage() {
  const int nLevel = GetLevelMgr().GetLevel();
  return GetLevelMgr().GetMode() == 0 ? nLevel >= 15 : nLevel >= 3;
}

// ---- HOUSE ----

bool CBarMenuHouse::CreateButtons() {
  CMapPlot* p = Plot();
  if (!p) return false;
  // Someone else's house offers a single button, BUY, which is disabled while CanBuy refuses.
  if (!p->IsPlayers()) {
    AddButton(BARCMD_HOUSE_BUY, 633, kBarButtonY, "GAME_BAR_BUTTONS_BUY", !p->CanBuy(), false, kWiden);
    return true;
  }
  const bool bInspect = HasInspectStage(), bPermit = HasPermitStage();
  // b is 40 left of the first button, and the buttons stand 80 apart. An extra button moves the
  // start 40 to the left, which keeps the row centred on 634: four buttons run from 514 to 754,
  // five from 474 to 794, six from 434 to 834.
  int b = bInspect ? 434 : 474;
  if (bPermit) b -= 40;
  const int s = p->m_nState;
  // UNLIST and SELL share the first place, so just one of them exists at a time. SELL is enabled
  // only in state 0.
  if (IsForSale(*p))
    AddButton(BARCMD_HOUSE_UNLIST, b + 40, kBarButtonY, "GAME_BAR_BUTTONS_UNLIST", false, false, kWiden);
  else
    AddButton(BARCMD_HOUSE_SELL, b + 40, kBarButtonY, "GAME_BAR_BUTTONS_SELL", s != 0, false, kWiden);
  // The fifth argument is the disabled flag, so the conditions that allow an action are negated
  // here and below. Both the house and the plot must agree to an upgrade.
  AddButton(BARCMD_HOUSE_UPGRADE, b + 120, kBarButtonY, "GAME_BAR_BUTTONS_UPGRADE",
            !(s == 0 && p->m_House.CanUpgrade() && p->CanUpgrade()), false, kWiden);
  AddButton(BARCMD_HOUSE_REPAIR, b + 200, kBarButtonY, "GAME_BAR_BUTTONS_REPAIR", !(s == 1 && p->CanRepair()), false,
            kWiden);
  // Demolishing is allowed in more plot states than the other jobs, so a house needn't be in state
  // 0 first.
  AddButton(BARCMD_HOUSE_DEMOLISH, b + 280, kBarButtonY, "GAME_BAR_BUTTONS_DEMOLISH",
            !(p->CanDemolish() && (s == 0 || s == 1 || s == 3 || s == 7)), false, kWiden);
  if (bInspect)
    AddButton(BARCMD_HOUSE_INSPECT, b + 360, kBarButtonY, "GAME_BAR_BUTTONS_INSPECT", !(s == 0 && p->CanInspect()),
              false, kWiden);
  if (bPermit)
    AddButton(BARCMD_HOUSE_PERMIT, bInspect ? b + 440 : b + 360, kBarButtonY, "GAME_BAR_BUTTONS_PERMIT",
              !(s == 0 && p->CanBuyPermit()), false, kWiden);
  return true;
}

// Removes by id range, so it needn't know which buttons CreateButtons chose. A new house command
// must lie between BUY and PERMIT to be removed here and accepted by OnCommand.
void CBarMenuHouse::DestroyButtons() { RemoveButtons(BARCMD_HOUSE_BUY, BARCMD_HOUSE_PERMIT); }

// Shows what the next upgrade would bring and cost, or why there is none. Plot() is used
// unchecked, so call this only after StartInfo has returned true, as DrawInfo does.
bool CBarMenuHouse::DrawUpgradeView() {
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  const CPlayerResources& r = GetPlayerResources();
  char s[256];
  int u = 0;
  const bool bSlot = NextUpgradeSlot(h, u);
  const bool bMine = p->IsPlayers();
  if (h.CanUpgrade() && bMine && bSlot)
    DrawTitle(Text(s, sizeof s, "QXS_HOUSE_14", Upper(GetUpgradeName(h.m_aSlots[u].id).c_str()).c_str()));
  else
    StandardTitle();
  // Looser than the title's test, as CanUpgrade isn't asked: a house that can't be upgraded right
  // now may show the next upgrade's picture under the standard title.
  if (bMine && !h.IsMaxUpgraded() && bSlot) {
    DrawPicture("GAME_BAR_MENUS_PICTURES_UPGRADES", h.m_aSlots[u].id);
    DrawPlotIcons();
  } else {
    StandardPicture();
  }
  // Only slot 3, the fourth upgrade, needs a permit. A house with three upgrades done has u = 3
  // and gets the permit in row 5; with two done it gets no such row.
  const bool bPermitNeeded = HasPermitStage() && u == 3;
  const JobCosts c = p->GetUpgradeCosts(u);
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  if (!bMine || h.IsMaxUpgraded()) {
    ValueRows();
  } else {
    LabelRow(1, "QXS_GENERAL_UPGRADED_INCOME", h.GetNextRent());
    LabelRow(2, "QXS_GENERAL_UPGRADED_VALUE", h.GetNextValue());
    WorkersRow(3, c.workers, bWorkers);
    MaterialsRow(4, c.materials, bMaterials);
    if (bPermitNeeded) PermitRow(5, 1, h.m_bPermitBought);
  }
  // The first match wins, so the order ranks the reasons. A damaged house that also lacks its
  // permit is told about the permit, and shortages count only when nothing else stands in the way.
  // Without a next slot no status line is drawn.
  const char* sKey = nullptr;
  if (!bMine)
    sKey = "QXS_HOUSE_23";
  else if (bPermitNeeded && !h.m_bPermitBought)
    sKey = "QXS_HOUSE_15";
  else if (IsDamaged(*p))
    sKey = "QXS_HOUSE_16";
  else if (h.IsMaxUpgraded())
    sKey = "QXS_HOUSE_17";
  else if (IsForSale(*p))
    sKey = "QXS_HOUSE_18";
  else if (!bSlot)
    sKey = nullptr;
  else if (!bWorkers)
    sKey = bMaterials ? "QXS_HOUSE_20" : "QXS_HOUSE_19";
  else if (!bMaterials)
    sKey = "QXS_HOUSE_21";
  else
    sKey = "QXS_HOUSE_22";
  if (sKey) DrawMeterTextKey(sKey);
  return true;
}

// Like DrawUpgradeView, relies on DrawInfo having passed StartInfo. The damage title and picture
// appear only for the player's own damaged house; otherwise the standard ones stand in.
bool CBarMenuHouse::DrawRepairView() {
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  const CPlayerResources& r = GetPlayerResources();
  char s[256];
  const bool bMine = p->IsPlayers(), bDamaged = IsDamaged(*p);
  if (bMine && bDamaged) {
    DrawTitle(Text(s, sizeof s, "QXS_HOUSE_24", Upper(GetDamageCategoryName(h.m_nDamageCategory).c_str()).c_str()));
    DrawPicture("GAME_BAR_MENUS_PICTURES_DAMAGES", h.m_nDamageCategory);
    DrawPlotIcons();
  } else {
    StandardTitle();
    StandardPicture();
  }
  ValueRows();
  // Ownership and damage are settled first, so the costs below are worked out only for a house the
  // player could repair.
  if (!bMine) {
    DrawMeterTextKey("QXS_HOUSE_30");
    return true;
  }
  if (!bDamaged) {
    DrawMeterTextKey("QXS_HOUSE_25");
    return true;
  }
  const JobCosts c = p->GetRepairCosts(h.m_nDamageSeverity);
  const bool bWorkers = r.GetFreeWorkers() >= c.workers, bMaterials = r.GetMaterials() >= c.materials;
  WorkersRow(3, c.workers, bWorkers);
  MaterialsRow(4, c.materials, bMaterials);
  // Four outcomes from two tests: 26 when both workers and materials are short, 27 for workers
  // alone, 28 for materials alone, 29 when there is enough of both.
  DrawMeterTextKey(!bWorkers ? (!bMaterials ? "QXS_HOUSE_26" : "QXS_HOUSE_27")
                             : (!bMaterials ? "QXS_HOUSE_28" : "QXS_HOUSE_29"));
  return true;
}

bool CBarMenuHouse::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  const CPlayerResources& r = GetPlayerResources();
  // The forced upgrade view wins over the hovered button. Both special views draw their own title
  // and picture, so they must branch off before the standard ones are drawn.
  if (GetBar().GetForceUpgradeInfo() || m_nHoverId == BARCMD_HOUSE_UPGRADE) return DrawUpgradeView();
  if (m_nHoverId == BARCMD_HOUSE_REPAIR) return DrawRepairView();
  StandardTitle();
  StandardPicture();
  ValueRows();
  const bool bMine = p->IsPlayers(), bForSale = IsForSale(*p), bDamaged = IsDamaged(*p);
  char s[256], sMoney[64];
  // Formatted ahead of the switch because both the BUY case and the default case put the price in
  // their text.
  FormatMoney(sMoney, h.GetValue());
  switch (m_nHoverId) {
    case BARCMD_HOUSE_BUY:
      // The price row appears only for a house the player could be buying; CanBuy marks whether it
      // is affordable and also picks between the two texts.
      if (!bMine && bForSale) CostRow(3, h.GetValue(), p->CanBuy());
      if (bMine)
        DrawMeterTextKey("QXS_HOUSE_6");
      else if (bForSale)
        DrawMeterText(p->CanBuy() ? Text(s, sizeof s, "QXS_HOUSE_7", sMoney)
                                  : Text(s, sizeof s, "QXS_HOUSE_8", sMoney));
      else
        DrawMeterTextKey("QXS_HOUSE_9");
      break;
    case BARCMD_HOUSE_SELL:
      DrawMeterTextKey(bMine ? (bDamaged ? "QXS_HOUSE_10" : "QXS_HOUSE_11") : "QXS_HOUSE_12");
      break;
    case BARCMD_HOUSE_UNLIST: DrawMeterTextKey("QXS_HOUSE_13"); break;
    case BARCMD_HOUSE_DEMOLISH: {
      if (!bMine) {
        DrawMeterTextKey("QXS_HOUSE_33");
        break;
      }
      const JobCosts c = p->GetDemolishCosts();
      const bool bWorkers = r.GetFreeWorkers() >= c.workers;
      WorkersRow(3, c.workers, bWorkers);
      DrawMeterTextKey(bWorkers ? "QXS_HOUSE_32" : "QXS_HOUSE_31");
      break;
    }
    case BARCMD_HOUSE_INSPECT: {
      if (!bMine) {
        DrawMeterTextKey("QXS_HOUSE_41");
        break;
      }
      bool bWorkshopDiscount = false;
      const JobCosts c = p->GetInspectCosts(&bWorkshopDiscount);
      const bool bWorkshop = GetMapMgr().PlayerOwnsType(8);
      const bool bWorkers = r.GetFreeWorkers() >= c.workers;
      // Once the house is inspected, the cost and workshop rows are dropped and only the status
      // line remains.
      if (!h.m_bInspected) {
        WorkersRow(3, c.workers, bWorkers);
        WorkshopRow(4, 0, bWorkshop);
      }
      // Damage and a sale come before the inspected state and the worker count. Owning a house of
      // type 8 changes the wording in the last two cases but never the order.
      if (bDamaged)
        DrawMeterTextKey("QXS_HOUSE_34");
      else if (bForSale)
        DrawMeterTextKey("QXS_HOUSE_35");
      else if (h.m_bInspected)
        DrawMeterTextKey("QXS_HOUSE_36");
      else if (!bWorkers)
        DrawMeterTextKey(bWorkshop ? "QXS_HOUSE_39" : "QXS_HOUSE_37");
      else
        DrawMeterTextKey(bWorkshop ? "QXS_HOUSE_40" : "QXS_HOUSE_38");
      break;
    }
    case BARCMD_HOUSE_PERMIT: {
      if (!bMine) {
        DrawMeterTextKey("QXS_HOUSE_49");
        break;
      }
      bool bSawmillDiscount = false;
      const int nCost = p->GetPermitCost(&bSawmillDiscount);
      const bool bSawmill = GetMapMgr().PlayerOwnsType(9);
      const bool bMoney = r.GetMoney() >= nCost;
      // Built like the inspection case, with money in place of workers and type 9 in place of type
      // 8. A permit already bought hides both rows.
      if (!h.m_bPermitBought) {
        CostRow(3, nCost, bMoney);
        SawmillRow(4, 0, bSawmill);
      }
      if (bDamaged)
        DrawMeterTextKey("QXS_HOUSE_42");
      else if (bForSale)
        DrawMeterTextKey("QXS_HOUSE_43");
      else if (h.m_bPermitBought)
        DrawMeterTextKey("QXS_HOUSE_44");
      else if (!bMoney)
        DrawMeterTextKey(bSawmill ? "QXS_HOUSE_47" : "QXS_HOUSE_45");
      else
        DrawMeterTextKey(bSawmill ? "QXS_HOUSE_48" : "QXS_HOUSE_46");
      break;
    }
    default:
      if (bMine)
        DrawMeterTextKey(bDamaged ? "QXS_HOUSE_1" : (bForSale ? "QXS_HOUSE_2" : "QXS_HOUSE_3"));
      else if (bForSale)
        DrawMeterText(Text(s, sizeof s, "QXS_HOUSE_4", sMoney));
      else
        DrawMeterTextKey("QXS_HOUSE_5");
      break;
  }
  return true;
}

// False means the command isn't this page's. Once the id is in range the result is true, even
// without a plot or after a refused action.
bool CBarMenuHouse::OnCommand(int nId) {
  CMapPlot* p = Plot();
  if (nId < BARCMD_HOUSE_BUY || nId > BARCMD_HOUSE_PERMIT) return false;
  if (!p) return true;
  // Buying, listing and unlisting reopen the page only on success. The jobs and the permit leave
  // this true, so the page is opened again even if they couldn't start.
  bool bReopen = true;
  switch (nId) {
    case BARCMD_HOUSE_BUY: bReopen = p->Buy(); break;
    case BARCMD_HOUSE_SELL: bReopen = p->ListForSale(); break;
    case BARCMD_HOUSE_UNLIST: bReopen = p->Unlist(); break;
    case BARCMD_HOUSE_UPGRADE: p->StartUpgrade(); break;
    case BARCMD_HOUSE_REPAIR: p->StartRepair(); break;
    case BARCMD_HOUSE_DEMOLISH: p->StartDemolish(); break;
    case BARCMD_HOUSE_INSPECT: p->StartInspect(); break;
    // Stands for PERMIT. The range test above keeps foreign ids out, so an id added to the range
    // needs its own case or it would buy a permit.
    default: p->BuyPermit(); break;
  }
  if (bReopen) GetMapMgr().OpenPlotMenu(p, true);
  return true;
}

// Goes from the broadest reason to the narrowest: tutorial lock, ownership, sale, damage, then the
// single button. False is returned only when the tutorial blocks or there is no plot.
bool CBarMenuHouse::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  const CMapPlot* p = Plot();
  if (!p) return false;
  const CHouse& h = p->m_House;
  if (!p->IsPlayers()) {
    if (nId == BARCMD_HOUSE_BUY)
      WorkerSay(IsForSale(*p) ? "Worker_CantAffordHouse" : "Worker_HouseNotForSale");
    else
      WorkerSay("Worker_NotTheOwnerOfHouse");
    return true;
  }
  if (IsForSale(*p)) {
    WorkerSay("Worker_CantPerformActionBecauseHouseIsForSale");
    return true;
  }
  // REPAIR and DEMOLISH are let through because damage itself is no reason to refuse them; they
  // get their own answers below.
  if (IsDamaged(*p) && nId != BARCMD_HOUSE_REPAIR && nId != BARCMD_HOUSE_DEMOLISH) {
    WorkerSay("Worker_CantPerformActionBecauseHouseIsDamaged");
    return true;
  }
  switch (nId) {
    case BARCMD_HOUSE_BUY: WorkerSay("Worker_CantBuyHouseBecauseYouOwnIt"); break;
    case BARCMD_HOUSE_UPGRADE:
      WorkerSay(h.IsMaxUpgraded() ? "Worker_HouseAlreadyAtMaxUpgrade" : "Worker_CantUpgradeHouse");
      break;
    case BARCMD_HOUSE_REPAIR: WorkerSay(IsDamaged(*p) ? WhyNoRepair(*p) : "Worker_HouseNotDamaged"); break;
    case BARCMD_HOUSE_DEMOLISH: WorkerSay("Worker_CantDemolishHouse"); break;
    case BARCMD_HOUSE_INSPECT: WorkerSay("Worker_CantInspectHouse"); break;
    case BARCMD_HOUSE_PERMIT: WorkerSay("Worker_CantBuyPermit"); break;
    default: break;
  }
  return true;
}

// ---- BUILDING ----

bool CBarMenuBuilding::CreateButtons() {
  CMapPlot* p = Plot();
  if (!p) return false;
  // Only type 7 can be donated. DEMOLISH then moves from 625 to 590 to leave room for a second
  // button at 660, which is DONATE or UNDONATE according to the donated flag.
  const bool bDonate = p->m_House.m_nType == 7 && HasDonateStage();
  AddButton(BARCMD_BUILDING_DEMOLISH, bDonate ? 590 : 625, kBarButtonY, "GAME_BAR_BUTTONS_DEMOLISH", !p->CanDemolish(),
            false, 0);
  if (bDonate) {
    if (p->m_House.m_bDonated)
      AddButton(BARCMD_BUILDING_UNDONATE, 660, kBarButtonY, "GAME_BAR_BUTTONS_UNDONATE", false, false, 0);
    else
      AddButton(BARCMD_BUILDING_DONATE, 660, kBarButtonY, "GAME_BAR_BUTTONS_DONATE", false, false, 0);
  }
  return true;
}

void CBarMenuBuilding::DestroyButtons() {
  // This range ends at DONATE, so UNDONATE is removed by a range of its own.
  RemoveButtons(BARCMD_BUILDING_DEMOLISH, BARCMD_BUILDING_DONATE);
  RemoveButtons(BARCMD_BUILDING_UNDONATE, BARCMD_BUILDING_UNDONATE);
}

bool CBarMenuBuilding::CreateMeter() {
  CMapPlot* p = Plot();
  if (!p) return false;
  // Having no meter is normal for the other building types, so this counts as success.
  if (!IsBankLike(p->m_House.m_nType)) return true;
  // Old sprites with these ids go first, so a repeated call doesn't leave two meters or two frames
  // behind.
  RemoveSpritesById(kJobMeterId, true);
  RemoveSpritesById(kBankMeterFrameId, true);
  CreateMeterSprite(kBankMeterFrameId, 246, 742, 99, "DoNothing", "GAME_BAR_METERS_MONEY", 2, nullptr);
  CSprite* pMeter =
      CreateMeterSprite(kJobMeterId, 245, 742, 100, "BarMenuBankJobMeterLogic", "GAME_BAR_METERS_MONEY", 1, p);
  // Runs the logic once at creation, so the meter is up to date before DEMOLISH may hide it below.
  if (pMeter) RunSpriteLogic(pMeter);
  if (m_nHoverId == BARCMD_BUILDING_DEMOLISH) ShowMeter(false);
  return true;
}

void CBarMenuBuilding::DestroyMeter() {
  RemoveSpritesById(kJobMeterId, false);
  RemoveSpritesById(kBankMeterFrameId, false);
}

// Hides or shows the meter and its frame together while the hovered button changes. Does nothing
// for types without a meter or when no engine or sprite manager is there.
void CBarMenuBuilding::ShowMeter(bool bShow) {
  const CMapPlot* p = Plot();
  if (!p || !IsBankLike(p->m_House.m_nType) || !IsGameEngineValid()) return;
  CEngineLinks* e = GetGameEngine();
  CSpriteMgr* pMgr = e ? e->GetSpriteMgr() : nullptr;
  if (!pMgr) return;
  CSprite* pMeter = pMgr->FindSprite(kJobMeterId);
  SetMeterHideRequest(pMeter, !bShow);
  if (pMeter) RunSpriteLogic(pMeter);
  // The logic has just run and may have hidden the meter itself. With bShow true that choice is
  // kept; with bShow false the meter is hidden in any case. The frame below follows bShow alone.
  if (pMeter) pMeter->SetHidden(!bShow || pMeter->IsHidden());
  if (CSprite* pFrame = pMgr->FindSprite(kBankMeterFrameId)) pFrame->SetHidden(!bShow);
}

bool CBarMenuBuilding::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  const CPlayerResources& r = GetPlayerResources();
  DrawTitle(Upper(h.GetName()).c_str());
  StandardPicture();
  switch (m_nHoverId) {
    case BARCMD_BUILDING_DEMOLISH: {
      ShowMeter(false);
      LabelRow(1, "QXS_BUILDING_21", h.GetValue());
      if (p->IsPlayers()) {
        const JobCosts c = p->GetDemolishCosts();
        const bool bWorkers = r.GetFreeWorkers() >= c.workers;
        WorkersRow(2, c.workers, bWorkers);
        DrawMeterTextKey(bWorkers ? "QXS_BUILDING_3" : "QXS_BUILDING_2");
      } else {
        DrawMeterTextKey("QXS_BUILDING_4");
      }
      break;
    }
    case BARCMD_BUILDING_DONATE:
      ShowMeter(false);
      WideText(1, "QXS_BUILDING_22");
      DrawMeterTextKey("QXS_BUILDING_5");
      break;
    case BARCMD_BUILDING_UNDONATE:
      ShowMeter(false);
      WideText(1, "QXS_BUILDING_23");
      DrawMeterTextKey("QXS_BUILDING_6");
      break;
    default: {
      ShowMeter(true);
      LabelRow(1, "QXS_BUILDING_20", h.GetValue());
      char sKey[32];
      std::snprintf(sKey, sizeof sKey, "QXS_BUILDING_%i", h.m_nType);
      // The type number is part of the text key, so type 12 shows QXS_BUILDING_12 in row 3 and
      // type 7 shows QXS_BUILDING_7 in row 2. The range check matters because keys 1 to 6 and 20
      // to 23 hold the page's other texts.
      if (h.m_nType >= 7 && h.m_nType <= 18) WideText(IsBankLike(h.m_nType) ? 2 : 3, sKey);
      DrawMeterTextKey("QXS_BUILDING_1");
      break;
    }
  }
  return true;
}

bool CBarMenuBuilding::OnCommand(int nId) {
  CMapPlot* p = Plot();
  switch (nId) {
    case BARCMD_BUILDING_DEMOLISH: {
      if (!p) return true;
      // Must be read before Reset, which clears the job that would tell whether interest was
      // running.
      const bool bInterest = p->m_Job.m_nKind == JOB_INTEREST;
      p->m_Job.Reset();
      // A demolish that can't start leaves the bank earning its interest.
      if (!p->StartDemolish() && bInterest) p->StartInterest();
      break;
    }
    case BARCMD_BUILDING_DONATE:
      if (!p) return true;
      // Donating only sets a flag here; reopening the menu below then swaps DONATE for UNDONATE.
      p->m_House.m_bDonated = true;
      PlayNamedSound("GAME_HOUSE_DONATE");
      break;
    case BARCMD_BUILDING_UNDONATE:
      if (!p) return true;
      p->m_House.m_bDonated = false;
      PlayNamedSound("GAME_HOUSE_UNDONATE");
      break;
    default: return false;
  }
  GetMapMgr().OpenPlotMenu(p, true);
  return true;
}

bool CBarMenuBuilding::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  if (nId == BARCMD_BUILDING_DEMOLISH) WorkerSay("Worker_CantDemolishBuilding");
  return true;
}

// ---- JOB IN PROGRESS ----

bool CBarMenuJobInProgress::CreateMeter() {
  CMapPlot* p = Plot();
  if (!p) return false;
  // Indexed by job kind, so the order has to follow the JOB_ values. Kinds without a picture set,
  // and any outside 0 to 6, pass null.
  static const char* const kSets[7] = {nullptr,
                                       "GAME_BAR_METERS_REPAIRING",
                                       "GAME_BAR_METERS_UPGRADING",
                                       "GAME_BAR_METERS_CONSTRUCTING",
                                       "GAME_BAR_METERS_DEMOLISHING",
                                       nullptr,
                                       "GAME_BAR_METERS_INSPECTING"};
  const int k = p->m_Job.m_nKind;
  CreateMeterSprite(kJobMeterId, 635, 715, 100, "BarMenuJobMeterLogic", (k >= 0 && k <= 6) ? kSets[k] : nullptr, 1, p);
  return true;
}

void CBarMenuJobInProgress::DestroyMeter() { RemoveSpritesById(kJobMeterId, false); }

// Also notices the end of the job: once its kind is JOB_NONE this page has nothing to show, so the
// plot's menu is opened again.
void CBarMenuJobInProgress::UpdateHover() {
  CBarMenuBase::UpdateHover();
  CMapPlot* p = Plot();
  if (p && p->m_Job.m_nKind == JOB_NONE) GetMapMgr().OpenPlotMenu(p, true);
}

bool CBarMenuJobInProgress::JobTitle(const char* sKey) {
  const CMapPlot* p = Plot();
  // During construction the house type comes from the job's parameter; for the other jobs it is
  // the type of the house on the plot. JobPicture makes the same choice, so title and picture
  // agree.
  const int nType = p->m_Job.m_nKind == JOB_CONSTRUCT ? p->m_Job.m_nParameter : p->m_House.m_nType;
  char s[256];
  return DrawTitle(Text(s, sizeof s, sKey, Upper(GetHouseTypeName(nType)).c_str()));
}

bool CBarMenuJobInProgress::JobPicture() {
  const CMapPlot* p = Plot();
  return PictureOfType(p->m_Job.m_nKind == JOB_CONSTRUCT ? p->m_Job.m_nParameter : p->m_House.m_nType);
}

bool CBarMenuJobInProgress::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  char s[256];
  // A building has just a value, while a house gets the usual value rows. Repair and demolish use
  // this because they can meet either category.
  auto valueRowsFor = [&] {
    if (h.GetCategory() == HOUSECAT_BUILDING)
      LabelRow(1, "QXS_GENERAL_BUILDING_VALUE", h.GetValue());
    else
      ValueRows();
  };
  switch (p->m_Job.m_nKind) {
    case JOB_UPGRADE: {
      // The upgrade under way isn't counted as done yet, so the count is the index of its slot:
      // during the first upgrade it is 0. Outside 0 to 3 nothing more is drawn.
      const int u = h.GetUpgradesDone();
      if (u < 0 || u > 3) return false;
      DrawNamedMeter("UPGRADING");
      DrawMeterTitleKey("QXS_JOB_IN_PROGRESS_13");
      DrawTitle(Text(s, sizeof s, "QXS_JOB_IN_PROGRESS_1", Upper(GetUpgradeName(h.m_aSlots[u].id).c_str()).c_str()));
      DrawPicture("GAME_BAR_MENUS_PICTURES_UPGRADES", h.m_aSlots[u].id);
      LabelRow(1, "QXS_GENERAL_UPGRADED_INCOME", h.GetNextRent());
      LabelRow(2, "QXS_GENERAL_UPGRADED_VALUE", h.GetNextValue());
      return true;
    }
    case JOB_REPAIR:
      DrawNamedMeter("REPAIRING");
      DrawMeterTitleKey("QXS_JOB_IN_PROGRESS_14");
      DrawTitle(Text(s, sizeof s, "QXS_JOB_IN_PROGRESS_2",
                     Upper(GetDamageCategoryName(h.m_nDamageCategory).c_str()).c_str()));
      DrawPicture("GAME_BAR_MENUS_PICTURES_DAMAGES", h.m_nDamageCategory);
      valueRowsFor();
      return true;
    case JOB_DEMOLISH:
      DrawNamedMeter("DEMOLISHING");
      DrawMeterTitleKey("QXS_JOB_IN_PROGRESS_15");
      JobTitle("QXS_JOB_IN_PROGRESS_6");
      JobPicture();
      valueRowsFor();
      return true;
    case JOB_CONSTRUCT: {
      const int t = p->m_Job.m_nParameter;
      DrawNamedMeter("CONSTRUCTING");
      DrawMeterTitleKey("QXS_JOB_IN_PROGRESS_16");
      JobTitle("QXS_JOB_IN_PROGRESS_3");
      JobPicture();
      // Types below 7 earn rent and get two rows; from 7 up only the value is shown. The figures
      // come from the type and whether the plot is prime, not from the house on the plot.
      if (t < 7) {
        LabelRow(1, "QXS_GENERAL_RENTAL_INCOME", GetHouseTypeRent(p->IsPrime(), t));
        LabelRow(2, "QXS_GENERAL_HOUSE_VALUE", GetHouseTypeValue(p->IsPrime(), t));
      } else {
        LabelRow(1, "QXS_GENERAL_BUILDING_VALUE", GetHouseTypeValue(p->IsPrime(), t));
      }
      return true;
    }
    case JOB_INSPECT:
      DrawNamedMeter("INSPECTING");
      DrawMeterTitleKey("QXS_JOB_IN_PROGRESS_17");
      JobTitle("QXS_JOB_IN_PROGRESS_7");
      JobPicture();
      ValueRows();
      return true;
    default: return true;
  }
}

// ---- OFFER ----

bool CBarMenuOffer::CreateButtons() {
  if (!Plot()) return false;
  AddButton(BARCMD_OFFER_ACCEPT, 592, kBarButtonY, "GAME_BAR_BUTTONS_ACCEPT", false, false, kWiden);
  AddButton(BARCMD_OFFER_REJECT, 672, kBarButtonY, "GAME_BAR_BUTTONS_REJECT", false, false, kWiden);
  return true;
}

void CBarMenuOffer::DestroyButtons() { RemoveButtons(BARCMD_OFFER_ACCEPT, BARCMD_OFFER_REJECT); }

// The hovered button changes only the wide text and the status line; title, picture and value rows
// stay the same. The wide text also differs between houses and buildings.
bool CBarMenuOffer::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  char s[256], sPrice[64], sSet[64];
  FormatMoney(sPrice, h.m_nOfferPrice);
  Text(s, sizeof s, "QXS_OFFER_10", h.GetName(), sPrice);
  UpperIfEnglish(s);
  DrawTitle(s);
  std::snprintf(sSet, sizeof sSet, "GAME_BAR_HOUSES_MODELS_HOUSE%i", h.m_nType);
  // The set is chosen by house type and the picture within it by owner; the tax page does the
  // same.
  DrawPicture(sSet, h.m_nOwner);
  ValueRows();
  std::string sBuyer;
  GetMarketEvents().GetBuyerName(sBuyer, h.m_nOfferBuyer);
  const bool bHouse = h.GetCategory() == HOUSECAT_HOUSE;
  const char *sWide, *sStatus;
  if (m_nHoverId == BARCMD_OFFER_ACCEPT) {
    sWide = bHouse ? "QXS_OFFER_4" : "QXS_OFFER_5";
    sStatus = "QXS_OFFER_6";
  } else if (m_nHoverId == BARCMD_OFFER_REJECT) {
    sWide = bHouse ? "QXS_OFFER_7" : "QXS_OFFER_8";
    sStatus = "QXS_OFFER_9";
  } else {
    sWide = bHouse ? "QXS_OFFER_1" : "QXS_OFFER_2";
    sStatus = "QXS_OFFER_3";
  }
  WideText(4, Text(s, sizeof s, sWide, sBuyer.c_str(), sPrice));
  DrawMeterText(Text(s, sizeof s, sStatus, sPrice));
  return true;
}

bool CBarMenuOffer::OnCommand(int nId) {
  CMapPlot* p = Plot();
  if (nId != BARCMD_OFFER_ACCEPT && nId != BARCMD_OFFER_REJECT) return false;
  if (!p) return true;
  // Accepting uses the price and buyer stored with the offer. Rejecting puts the house back on
  // sale rather than taking it off the market. The page is opened again only if the action
  // succeeds.
  const bool bOk = nId == BARCMD_OFFER_ACCEPT ? p->AcceptOffer(p->m_House.m_nOfferPrice, p->m_House.m_nOfferBuyer)
                                              : p->ListForSale();
  if (bOk) GetMapMgr().OpenPlotMenu(p, true);
  return true;
}

// ---- TAX ----

bool CBarMenuTax::CreateButtons() {
  const CMapPlot* p = Plot();
  if (!p) return false;
  // Money equal to the bill is enough: with 500 in hand a bill of 500 leaves the button enabled.
  // DrawInfo compares the same way, but at each drawing, while the button's state is set when it
  // is created.
  AddButton(BARCMD_PAY_TAXES, 625, kBarButtonY, "GAME_BAR_BUTTONS_PAYTAXES",
            GetPlayerResources().GetMoney() < p->m_House.GetTaxBill(), false, kWiden);
  return true;
}

void CBarMenuTax::DestroyButtons() { RemoveButtons(BARCMD_PAY_TAXES, BARCMD_PAY_TAXES); }

bool CBarMenuTax::DrawInfo() {
  if (!StartInfo()) return false;
  const CMapPlot* p = Plot();
  const CHouse& h = p->m_House;
  char s[256], sBill[64], sSet[64];
  const int nBill = h.GetTaxBill();
  const bool bMoney = GetPlayerResources().GetMoney() >= nBill;
  FormatMoney(sBill, nBill);
  Text(s, sizeof s, "QXS_TAX_5", h.GetName(), sBill);
  UpperIfEnglish(s);
  DrawTitle(s);
  std::snprintf(sSet, sizeof sSet, "GAME_BAR_HOUSES_MODELS_HOUSE%i", h.m_nType);
  DrawPicture(sSet, h.m_nOwner);
  ValueRows();
  // The cost row appears only while the button is hovered; the status line tells in both cases
  // whether the money suffices.
  if (m_nHoverId == BARCMD_PAY_TAXES) {
    CostRow(3, nBill, bMoney);
    DrawMeterText(Text(s, sizeof s, bMoney ? "QXS_TAX_3" : "QXS_TAX_4", sBill));
  } else {
    DrawMeterText(Text(s, sizeof s, bMoney ? "QXS_TAX_1" : "QXS_TAX_2", sBill));
  }
  return true;
}

bool CBarMenuTax::OnCommand(int nId) {
  if (nId != BARCMD_PAY_TAXES) return false;
  CMapPlot* p = Plot();
  // A failed payment leaves the page as it is, yet the command still counts as handled.
  if (p && p->PayTaxes()) GetMapMgr().OpenPlotMenu(p, true);
  return true;
}
