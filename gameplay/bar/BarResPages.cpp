/*
 * Builds, paints and answers the bar's resource pages: money, workers, materials, the two
 * blueprint pages and the progress pages that follow a purchase. MakeBarPage creates the page
 * object; the page adds its buttons or meter, DrawInfo paints the plate according to the hovered
 * button id, and OnCommand turns a clicked id back into a package or type by subtracting its base.
 * A purchase that succeeds moves the bar to the matching progress page, which watches a timer in
 * PlayerResources and goes back once that timer is no longer active. Amounts are not stored in the
 * pages but read anew at each draw.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarPages.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/PlayTrace.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/goals/Goals.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Sprites/Sprite.h"

using namespace barpage;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

struct BuildingButton {
  // The house type number, also the offset from BARCMD_BLUEPRINT_BASE that makes the button's
  // command id.
  int nType;
  // The middle part of the button's image set name, not a text for the player.
  const char* sName;
};
// The order the building pages show their buttons in.
constexpr BuildingButton kBuildings[12] = {{18, "COSTMART"}, {10, "POSTOFFICE"}, {11, "LIBRARY"},  {12, "FIRESTATION"},
                                           {13, "MUSEUM"},   {14, "ICERINK"},    {15, "SURFSHOP"}, {16, "MOVIETHEATER"},
                                           {17, "MARINA"},   {8, "WORKSHOP"},    {7, "BANK"},      {9, "FACTORY"}};
// Indexed directly by house type 1 to 6; the blank entry at 0 only keeps the index and the type
// equal.
constexpr const char* kHouseNames[7] = {"", "RAMBLER", "COLONIAL", "TUDOR", "ESTATE", "MANSION", "PALACE"};

// Searches the table by type because its order is the display order, not the numeric one. Types
// outside 7 to 18 give null.
const char* BuildingName(int nType) {
  for (const auto& b : kBuildings)
    if (b.nType == nType) return b.sName;
  return nullptr;
}

// The blueprint button image of a type: locked, owned or plain.
void BlueprintButtonSet(int nType, const char* sName, char* sOut, size_t nSize, bool& bDisabled) {
  const char* sSuffix = "";
  bDisabled = false;
  // The lock is tested before ownership, so a locked type shows as locked whatever the player
  // owns. Type 3 at career level 6 gives GAME_BAR_RES_BUTTONS_BLUEPRINTS_TUDOR_LOCKED.
  if (IsBlueprintLocked(nType)) {
    sSuffix = "_LOCKED";
    bDisabled = true;
  } else if (GetPlayerResources().HasBlueprint(nType)) {
    sSuffix = "_OWNED";
  }
  // This catches the cases that have no image of their own: a blueprint that can't be bought now
  // keeps its owned or plain picture but is disabled.
  if (!GetPlayerResources().CanBuyBlueprint(nType)) bDisabled = true;
  std::snprintf(sOut, nSize, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_%s%s", sName, sSuffix);
}

// The name is copied into a local buffer first because UpperIfEnglish changes it in place. Names
// longer than 60 characters are cut.
std::string UpperName(int nType) {
  char s[61];
  std::snprintf(s, sizeof s, "%s", GetHouseTypeName(nType));
  UpperIfEnglish(s);
  return s;
}

void HousePictureName(int nType, char* sOut, size_t nSize) {
  std::snprintf(sOut, nSize, "GAME_BAR_HOUSES_MODELS_HOUSE%i", nType);
}

// The status of a blueprint: owned, can be bought, locked, too dear.
const char* BlueprintStatusKey(int nType, const char* const (&kKeys)[4]) {
  const CPlayerResources& r = GetPlayerResources();
  // Keys come in the order owned, buyable, locked, too dear. The last one is what remains when the
  // other three tests fail, so a caller's array must keep this order.
  if (r.HasBlueprint(nType)) return kKeys[0];
  if (r.CanBuyBlueprint(nType)) return kKeys[1];
  return IsBlueprintLocked(nType) ? kKeys[2] : kKeys[3];
}

// The overview's status line: a blueprint of the page (types nFirst..nLast)
// can be drafted now, every one open to the player is owned, or none is affordable.
const char* OverviewStatusKey(int nFirst, int nLast, const char* sBuyable, const char* sCantAfford) {
  // Unavailable, locked and owned types are skipped, and the first buyable one settles the answer.
  // If types 1 and 2 are owned, 3 is open but can't be bought and 4 to 6 are locked, only 3 sets
  // bOpenLeft and the result is sCantAfford. With 3 owned as well, nothing is left open and the
  // all-owned key is returned.
  const CPlayerResources& r = GetPlayerResources();
  bool bOpenLeft = false;
  for (int t = nFirst; t <= nLast; ++t) {
    if (!IsBuildingAvailable(t) || IsBlueprintLocked(t) || r.HasBlueprint(t)) continue;
    if (r.CanBuyBlueprint(t)) return sBuyable;
    bOpenLeft = true;
  }
  return bOpenLeft ? sCantAfford : "QXS_BLUEPRINTS_18";
}

// Answers a click on a disabled blueprint button for both blueprint pages. While the tutorial
// blocks, it returns false and the worker stays silent. Otherwise the reason is worked out again
// from the type, with the lock first, as in BlueprintButtonSet, so the spoken line agrees with the
// picture.
bool BlueprintDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  const int nType = nId - BARCMD_BLUEPRINT_BASE;
  if (IsBlueprintLocked(nType))
    WorkerSay("Worker_BlueprintLocked");
  else if (!GetPlayerResources().HasBlueprint(nType))
    WorkerSay("Worker_CantBuyBlueprint");
  else
    WorkerSay("Worker_BlueprintAlreadyOwned");
  return true;
}

}  // namespace

// ---- Rules ----

bool IsBarTutorialLevel() {
  // Tests the level only, not whether the tutorial is still running; TutorialBlocks adds that
  // second condition.
  const int nLevel = GetLevelMgr().GetLevel();
  return GetLevelMgr().GetMode() == 0 && nLevel >= 1 && nLevel <= 3;
}

// Blueprints are locked by level in mode 0 only. In other modes, and for types outside the table,
// nothing is locked.
bool IsBlueprintLocked(int nType) {
  if (GetLevelMgr().GetMode() != 0) return false;
  // The level at which each type opens, indexed by type. Type 5 opens at 17, so level 16 is still
  // locked because 16 < 17, and level 17 is not. A zero, which also fills entries beyond the ten
  // given, sets no level limit.
  static const int kOpens[kHouseTypeCount] = {0, 0, 4, 7, 11, 17, 26, 13, 9, 20};
  if (nType < 0 || nType >= kHouseTypeCount) return false;
  return GetLevelMgr().GetLevel() < kOpens[nType];
}

// Availability is separate from the lock: on the advanced page an unavailable type gets no button
// at all, while a locked one is shown but disabled. Types up to 9 are available in every level and
// mode.
bool IsBuildingAvailable(int nType) {
  if (nType < 7) return true;
  if (nType <= 9) return true;
  const int nLevel = GetLevelMgr().GetLevel();
  if (GetLevelMgr().GetMode() == 0) {
    // Each of these types is offered in its own level alone, since the test is equality: type 12
    // is available in level 21 but not in 20 or 22.
    static const struct {
      int nType, nLevel;
    } kCareer[] = {{10, 6}, {11, 10}, {12, 21}, {13, 25}, {14, 30}, {15, 31}, {16, 33}, {17, 35}};
    for (const auto& c : kCareer)
      if (c.nType == nType) return nLevel == c.nLevel;
    if (nType == 18) {
      // Type 18 needs a status of at least 2 in all 35 levels; a single lower one keeps it away.
      const CUser& user = GetUserList().GetCurrentUser();
      for (int n = 1; n <= 35; ++n)
        if (user.GetLevelStatus(n) < 2) return false;
      return true;
    }
    return false;
  }
  // Two types for each casual level, indexed by level: level 3 offers 11 and 16. Row 0 is a
  // filler, as the range check below turns away levels under 1 and over 6 before the table is
  // read.
  static const int kCasual[7][2] = {{0, 0}, {10, 11}, {10, 12}, {11, 16}, {11, 13}, {16, 14}, {15, 16}};
  if (nLevel < 1 || nLevel > 6 || nType == 18) return false;
  return kCasual[nLevel][0] == nType || kCasual[nLevel][1] == nType;
}

// ---- Helpers ----

void barpage::PostPage(int nType) { GetLogicHost().PostCommand(kCmdBarOpenPage, nType); }

// A null line is allowed and goes straight to the bad-click cue.
void barpage::WorkerSay(const char* sLine) {
  const bool bSaid = sLine && GetWorker().Say(sLine, 0, false);
  // A refused click is always answered: the line, or the bad-click cue.
  if (!bSaid) PlayNamedSound("GAME_BADBARBUTTONCLICK");
  PlayTrace("refusal %s %s", sLine ? sLine : "-", bSaid ? "said" : "bad-click");
}

// Both conditions are needed: once the tutorial has ended in levels 1 to 3, refused clicks are
// answered by the worker again.
bool barpage::TutorialBlocks() { return GetPlayClock().IsTutorialRunning() && IsBarTutorialLevel(); }

CMapPlot* barpage::Plot() { return GetMapMgr().GetSelectedPlot(); }

// ---- MONEY ----

bool CBarMenuMoney::CreateMeter() {
  // The meter receives the address of the rent timer rather than its present value.
  return CreateMeterSprite(kRentMeterId, 330, 699, 100, "BarMenuResGetMeterLogic", "GAME_BAR_METERS_MONEY", 1,
                           &GetPlayerResources().GetRentTimer()) != nullptr;
}

void CBarMenuMoney::DestroyMeter() { RemoveSpritesById(kRentMeterId, false); }

bool CBarMenuMoney::DrawInfo() {
  // If the plate can't be reset, nothing is drawn and the failure is passed on.
  if (!ResetPlate()) return false;
  char s[256], sMoney[64];
  DrawTitleKey("QXS_GENERAL_MONEY_AND_GOALS");
  DrawPicture(GetName(), 1);
  DrawImage("GAME_BAR_METERS_MONEY", 2, 320, 51);
  DrawTextCentredKey("QXS_MONEY_3", 320, 20);
  FormatMoney(sMoney, GetMapMgr().GetTotalRent());
  if (!DrawText(Text(s, sizeof s, "QXS_MONEY_1", sMoney), RECT{120, 77, 520, 93}, 850, 0x801, kWhite)) return false;
  FormatMoney(sMoney, GetMapMgr().GetProjectedRent());
  if (!DrawText(Text(s, sizeof s, "QXS_MONEY_2", sMoney), RECT{120, 97, 520, 113}, 850, 0x801, kWhite)) return false;
  DrawTextKey("QXS_MONEY_4", RECT{542, 12, 982, 28}, 950, 0x804, kWhite);
  // The rectangle of the next goal row; it moves down as goals are drawn, so hidden goals and
  // goals without text leave no gap.
  RECT rc = {566, 34, 982, 98};
  CGoalMgr& goals = GetGoalMgr();
  CImageFrame* pPlate = GetBarPlate();
  for (int i = 0; i < goals.GetCount(); ++i) {
    const CGoalBase* g = goals.GetGoal(i);
    if (!g || g->hidden) continue;
    std::string sText;
    if (!g->GetText(sText) || sText.empty()) continue;
    if (sText.size() > 128) sText.resize(128);
    // Frame 2 marks a completed goal and frame 1 an open one. Without the frame the text is still
    // drawn.
    if (CImageFrame* f = FindBarFrame("GAME_BAR_ICONS_GOALS", g->IsComplete() ? 2 : 1))
      BlitFrameKeyed(pPlate, f, rc.left - 15, rc.top + 7);
    DrawText(sText.c_str(), rc, 850, 0xC05, kWhite);
    CQorText* pText = GetGameText();
    const int nLines = pText ? pText->GetLineCount() : 1;
    const int dy = nLines > 1 ? 34 : 22;
    rc.top += dy;
    rc.bottom += dy;
  }
  // Outside career mode a further line follows the last goal, 10 lower and 24 to the left. After
  // two single-line goals the top is 34 + 44 + 10 = 88.
  if (GetLevelMgr().GetMode() != 0) {
    const RECT rcTime = {rc.left - 24, rc.top + 10, rc.right - 24, rc.bottom + 10};
    DrawTextKey("QXS_MONEY_5", rcTime, 850, 0xC05, kWhite);
  }
  return true;
}

// ---- WORKERS ----

bool CBarMenuWorkers::CreateButtons() {
  // A working building of type 8 switches the buttons to their discount images. The price itself
  // is not computed here.
  const bool bWorkshop = GetMapMgr().PlayerHasWorkingType(8);
  for (int p = 0; p < kWorkerPackages; ++p) {
    // A package without a price entry makes the creation report failure.
    if (!GetWorkerPrice(p)) return false;
    char sSet[80];
    std::snprintf(sSet, sizeof sSet, "GAME_BAR_RES_BUTTONS_WORKERS_WORK%i%s", p + 1, bWorkshop ? "_DISCOUNT" : "");
    AddButton(BARCMD_HIRE_FIRST + p, 556 + 80 * p, kBarButtonY, sSet, !GetPlayerResources().CanHireWorkers(p), false,
              0);
  }
  return true;
}

void CBarMenuWorkers::DestroyButtons() { RemoveButtons(BARCMD_HIRE_FIRST, BARCMD_HIRE_FIRST + 2); }

bool CBarMenuWorkers::DrawInfo() {
  if (!ResetPlate()) return false;
  const CPlayerResources& r = GetPlayerResources();
  DrawTitleKey("QXS_GENERAL_WORKERS");
  DrawPicture("GAME_BAR_MENUS_WORKERS", 1);
  char s[512];
  // Turns the hovered id into a package number. With no package button hovered the result falls
  // outside 0 to 2 and the general text is shown.
  const int p = m_nHoverId - BARCMD_HIRE_FIRST;
  if (p < 0 || p > 2) {
    GetLocalString("QXS_WORKERS_1", s, sizeof s, "");
    if (GetMapMgr().PlayerHasWorkingType(8)) {
      char s2[61];
      GetLocalString("QXS_WORKERS_2", s2, sizeof s2, "");
      // The size passed to strncat is the room left less one, because strncat adds the terminator
      // on top of it. With 300 characters in the 512-byte buffer at most 211 more are added.
      std::strncat(s, " ", sizeof s - std::strlen(s) - 1);
      std::strncat(s, s2, sizeof s - std::strlen(s) - 1);
    }
    DrawBody(s);
    DrawMeterTextKey(r.CanHireWorkers(0) ? "QXS_WORKERS_3" : "QXS_WORKERS_4");
    return true;
  }
  int nCost = 0, nCount = 0, nSecs = 0;
  r.GetHireCosts(p, nCost, nCount, nSecs);
  // The cost row looks at money alone, while the text below follows CanHireWorkers, the same test
  // that enables the button.
  CostRow(1, nCost, r.GetMoney() >= nCost);
  if (r.CanHireWorkers(p))
    DrawMeterText(nCount == 1 ? Text(s, sizeof s, "QXS_WORKERS_5") : Text(s, sizeof s, "QXS_WORKERS_6", nCount));
  else
    DrawMeterText(nCount == 1 ? Text(s, sizeof s, "QXS_WORKERS_7") : Text(s, sizeof s, "QXS_WORKERS_8", nCount));
  return true;
}

bool CBarMenuWorkers::OnCommand(int nId) {
  if (nId < BARCMD_HIRE_FIRST || nId > BARCMD_HIRE_FIRST + 2) return false;
  // The progress page opens only if the purchase went through. The command counts as handled
  // either way, because the id belongs to this page.
  if (GetPlayerResources().HireWorkers(nId - BARCMD_HIRE_FIRST)) PostPage(BARPAGE_WORKERS_HIRE);
  return true;
}

bool CBarMenuWorkers::OnDisabledClick(int) {
  if (TutorialBlocks()) return false;
  WorkerSay("Worker_CantBuyWorkers");
  return true;
}

// ---- MATERIALS ----

bool CBarMenuMaterials::CreateButtons() {
  // Type 9 does for materials what type 8 does for workers: it selects the discount images.
  const bool bSawmill = GetMapMgr().PlayerHasWorkingType(9);
  const bool bTutorial = IsBarTutorialLevel();
  for (int p = 0; p < kMaterialsPackages; ++p) {
    if (!GetMaterialsPrice(p)) return false;
    char sSet[80];
    std::snprintf(sSet, sizeof sSet, "GAME_BAR_RES_BUTTONS_MATERIALS_MAT%i%s", p + 1, bSawmill ? "_DISCOUNT" : "");
    // In the tutorial levels only the first package can be bought, even with enough money and even
    // after the tutorial has ended.
    const bool bDisabled = !GetPlayerResources().CanBuyMaterials(p) || (bTutorial && p > 0);
    AddButton(BARCMD_MATERIALS_FIRST + p, 434 + 80 * p, kBarButtonY, sSet, bDisabled, false, 0);
  }
  return true;
}

void CBarMenuMaterials::DestroyButtons() { RemoveButtons(BARCMD_MATERIALS_FIRST, BARCMD_MATERIALS_FIRST + 5); }

bool CBarMenuMaterials::DrawInfo() {
  if (!ResetPlate()) return false;
  const CPlayerResources& r = GetPlayerResources();
  DrawTitleKey("QXS_GENERAL_MATERIALS");
  DrawPicture("GAME_BAR_MENUS_MATERIALS", 1);
  char s[512];
  // As on the workers page, an id outside the six packages leads to the general text.
  const int p = m_nHoverId - BARCMD_MATERIALS_FIRST;
  if (p < 0 || p > 5) {
    GetLocalString("QXS_MATERIALS_1", s, sizeof s, "");
    if (GetMapMgr().PlayerHasWorkingType(9)) {
      char s2[256];
      GetLocalString("QXS_MATERIALS_2", s2, sizeof s2, "");
      std::strncat(s, " ", sizeof s - std::strlen(s) - 1);
      std::strncat(s, s2, sizeof s - std::strlen(s) - 1);
    }
    DrawBody(s);
    DrawMeterTextKey(r.CanBuyMaterials(0) ? "QXS_MATERIALS_3" : "QXS_MATERIALS_4");
    return true;
  }
  int nCost = 0, nAmount = 0, nSecs = 0;
  r.GetMaterialsCosts(p, nCost, nAmount, nSecs);
  CostRow(1, nCost, r.GetMoney() >= nCost);
  char sAmount[32];
  FormatThousands(sAmount, nAmount);
  DrawMeterText(Text(s, sizeof s, r.CanBuyMaterials(p) ? "QXS_MATERIALS_5" : "QXS_MATERIALS_6", sAmount));
  return true;
}

bool CBarMenuMaterials::OnCommand(int nId) {
  if (nId < BARCMD_MATERIALS_FIRST || nId > BARCMD_MATERIALS_FIRST + 5) return false;
  // A refused purchase leaves the page as it is.
  if (GetPlayerResources().BuyMaterials(nId - BARCMD_MATERIALS_FIRST)) PostPage(BARPAGE_MATERIALS_DELIVER);
  return true;
}

bool CBarMenuMaterials::OnDisabledClick(int nId) {
  if (TutorialBlocks()) return false;
  // In a tutorial level the larger packages are disabled by rule, so they get their own line; the
  // first one can only have failed CanBuyMaterials.
  WorkerSay(IsBarTutorialLevel() && nId != BARCMD_MATERIALS_FIRST ? "Worker_CantBuyMaterialsOnTutorial"
                                                                  : "Worker_CantBuyMaterials");
  return true;
}

// ---- BLUEPRINTS ----

bool CBarMenuBlueprints::CreateButtons() {
  for (int t = 1; t <= 6; ++t) {
    char sSet[96];
    bool bDisabled = false;
    BlueprintButtonSet(t, kHouseNames[t], sSet, sizeof sSet, bDisabled);
    // Types 1 to 6 stand 75 pixels apart from 409 to 784, which puts the buildings button at 859
    // in the next place of the row.
    AddButton(BARCMD_BLUEPRINT_BASE + t, 409 + 75 * (t - 1), kBarButtonY, sSet, bDisabled, false, 0);
  }
  AddButton(BARCMD_BLUEPRINT_BUILDINGS, 859, kBarButtonY, "GAME_BAR_RES_BUTTONS_BLUEPRINTS_BUILDINGS", false, false, 0);
  return true;
}

void CBarMenuBlueprints::DestroyButtons() {
  RemoveButtons(BARCMD_BLUEPRINT_BASE + 1, BARCMD_BLUEPRINT_BASE + 6);
  RemoveButtons(BARCMD_BACK, BARCMD_BLUEPRINT_RESERVED);
}

bool CBarMenuBlueprints::DrawInfo() {
  if (!ResetPlate()) return false;
  const CPlayerResources& r = GetPlayerResources();
  char s[512], sPicture[64];
  const int nType = m_nHoverId - BARCMD_BLUEPRINT_BASE;
  // The buildings button has its own id and is handled before the type range is looked at.
  if (m_nHoverId == BARCMD_BLUEPRINT_BUILDINGS) {
    DrawTitleKey("QXS_BLUEPRINTS_16");
    DrawPicture("GAME_BAR_MENUS_BLUEPRINTS", 1);
    DrawMeterTextKey("QXS_BLUEPRINTS_8");
    DrawBodyKey("QXS_BLUEPRINTS_9");
    return true;
  }
  if (nType < 1 || nType > 6) {
    DrawTitleKey("QXS_BLUEPRINTS_11");
    DrawPicture("GAME_BAR_MENUS_BLUEPRINTS", 1);
    DrawBodyKey("QXS_BLUEPRINTS_1");
    DrawMeterTextKey(OverviewStatusKey(1, 6, "QXS_BLUEPRINTS_2", "QXS_BLUEPRINTS_3"));
    return true;
  }
  // The title takes the capitalised name, while the status line further down uses the name as
  // stored.
  const std::string sName = UpperName(nType);
  DrawTitle(Text(s, sizeof s, "QXS_BLUEPRINTS_10", sName.c_str()));
  HousePictureName(nType, sPicture, sizeof sPicture);
  DrawPicture(sPicture, 1);
  const ResourcePrice* pPrice = GetBlueprintPrice(nType);
  // A type without a price entry is shown with a cost of 0.
  const int nCost = pPrice ? pPrice->cost : 0;
  LabelRow(1, "QXS_BLUEPRINTS_14", GetHouseTypeRent(false, nType));
  LabelRow(2, "QXS_BLUEPRINTS_15", GetHouseTypeValue(false, nType));
  CostRow(3, nCost, r.GetMoney() >= nCost);
  // The order is fixed by BlueprintStatusKey: owned, buyable, locked, too dear.
  static const char* const kKeys[4] = {"QXS_BLUEPRINTS_4", "QXS_BLUEPRINTS_5", "QXS_BLUEPRINTS_6", "QXS_BLUEPRINTS_7"};
  DrawMeterText(Text(s, sizeof s, BlueprintStatusKey(nType, kKeys), GetHouseTypeName(nType)));
  return true;
}

bool CBarMenuBlueprints::OnCommand(int nId) {
  if (nId == BARCMD_BLUEPRINT_BUILDINGS) {
    // This only changes the page and buys nothing, so it comes before the range check on blueprint
    // ids.
    GetBar().OpenMenu(BARPAGE_BLUEPRINTS_ADVANCED, true);
    return true;
  }
  if (nId < BARCMD_BLUEPRINT_BASE + 1 || nId > BARCMD_BLUEPRINT_BASE + 10) return false;
  if (GetPlayerResources().BuyBlueprint(nId - BARCMD_BLUEPRINT_BASE)) PostPage(BARPAGE_BLUEPRINT_DRAFT);
  return true;
}

bool CBarMenuBlueprints::OnDisabledClick(int nId) { return BlueprintDisabledClick(nId); }

// ---- BLUEPRINTS ADVANCED ----

bool CBarMenuBlueprintAdvanced::CreateButtons() {
  // A first pass counts the buttons, because the row is centred and its start depends on how many
  // there are. Both passes must use the same test, or the row would shift.
  int n = 0;
  for (const auto& b : kBuildings)
    if (IsBuildingAvailable(b.nType)) ++n;
  // Half the width of n buttons plus the back button is taken off the centre. With only types 7, 8
  // and 9 available, n is 3 and x is 674 - 316 / 2 = 516; the buttons stand at 516, 595 and 674
  // and the back button at 753 - 4 = 749.
  int x = 674 - (79 * n + 79) / 2;
  for (const auto& b : kBuildings) {
    if (!IsBuildingAvailable(b.nType)) continue;
    char sSet[96];
    bool bDisabled = false;
    BlueprintButtonSet(b.nType, b.sName, sSet, sizeof sSet, bDisabled);
    AddButton(BARCMD_BLUEPRINT_BASE + b.nType, x, kBarButtonY, sSet, bDisabled, false, 0);
    x += 79;
  }
  AddButton(BARCMD_BACK, x - 4, kBarButtonY, "GAME_BAR_BUTTONS_BACK", false, false, 0);
  return true;
}

void CBarMenuBlueprintAdvanced::DestroyButtons() {
  // The whole range 7 to 18 is removed, including types that got no button, so the page need not
  // remember which were available.
  RemoveButtons(BARCMD_BLUEPRINT_BASE + 7, BARCMD_BLUEPRINT_BASE + 18);
  RemoveButtons(BARCMD_BACK, BARCMD_BLUEPRINT_RESERVED);
}

bool CBarMenuBlueprintAdvanced::DrawInfo() {
  if (!ResetPlate()) return false;
  const CPlayerResources& r = GetPlayerResources();
  char s[512], sPicture[64], sMoney[64];
  const int nType = m_nHoverId - BARCMD_BLUEPRINT_BASE;
  if (m_nHoverId == BARCMD_BACK) {
    DrawTitleKey("QXS_BLUEPRINTS_17");
    DrawPicture("GAME_BAR_HOUSES_MODELS_HOUSE0", 1);
    DrawMeterTextKey("QXS_BLUEPRINTS_ADVANCED_8");
    DrawBodyKey("QXS_BLUEPRINTS_ADVANCED_9");
    return true;
  }
  // With no building hovered the page shows the picture of type 0 with its value as the caption.
  if (nType < 7 || nType > 18) {
    DrawTitle(Text(s, sizeof s, "QXS_BLUEPRINTS_ADVANCED_11", ""));
    DrawPicture("GAME_BAR_HOUSES_MODELS_HOUSE0", 1);
    FormatMoney(sMoney, GetHouseTypeValue(false, 0));
    DrawPictureCaption(Text(s, sizeof s, "QXS_BLUEPRINTS_ADVANCED_12", sMoney), false);
    DrawBodyKey("QXS_BLUEPRINTS_ADVANCED_1");
    DrawMeterTextKey(OverviewStatusKey(7, 18, "QXS_BLUEPRINTS_ADVANCED_2", "QXS_BLUEPRINTS_ADVANCED_3"));
    return true;
  }
  const std::string sName = UpperName(nType);
  DrawTitle(Text(s, sizeof s, "QXS_BLUEPRINTS_ADVANCED_10", sName.c_str()));
  HousePictureName(nType, sPicture, sizeof sPicture);
  DrawPicture(sPicture, 1);
  const ResourcePrice* pPrice = GetBlueprintPrice(nType);
  const int nCost = pPrice ? pPrice->cost : 0;
  LabelRow(1, "QXS_BLUEPRINTS_ADVANCED_13", GetHouseTypeValue(false, nType));
  CostRow(2, nCost, r.GetMoney() >= nCost);
  static const char* const kKeys[4] = {"QXS_BLUEPRINTS_ADVANCED_4", "QXS_BLUEPRINTS_ADVANCED_5",
                                       "QXS_BLUEPRINTS_ADVANCED_6", "QXS_BLUEPRINTS_ADVANCED_7"};
  DrawMeterText(Text(s, sizeof s, BlueprintStatusKey(nType, kKeys), GetHouseTypeName(nType)));
  return true;
}

bool CBarMenuBlueprintAdvanced::OnCommand(int nId) {
  if (nId == BARCMD_BACK) {
    GetBar().OpenMenu(BARPAGE_BLUEPRINTS, true);
    return true;
  }
  if (nId < BARCMD_BLUEPRINT_BASE + 1 || nId > BARCMD_BLUEPRINT_BASE + 18) return false;
  if (GetPlayerResources().BuyBlueprint(nId - BARCMD_BLUEPRINT_BASE)) GetBar().OpenMenu(BARPAGE_BLUEPRINT_DRAFT, true);
  return true;
}

bool CBarMenuBlueprintAdvanced::OnDisabledClick(int nId) { return BlueprintDisabledClick(nId); }

// ---- Purchases under way ----

bool CBarMenuPurchase::CreateMeter() {
  // The three progress pages differ only in GetLayout, GetTimer and DrawStatus; the base class
  // does the rest through these.
  const Layout& s = GetLayout();
  return CreateMeterSprite(s.nMeterId, s.x, s.y, 100, "BarMenuResGetMeterLogic", s.sMeterSet, 1, &GetTimer()) !=
         nullptr;
}

void CBarMenuPurchase::DestroyMeter() { RemoveSpritesById(GetLayout().nMeterId, false); }

void CBarMenuPurchase::UpdateHover() {
  CBarMenuBase::UpdateHover();
  // The end of the purchase is noticed here, by polling. The page change is posted as a command,
  // and every update that finds the timer inactive posts it.
  if (!GetTimer().active) PostPage(GetLayout().nReturnPage);
}

bool CBarMenuPurchase::OnOpen() {
  StartBarLoopSound(GetLayout().sLoop);
  return true;
}

bool CBarMenuPurchase::OnClose() {
  // The loop sound gets 1500 when the page is left with the purchase still running, and 350 when
  // the purchase is over.
  StopBarLoopSound(GetLayout().sLoop, GetTimer().active ? 1500 : 350);
  return true;
}

bool CBarMenuPurchase::DrawInfo() {
  if (!ResetPlate()) return false;
  DrawStatus();
  return true;
}

const CBarMenuPurchase::Layout& CBarMenuWorkersHire::GetLayout() const {
  // The layout is static because a reference to it is returned and must outlive the call.
  static const Layout s = {kHireMeterId,    635,      715, "GAME_BAR_METERS_WORKERS", "GAME_BAR_TRAININGWORKERS",
                           BARPAGE_WORKERS, "WORKERS"};
  return s;
}
const CResourceTimer& CBarMenuWorkersHire::GetTimer() const { return GetPlayerResources().GetHireTimer(); }
void CBarMenuWorkersHire::DrawStatus() {
  char s[256];
  DrawTitleKey("QXS_GENERAL_WORKERS");
  DrawNamedMeter("WORKERS");
  // The timer's value is the number of workers in training; one worker has a text of its own
  // without a number.
  const int n = GetTimer().value;
  DrawMeterTitle(n == 1 ? Text(s, sizeof s, "QXS_WORKERS_HIRE_1") : Text(s, sizeof s, "QXS_WORKERS_HIRE_2", n));
  DrawPicture("GAME_BAR_MENUS_WORKERS", 1);
}

const CBarMenuPurchase::Layout& CBarMenuMaterialsDeliver::GetLayout() const {
  static const Layout s = {
      kDeliveryMeterId,  635,        715, "GAME_BAR_METERS_MATERIALS", "GAME_BAR_DELIVERINGMATERIALS",
      BARPAGE_MATERIALS, "MATERIALS"};
  return s;
}
const CResourceTimer& CBarMenuMaterialsDeliver::GetTimer() const { return GetPlayerResources().GetDeliveryTimer(); }
void CBarMenuMaterialsDeliver::DrawStatus() {
  char s[256], sAmount[32];
  DrawTitleKey("QXS_GENERAL_MATERIALS");
  DrawNamedMeter("MATERIALS");
  // Here the timer's value is the amount of materials on its way.
  FormatThousands(sAmount, GetTimer().value);
  DrawMeterTitle(Text(s, sizeof s, "QXS_MATERIALS_DELIVER_1", sAmount));
  DrawPicture("GAME_BAR_MENUS_MATERIALS", 1);
}

const CBarMenuPurchase::Layout& CBarMenuBlueprintDraft::GetLayout() const {
  // A finished draft leads back to the house blueprints page, also when it was bought on the
  // advanced page.
  static const Layout s = {
      kDraftMeterId,      634,         715, "GAME_BAR_METERS_BLUEPRINTS", "GAME_BAR_DRAFTINGBLUEPRINT",
      BARPAGE_BLUEPRINTS, "BLUEPRINTS"};
  return s;
}
const CResourceTimer& CBarMenuBlueprintDraft::GetTimer() const { return GetPlayerResources().GetDraftTimer(); }
void CBarMenuBlueprintDraft::DrawStatus() {
  char s[256], sPicture[64];
  // For a draft the timer's value is the house type, which gives both the name and the picture.
  const int nType = GetTimer().value;
  const std::string sName = UpperName(nType);
  DrawNamedMeter("BLUEPRINTS");
  DrawMeterTitle(Text(s, sizeof s, "QXS_DRAFTING_BLUEPRINT", sName.c_str()));
  DrawTitle(Text(s, sizeof s, "QXS_BLUEPRINTS", sName.c_str()));
  HousePictureName(nType, sPicture, sizeof sPicture);
  DrawPicture(sPicture, 1);
}

// ---- Factory ----

CBarMenuBase* MakeBarPage(int nType) {
  // Each call allocates a new page and keeps no pointer to it, so its release is up to the caller.
  // An unknown page number gives null.
  switch (nType) {
    case BARPAGE_MONEY: return new CBarMenuMoney();
    case BARPAGE_WORKERS: return new CBarMenuWorkers();
    case BARPAGE_MATERIALS: return new CBarMenuMaterials();
    case BARPAGE_BLUEPRINTS: return new CBarMenuBlueprints();
    case BARPAGE_BLUEPRINTS_ADVANCED: return new CBarMenuBlueprintAdvanced();
    case BARPAGE_WORKERS_HIRE: return new CBarMenuWorkersHire();
    case BARPAGE_MATERIALS_DELIVER: return new CBarMenuMaterialsDeliver();
    case BARPAGE_BLUEPRINT_DRAFT: return new CBarMenuBlueprintDraft();
    case BARPAGE_PLOT: return new CBarMenuPlot();
    case BARPAGE_CONSTRUCT_HOUSE: return new CBarMenuConstructHouse();
    case BARPAGE_CONSTRUCT_BUILDING: return new CBarMenuConstructBuilding();
    case BARPAGE_HOUSE: return new CBarMenuHouse();
    case BARPAGE_BUILDING: return new CBarMenuBuilding();
    case BARPAGE_JOB_IN_PROGRESS: return new CBarMenuJobInProgress();
    case BARPAGE_OFFER: return new CBarMenuOffer();
    case BARPAGE_TAX: return new CBarMenuTax();
    default: return nullptr;
  }
}

// Used by the plot pages.
const char* GetBuildingButtonName(int nType) { return BuildingName(nType); }
