/*
 * Runs the menu strip at the bottom of the play screen: a host owns at most one current page, and
 * the page paints text, icons and pictures into one shared plate image that is then queued for
 * drawing. Commands and hover changes reach the page through the host, which counts the calls in
 * progress so that a page replaced from inside its own handler is deleted only after that handler
 * returns. Opening a page means create, Init, OnShown(true) and redraw; closing means
 * OnShown(false) where pages are switched, then Term and release. Progress meters are separate
 * sprites whose logic functions clip them to a percentage on each run.
 */
#include "gameplay/bar/BarMenu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gameplay/bar/Bar.h"
#include "gameplay/bar/BarPages.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Sprites/DrawList.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/Audit.h"

namespace {

// Frame 1 of this set is the plate the pages paint into; frame 2 is the backing that DrawPicture
// lays under a picture.
constexpr char kPlates[] = "GAME_BAR_MENUS_PLATES";
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr DWORD kButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;
// Index into a job meter's m_anVars, shared by RunJobMeter, which reads it, and
// SetMeterHideRequest, which writes it.
constexpr int kVarHideRequest = 0;

CImageSet* FindSet(const char* sName) {
  CImageMgr* pImages = GetGameImageMgr();
  return (pImages && sName) ? pImages->FindSet(sName) : nullptr;
}

RECT Rc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

TextStyle PlateStyle(int nSize, DWORD dwFlags, COLORREF colour) {
  TextStyle style;
  std::snprintf(style.sFont, sizeof style.sFont, "PRIMARY");
  style.nSizeX = 0;
  style.nSizeY = nSize;
  style.colour = colour;
  style.nOpacity = 255;
  style.nShadowX = style.nShadowY = 1;
  style.shadowColour = 0;
  style.nShadowOpacity = 128;
  style.dwFlags = dwFlags;
  return style;
}

CMapPlot* SelectedPlot() { return GetMapMgr().GetSelectedPlot(); }

// Names the key of the text being drawn while it lives (the audit's report).
class KeyScope {
 public:
  // Saves the previous key as well as setting the new one, so scopes can nest: when an inner scope
  // ends, the outer key is back in the slot. The slot is held by reference and must outlive the
  // scope.
  KeyScope(const char*& sSlot, const char* sKey) : m_sSlot(sSlot), m_sOld(sSlot) { sSlot = sKey; }
  ~KeyScope() { m_sSlot = m_sOld; }
  KeyScope(const KeyScope&) = delete;
  KeyScope& operator=(const KeyScope&) = delete;

 private:
  const char*& m_sSlot;
  const char* m_sOld;
};

}  // namespace

// Gives null for an unknown set, a number outside the set's first to last frame, or a frame that
// is not valid, so callers need only one null test before drawing.
CImageFrame* FindBarFrame(const char* sSetName, int nFrame) {
  CImageSet* pSet = FindSet(sSetName);
  if (!pSet || nFrame < pSet->GetFirst() || nFrame > pSet->GetLast()) return nullptr;
  CImageFrame* p = pSet->GetFrame(nFrame);
  return (p && p->IsValid()) ? p : nullptr;
}

CImageFrame* GetBarPlate() { return FindBarFrame(kPlates, 1); }

void UpperIfEnglish(char* s) {
  if (!s || !IsGameEnglish()) return;
  // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
  // char above 127 can give.
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

void MakePlotTitle(const CMapPlot& plot, char* sOut, size_t nSize) {
  if (!sOut || nSize == 0) return;
  const char* sName = plot.m_House.GetName();
  // State 0 and states with an empty name give the bare house name, so no empty brackets appear.
  // Otherwise the form is "Name (State)", cut to nSize.
  if (plot.m_nState != 0 && *GetPlotStateName(plot.m_nState))
    std::snprintf(sOut, nSize, "%s (%s)", sName, GetPlotStateName(plot.m_nState));
  else
    std::snprintf(sOut, nSize, "%s", sName);
  UpperIfEnglish(sOut);
}

// ---- CBarMenuBase ----

bool CBarMenuBase::Init(int nType) {
  // Term comes first so that a repeated Init does not leave the earlier buttons and meter behind.
  // It also resets m_nType to 0, which is why the type is stored after it.
  Term();
  m_nType = nType;
  if (!CreateButtons() || !CreateMeter()) return false;
  // Centre 625 and width 600 give a meter text area from x 325 to 925. It is set only once the
  // buttons and the meter exist, as Reset has emptied it.
  SetMeterRect(625, 600);
  return true;
}

void CBarMenuBase::Term() {
  DestroyMeter();
  DestroyButtons();
  m_anButtonIds.clear();
  Reset();
}

void CBarMenuBase::Reset() {
  m_nType = 0;
  m_nHoverId = 0;
  m_rcMeter = Rc(0, 0, 0, 0);
}

bool CBarMenuBase::Draw() {
  // The info must be painted into the plate before the plate is queued. Its own outcome is not
  // reported: the result tells only whether the plate was queued.
  DrawInfo();
  return DrawPlate();
}

void CBarMenuBase::UpdateHover() {
  CQorGuiMgr* pGui = GetPlayView().GetGuiList();
  if (!pGui) return;
  const POINT pt = GetLogicHost().GetCursorPos();
  CQorGuiControl* pUnder = pGui->HitTest(pt.x, pt.y);
  const int nCandidate = pUnder ? pUnder->GetId() : 0;
  const bool bInZone = pt.x >= 320 && pt.x <= 999 && pt.y >= 660 && pt.y <= 760;
  // A control outside the zone does not replace the current hover. With the cursor at (500, 640)
  // over some control the old id stays, whereas over nothing at all the candidate is 0 and the
  // hover is cleared.
  if (nCandidate != m_nHoverId && (bInZone || nCandidate == 0)) {
    m_nHoverId = nCandidate;
    OnHoverChanged(nCandidate);
  }
  // Disabled buttons are served here instead of through OnCommand, and only while play is running.
  // Inside the zone m_nHoverId already matches the control under the cursor, because the step
  // above has just updated it.
  if ((GetLogicHost().GetInputFlags() & LOGIC_INPUT_LBUTTON) && bInZone && pUnder &&
      pUnder->HasFlags(QORGUI_DISABLED) && GetLogicHost().GetPlaySubState() == PLAYSUB_RUN)
    OnDisabledClick(m_nHoverId);
}

bool CBarMenuBase::Rebuild() {
  CQorGuiMgr* pGui = GetPlayView().GetGuiList();
  // Init destroys and recreates the controls, so the GUI state is saved before it and restored
  // after it, even when Init fails.
  if (pGui) pGui->SaveState();
  // Kept in a local because Term, called by Init, sets m_nHoverId to 0.
  const int nHover = m_nHoverId;
  const bool bOk = Init(m_nType ? m_nType : 0);
  m_nHoverId = nHover;
  if (pGui) pGui->RestoreState();
  if (!bOk) return false;
  const POINT pt = GetLogicHost().GetCursorPos();
  // The hover is taken afresh from the new controls, but without calling OnHoverChanged; Draw
  // below then paints with the new id. Outside this area the hover from before the rebuild stays.
  if (pGui && pt.x >= 10 && pt.x <= 1020 && pt.y >= 650 && pt.y <= 765) {
    CQorGuiControl* p = pGui->HitTest(pt.x, pt.y);
    m_nHoverId = p ? p->GetId() : 0;
  }
  return Draw();
}

bool CBarMenuBase::DrawImage(const char* sSetName, int nFrame, int x, int y) {
  CImageFrame* pPlate = GetBarPlate();
  CImageFrame* pFrame = FindBarFrame(sSetName, nFrame);
  return pPlate && pFrame && BlitFrame(pPlate, pFrame, x, y);
}

bool CBarMenuBase::DrawPicture(const char* sSetName, int nFrame) {
  CImageFrame* pPlate = GetBarPlate();
  if (!pPlate) return false;
  // The backing goes first so that it lies under the picture. If the picture is missing, the
  // backing is still painted and the result is false.
  if (CImageFrame* pBack = FindBarFrame(kPlates, 2)) BlitFrame(pPlate, pBack, 64, 65);
  CImageFrame* pPicture = FindBarFrame(sSetName, nFrame);
  return pPicture && BlitFrame(pPlate, pPicture, 64, 65);
}

bool CBarMenuBase::DrawText(const char* sText, const RECT& rc, int nSize, DWORD dwFlags, COLORREF colour) {
  CImageFrame* pPlate = GetBarPlate();
  // Empty text counts as not drawn, so a key with no text makes the calling row or title return
  // false too.
  if (!pPlate || !sText || !*sText) return false;
  const TextStyle style = PlateStyle(nSize, dwFlags, colour);
  const bool bDrawn = DrawTextIntoFrame(pPlate, sText, rc, &style, 25);
  // An overflow is reported under the key held by KeyScope if there is one, else under the text
  // itself, so keyed callers should open a scope before drawing.
  if (bDrawn && QorAuditEnabled() && GetGameText() && GetGameText()->HasOverflow())
    QorAuditReport("OVERFLOW", "text", m_sDrawingKey ? m_sDrawingKey : sText);
  return bDrawn;
}

bool CBarMenuBase::DrawTextKey(const char* sKey, const RECT& rc, int nSize, DWORD dwFlags, COLORREF colour) {
  char s[511];
  GetLocalString(sKey, s, sizeof s, "");
  const KeyScope key(m_sDrawingKey, sKey);
  return DrawText(s, rc, nSize, dwFlags, colour);
}

bool CBarMenuBase::DrawTitle(const char* sText) { return DrawText(sText, Rc(8, 2, 500, 22), 900, 0x805, kWhite); }
bool CBarMenuBase::DrawBody(const char* sText) { return DrawText(sText, Rc(128, 22, 360, 142), 750, 0x805, kWhite); }
bool CBarMenuBase::DrawPictureCaption(const char* sText, bool bSmall) {
  return DrawText(sText, Rc(2, 115, 126, 142), bSmall ? 686 : 750, 0x800, kWhite);
}
bool CBarMenuBase::DrawMeterText(const char* sText) {
  // The status is stored before drawing and stays set even if the drawing fails; ResetPlate clears
  // it.
  m_sStatus = sText ? sText : "";
  return DrawText(sText, m_rcMeter, 800, 0xC10, kWhite);
}
bool CBarMenuBase::DrawMeterTitle(const char* sText) {
  return DrawText(sText, Rc(425, 20, 825, 44), 950, 0x800, kWhite);
}
bool CBarMenuBase::DrawTextCentred(const char* sText, int x, int y) {
  return DrawText(sText, Rc(x - 169, y - 13, x + 169, y + 13), 950, 0x800, kWhite);
}

namespace {
// A key's localised text, cut to nMax characters (empty when missing).
std::string KeyText(const char* sKey, int nMax) {
  char s[512];
  // One more than nMax is passed to leave room for the terminator, capped at the buffer: 252 asks
  // for 253 bytes, 510 for 511.
  GetLocalString(sKey, s, nMax + 1 < static_cast<int>(sizeof s) ? nMax + 1 : static_cast<int>(sizeof s), "");
  return s;
}
}  // namespace

bool CBarMenuBase::DrawTitleKey(const char* sKey) {
  const KeyScope key(m_sDrawingKey, sKey);
  // The temporary string lives until the whole return expression is done, so its c_str() stays
  // valid during the drawing.
  return DrawTitle(KeyText(sKey, 252).c_str());
}
bool CBarMenuBase::DrawMeterTitleKey(const char* sKey) {
  const KeyScope key(m_sDrawingKey, sKey);
  return DrawMeterTitle(KeyText(sKey, 252).c_str());
}
bool CBarMenuBase::DrawTextCentredKey(const char* sKey, int x, int y) {
  const KeyScope key(m_sDrawingKey, sKey);
  return DrawTextCentred(KeyText(sKey, 252).c_str(), x, y);
}
bool CBarMenuBase::DrawBodyKey(const char* sKey) {
  const KeyScope key(m_sDrawingKey, sKey);
  return DrawBody(KeyText(sKey, 510).c_str());
}
bool CBarMenuBase::DrawMeterTextKey(const char* sKey) {
  const KeyScope key(m_sDrawingKey, sKey);
  return DrawMeterText(KeyText(sKey, 510).c_str());
}

BYTE* CBarMenuBase::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(m_nType);
  return out.Finish();
}

const BYTE* CBarMenuBase::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  m_nType = in.GetInt();
  // A loaded page has not been through Init, so the meter area is set here with the same values.
  SetMeterRect(625, 600);
  return in.Finish();
}

bool CBarMenuBase::AddButton(int nId, int x, int y, const char* sSetName, bool bDisabled, bool bPlain, int nWiden) {
  CQorGuiMgr* pGui = GetPlayView().GetGuiList();
  if (!pGui || !sSetName) return false;
  auto* pButton = new CQorGuiSpriteButton();
  // The GUI list takes over the button only when Add succeeds; after a failure of either step it
  // is still owned here and must be deleted.
  if (!pButton->InitSpriteByName(nId, x, y, 10, nId, GetGameEngine(), sSetName, bPlain ? 0 : kButtonFlags) ||
      !pGui->Add(pButton, true)) {
    delete pButton;
    return false;
  }
  m_anButtonIds.push_back(nId);
  if (bDisabled) pButton->AddFlags(QORGUI_DISABLED | QORGUI_REDRAW);
  if (nWiden > 0) {
    // Widens on both sides: with nWiden 5 a button from x 100 to 140 becomes 95 to 145.
    RECT rc = pButton->GetRect();
    rc.left -= nWiden;
    rc.right += nWiden;
    pButton->SetRect(rc, false);
  }
  // A button made under a resting cursor gets no mouse move of its own, so one is passed on here
  // to let it hover at once. The button takes coordinates relative to its rectangle, the list
  // takes screen coordinates.
  const POINT pt = GetLogicHost().GetCursorPos();
  if (pButton->Contains(pt.x, pt.y)) {
    const RECT& rc = pButton->GetRect();
    pButton->OnMouseMove(0, pt.x - rc.left, pt.y - rc.top);
    if (pButton->HasFlags(QORGUI_HOVERED)) pGui->OnMouseMove(0, pt.x, pt.y);
  }
  return true;
}

void CBarMenuBase::RemoveButtons(int nFirst, int nLast) {
  CQorGuiMgr* pGui = GetPlayView().GetGuiList();
  if (!pGui) return;
  // Both ends of the range are included; a first id above the last removes nothing.
  for (int n = nFirst; n <= nLast; ++n) pGui->RemoveById(n);
}

bool CBarMenuBase::ResetPlate() {
  m_sStatus.clear();
  CImageFrame* pPlate = GetBarPlate();
  const CBarTab* pTab = GetBar().GetCurrentTab();
  CImageFrame* pBack = pTab ? FindBarFrame(GetBarTabSetName(pTab->tab), 1) : nullptr;
  if (!pPlate || !pBack) return false;
  // Overwrites the whole plate with the matching part of the current tab's background, which wipes
  // what was painted before. Without a current tab the plate is left as it was.
  return BlitFrameRect(pPlate, Rc(0, 0, pPlate->GetWidth(), pPlate->GetHeight()), pBack, Rc(11, 13, 1013, 133));
}

bool CBarMenuBase::DrawPlate() {
  CImageFrame* pPlate = GetBarPlate();
  CEngineLinks* pEngine = GetGameEngine();
  CDrawListMgr* pList = pEngine ? pEngine->GetDrawListMgr() : nullptr;
  return pPlate && pList && pList->AddImage(512, 708, pPlate, 0) != nullptr;
}

bool CBarMenuBase::DrawNamedMeter(const char* sSuffix) {
  char s[96];
  std::snprintf(s, sizeof s, "GAME_BAR_METERS_%s", sSuffix ? sSuffix : "");
  return DrawImage(s, 2, 625, 67);
}

bool CBarMenuBase::DrawPlotIcons() {
  CImageFrame* pPlate = GetBarPlate();
  const CMapPlot* pPlot = SelectedPlot();
  if (!pPlate || !pPlot) return false;
  const CHouse& h = pPlot->m_House;
  auto icon = [&](const char* sSet, int nFrame, int x, int y) {
    if (CImageFrame* f = FindBarFrame(sSet, nFrame)) BlitFrameKeyed(pPlate, f, x, y);
  };
  // Icons stack upwards from y 97 in steps of 20, and an absent one leaves no gap. With all four
  // the places are 97, 77, 57 and 37; with only inspected and donated they are 97 and 77.
  int y = 97;
  if (pPlot->IsPrime()) {
    icon("GAME_HOUSES_ICONS_PRIME_BAR", 1, 21, 97);
    y = 77;
  }
  if (h.m_bInspected) {
    icon("GAME_HOUSES_ICONS_INSPECTED_BAR", 1, 21, y);
    y -= 20;
  }
  // The permit icon goes away once four upgrades are done.
  if (h.m_bPermitBought && h.GetUpgradesDone() <= 3) {
    icon("GAME_HOUSES_ICONS_PERMIT_BAR", 1, 21, y);
    y -= 20;
  }
  if (h.m_bDonated) icon("GAME_HOUSES_ICONS_DONATE_BAR", 1, 21, y);
  const int nUpgrades = h.GetUpgradesDone();
  // The number of upgrades is also the frame number, so counts outside 1 to 4 show nothing.
  if (nUpgrades >= 1 && nUpgrades <= 4) icon("GAME_BAR_ICONS_UPGRADES", nUpgrades, 65, 100);
  return true;
}

void CBarMenuBase::SetMeterRect(int x, int nWidth) { m_rcMeter = Rc(x - nWidth / 2, 92, x + nWidth / 2, 108); }

// Rows run from 1 to 5 at 19 pixels each: row 1 has its text at y 23 to 39 and its icon at y 30,
// row 5 at 99 to 115 and 106. Frame 2 marks a met requirement, frame 3 an unmet one. A missing
// icon does not make the row fail, but empty text does.
bool CBarMenuBase::IconRow(int n, const char* sText, const char* sIconSuffix, bool bMet) {
  if (n < 1 || n > 5) return false;
  if (!DrawText(sText, Rc(162, 19 * n + 4, 352, 19 * n + 20), 750, 0x805, kWhite)) return false;
  char sSet[64];
  std::snprintf(sSet, sizeof sSet, "GAME_BAR_ICONS_%s", sIconSuffix);
  CImageFrame* pPlate = GetBarPlate();
  if (CImageFrame* f = FindBarFrame(sSet, bMet ? 2 : 3)) BlitFrameKeyed(pPlate, f, 147, 19 * n + 11);
  return true;
}

bool CBarMenuBase::CostRow(int n, int nAmount, bool bMet) {
  char sMoney[64], s[160];
  // The amount is turned into text first, so QXS_BASE_1 receives a string, while QXS_BASE_2 in
  // WorkersRow receives the int itself.
  FormatMoney(sMoney, nAmount);
  FormatLocalString(s, "QXS_BASE_1", sMoney);
  return IconRow(n, s, "MONEY", bMet);
}

bool CBarMenuBase::WorkersRow(int n, int nCount, bool bMet) {
  char s[160];
  FormatLocalString(s, "QXS_BASE_2", nCount);
  return IconRow(n, s, "WORKERS", bMet);
}

bool CBarMenuBase::MaterialsRow(int n, int nAmount, bool bMet) {
  char sAmount[64], s[160];
  FormatThousands(sAmount, nAmount);
  FormatLocalString(s, "QXS_BASE_3", sAmount);
  return IconRow(n, s, "MATERIALS", bMet);
}

namespace {
struct OwnedRow {
  const char* sMet;
  const char* sUnmet;
  const char* sIcon;
};
}  // namespace

// Each use defines one row method that picks its wording by bMet: the first key when met, the
// second when not. The same flag then chooses the icon frame in IconRow.
#define BAR_OWNED_ROW(Name, kMet, kUnmet, kIcon)          \
  bool CBarMenuBase::Name(int n, int nCount, bool bMet) { \
    char s[160];                                          \
    FormatLocalString(s, bMet ? kMet : kUnmet, nCount);   \
    return IconRow(n, s, kIcon, bMet);                    \
  }
BAR_OWNED_ROW(BlueprintRow, "QXS_BASE_4", "QXS_BASE_5", "BLUEPRINTS")
BAR_OWNED_ROW(WorkshopRow, "QXS_BASE_6", "QXS_BASE_7", "WORKSHOP")
BAR_OWNED_ROW(SawmillRow, "QXS_BASE_8", "QXS_BASE_9", "SAWMILL")
BAR_OWNED_ROW(PermitRow, "QXS_BASE_10", "QXS_BASE_11", "PERMIT")
BAR_OWNED_ROW(PremierRow, "QXS_BASE_12", "QXS_BASE_13", "PRIME")
#undef BAR_OWNED_ROW

bool CBarMenuBase::LabelRow(int n, const char* sLabelKey, int nAmount) {
  if (n < 1 || n > 5) return false;
  char sLabel[121], sMoney[64], s[200];
  GetLocalString(sLabelKey, sLabel, sizeof sLabel, "");
  FormatMoney(sMoney, nAmount);
  // The buffer holds the longest case: 120 characters of label, a space and 63 of money.
  std::snprintf(s, sizeof s, "%s %s", sLabel, sMoney);
  // Starts 28 pixels further left than IconRow, at x 134, since this row has no icon.
  return DrawText(s, Rc(162 - 28, 19 * n + 4, 352, 19 * n + 20), 750, 0x805, kWhite);
}

bool CBarMenuBase::WideText(int n, const char* sTextOrKey) {
  if (n < 1 || n > 5 || !sTextOrKey) return false;
  char s[512];
  // Only a key is looked up: a finished text is no missing key.
  if (std::strncmp(sTextOrKey, "QXS_", 4) != 0 || GetLocalString(sTextOrKey, s, sizeof s, nullptr) == 0)
    std::snprintf(s, sizeof s, "%s", sTextOrKey);
  // The bottom is fixed at 120 whatever the row, so long text may run on over the rows below: from
  // row 1 it has y 23 to 120, from row 5 only 99 to 120.
  return DrawText(s, Rc(134, 19 * n + 4, 352, 120), 750, 0x805, kWhite);
}

// ---- Meter logics ----

int GetMeterVisibleWidth(double dPercent, int nFrameWidth) {
  // The percentage is clamped to 0 to 100 and the result rounded to the nearest pixel: 45 percent
  // of a 200 pixel frame gives 90, and 150 percent gives 200.
  const float f = LerpClampedFloat(0.0f, 100.0f, 0.0f, static_cast<float>(nFrameWidth), static_cast<float>(dPercent));
  return static_cast<int>(std::lround(f));
}

namespace {

void FirstMeterCall(CSprite* p) {
  if (p->m_Logic.m_nState != LOGIC_STATE_NEW) return;
  // The default image is only for sprites made without a set; an image chosen in CreateMeterSprite
  // is kept.
  if (!p->m_pFrame) p->SetImage("GAME_BAR_METERS", 1);
  p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
}

void ClipMeter(CSprite* p, double dPercent) {
  CImageFrame* f = p->m_pFrame ? dynamic_cast<CImageFrame*>(p->m_pFrame) : nullptr;
  const int w = f ? f->GetWidth() : 0, hx = f ? f->GetHotX() : 0;
  // The clip's right edge is the frame's left edge plus the visible width. For x 625, hot spot
  // 100, width 200 and 45 percent that is 525 + 90 = 615. The other sides span the screen, so only
  // the right end is cut.
  p->m_rcClip = RECT{0, 0, p->m_nX - hx + GetMeterVisibleWidth(dPercent, w), 768};
}

}  // namespace

int BarMenuResGetMeterLogic(CSprite* p) {
  if (!p) return 0;
  // The user slot holds a raw pointer put there by CreateMeterSprite, so the timer must live as
  // long as the sprite. The type is not checked: this logic must be given a CResourceTimer.
  const auto* pTimer = reinterpret_cast<const CResourceTimer*>(p->m_Logic.m_aUser[0]);
  if (!pTimer) return 0;
  FirstMeterCall(p);
  if (p->m_nId == kRentMeterId && GetMapMgr().CountPlayerCategory(HOUSECAT_HOUSE) == 0) {
    p->SetHidden(true);
    return 1;
  }
  // An idle timer leaves the clip and the visibility as they were.
  if (!pTimer->active) return 1;
  p->SetHidden(false);
  ClipMeter(p, pTimer->GetPercentDone());
  return 1;
}

namespace {
int RunJobMeter(CSprite* p, bool bHideWithoutJob) {
  if (!p) return 0;
  const auto* pPlot = reinterpret_cast<const CMapPlot*>(p->m_Logic.m_aUser[0]);
  if (!pPlot) return 0;
  // The request is cleared on the first run, so one made before that run has no effect.
  if (p->m_Logic.m_nState == LOGIC_STATE_NEW) p->m_Logic.m_anVars[kVarHideRequest] = 0;
  FirstMeterCall(p);
  if (pPlot->m_Job.m_nKind == JOB_NONE) {
    // Without a job the bank variant hides its meter, while the plain one keeps its last clip and
    // visibility.
    if (bHideWithoutJob) p->SetHidden(true);
    return 1;
  }
  ClipMeter(p, pPlot->m_Job.GetPercentExact());
  // Visibility is written on each run with a job, so a direct SetHidden from elsewhere would be
  // undone here; use SetMeterHideRequest.
  p->SetHidden(p->m_Logic.m_anVars[kVarHideRequest] != 0);
  return 1;
}
}  // namespace

int BarMenuJobMeterLogic(CSprite* p) { return RunJobMeter(p, false); }
int BarMenuBankJobMeterLogic(CSprite* p) { return RunJobMeter(p, true); }

void SetMeterHideRequest(CSprite* p, bool bHide) {
  if (p) p->m_Logic.m_anVars[kVarHideRequest] = bHide ? 1 : 0;
}

CSprite* CreateMeterSprite(int nId, int x, int y, int z, const char* sLogic, const char* sSet, int nFrame,
                           const void* pParam) {
  CEngineLinks* pEngine = GetGameEngine();
  CSpriteMgr* pMgr = pEngine ? pEngine->GetSpriteMgr() : nullptr;
  if (!pMgr) return nullptr;
  // The old sprite with this id goes first, so that reopening a page does not stack meters. If the
  // creation below fails, the old one is already gone.
  RemoveSpritesById(nId, true);
  CSprite* p = pMgr->CreateSpriteByLogicName(nId, x, y, z, sLogic, 0);
  if (!p) return nullptr;
  if (sSet) p->SetImage(sSet, nFrame);
  p->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(pParam);
  return p;
}

// ---- CBarMenuHost ----

CBarMenuHost::~CBarMenuHost() {
  // Deletes the page directly, without Release, so that it is not put on the retired list.
  delete m_pPage;
  m_pPage = nullptr;
  ReleaseRetired();
}

void CBarMenuHost::Reset() {
  // A page still open goes with the reset (a level set up again keeps none).
  if (CBarMenuBase* p = m_pPage) {
    // The pointer is cleared before Term, so code that Term runs finds no current page. The
    // retired list and the dispatch depth are not reset, because a page handler may still be on
    // the call stack.
    m_pPage = nullptr;
    p->Term();
    Release(p);
  }
  m_bActive = false;
  m_bRebuildRequested = false;
  m_nLastCommand = 0;
  m_nLeftType = 0;
}

void CBarMenuHost::Init() {
  Close();
  m_bActive = true;
}

void CBarMenuHost::Release(CBarMenuBase* pPage) {
  if (!pPage) return;
  // Inside a page call the page may be the one whose code is running, so it is put aside while the
  // list has room; outside such a call it is deleted at once.
  if (m_nDispatchDepth > 0 && m_nRetired < static_cast<int>(sizeof m_apRetired / sizeof m_apRetired[0])) {
    m_apRetired[m_nRetired++] = pPage;
    return;
  }
  delete pPage;
}

void CBarMenuHost::ReleaseRetired() {
  for (int i = 0; i < m_nRetired; ++i) delete m_apRetired[i];
  m_nRetired = 0;
}

void CBarMenuHost::Close() {
  if (CBarMenuBase* p = m_pPage) {
    m_pPage = nullptr;
    p->Term();
    Release(p);
  }
  // Sounds are stopped only while the engine is valid, which lets Close run during shutdown too.
  if (IsGameEngineValid()) StopAllBarLoopSounds(350);
  Reset();
}

void CBarMenuHost::CloseKeepingPicture() {
  // The type is read before Close, which drops the page and sets m_nLeftType to 0; it is then
  // stored again for Redraw.
  const int nType = GetPageType();
  Close();
  m_nLeftType = nType;
}

CBarMenuBase* CBarMenuHost::CreatePage(int nType) { return MakeBarPage(nType); }

bool CBarMenuHost::SwitchTo(int nType) {
  m_nLeftType = 0;
  if (CBarMenuBase* p = m_pPage) {
    m_pPage = nullptr;
    p->OnShown(false);
    p->Term();
    Release(p);
  }
  // Type 0 only closes the current page and does not redraw.
  if (nType == 0) return true;
  CBarMenuBase* p = CreatePage(nType);
  if (!p) return false;
  // The page is made current before Init, so code that Init reaches through the host already finds
  // it.
  m_pPage = p;
  if (!p->Init(nType)) {
    m_pPage = nullptr;
    // Init may fail after some buttons were made; Term removes them before the page is released.
    p->Term();
    Release(p);
    Redraw();
    return false;
  }
  p->OnShown(true);
  Redraw();
  return true;
}

bool CBarMenuHost::OnCommand(int nId) {
  if (GetLogicHost().GetPlaySubState() != PLAYSUB_RUN) return false;
  // Commands are refused unless play is running, and only handled ones become m_nLastCommand.
  const bool bHandled = HandleCommand(nId);
  if (bHandled) m_nLastCommand = nId;
  return bHandled;
}

bool CBarMenuHost::HandleCommand(int nId) {
  const CPlayerResources& res = GetPlayerResources();
  switch (nId) {
    case BARCMD_TAB_MONEY:
      GetMapMgr().DeselectPlot();
      SwitchTo(BARPAGE_MONEY);
      return true;
    case BARCMD_TAB_WORKERS:
      GetMapMgr().DeselectPlot();
      // A tab opens the progress page while its timer is active, else the ordering page. The
      // command counts as handled even if the page could not be opened.
      SwitchTo(res.GetHireTimer().active ? BARPAGE_WORKERS_HIRE : BARPAGE_WORKERS);
      return true;
    case BARCMD_TAB_MATERIALS:
      GetMapMgr().DeselectPlot();
      SwitchTo(res.GetDeliveryTimer().active ? BARPAGE_MATERIALS_DELIVER : BARPAGE_MATERIALS);
      return true;
    case BARCMD_TAB_BLUEPRINTS:
      GetMapMgr().DeselectPlot();
      SwitchTo(res.GetDraftTimer().active ? BARPAGE_BLUEPRINT_DRAFT : BARPAGE_BLUEPRINTS);
      return true;
    default: break;
  }
  if (nId < BARCMD_HIRE_FIRST || nId > BARCMD_LAST || !m_pPage) return false;
  // The page may switch pages from its own handler: the page closed then
  // lives until the handler has returned.
  ++m_nDispatchDepth;
  const bool bHandled = m_pPage->OnCommand(nId);
  // Only the outermost call frees the retired pages. If a handler calls SwitchTo, the old page
  // waits in the list and is deleted here once the depth is back to 0.
  if (--m_nDispatchDepth == 0) ReleaseRetired();
  return bHandled;
}

void CBarMenuHost::Redraw() {
  GetMapMgr().RepaintStrip();
  // A page closed at the level's end is drawn as it was shown, by a page
  // made for this drawing only: the player gets none of its controls.
  CBarMenuBase* pLeft = nullptr;
  if (!m_pPage && m_nLeftType != 0 && (pLeft = CreatePage(m_nLeftType)) != nullptr) {
    // The temporary page stands in as the current one during Init and Draw, and is taken out again
    // below.
    m_pPage = pLeft;
    if (!pLeft->Init(m_nLeftType)) {
      m_pPage = nullptr;
      pLeft->Term();
      delete pLeft;
      pLeft = nullptr;
    }
  }
  const CBarTab* pTab = GetBar().GetCurrentTab();
  CImageFrame* pBack = pTab ? FindBarFrame(GetBarTabSetName(pTab->tab), 1) : nullptr;
  CEngineLinks* pEngine = GetGameEngine();
  // The tab background is queued before the page's plate.
  if (CDrawListMgr* pList = (pBack && pEngine) ? pEngine->GetDrawListMgr() : nullptr)
    pList->AddImage(512, 701, pBack, 0);
  if (m_pPage) m_pPage->Draw();
  if (pLeft) {
    m_pPage = nullptr;
    // Term removes the controls that Init made for this one drawing.
    pLeft->Term();
    delete pLeft;
  }
}

void CBarMenuHost::Update() {
  if (m_bRebuildRequested) {
    // The goals are checked before the rebuild, so the page is drawn with their result.
    GetGoalMgr().Check();
    if (m_pPage) m_pPage->Rebuild();
    m_bRebuildRequested = false;
  }
  if (m_pPage) {
    // OnHoverChanged may switch pages, and UpdateHover still reads its own members afterwards, so
    // the page must outlive the call.
    ++m_nDispatchDepth;
    m_pPage->UpdateHover();
    if (--m_nDispatchDepth == 0) ReleaseRetired();
  }
  if (QorAuditEnabled()) AuditOverlap();
}

void CBarMenuHost::AuditOverlap() const {
  const CQorGuiMgr* pGui = GetPlayView().GetGuiList();
  if (!pGui) return;
  for (int i = 0; i < pGui->GetCount(); ++i) {
    const CQorGuiControl* c = pGui->GetAt(i);
    const int nId = c ? c->GetId() : 0;
    if (nId < BARCMD_HIRE_FIRST || nId > BARCMD_LAST) continue;
    const std::vector<int>* pOwn = m_pPage ? &m_pPage->GetButtonIds() : nullptr;
    // A control in the page command range that the current page did not add is reported as left
    // over. With no page open, each control in that range is reported.
    if (pOwn && std::find(pOwn->begin(), pOwn->end(), nId) != pOwn->end()) continue;
    char s[64];
    std::snprintf(s, sizeof s, "page=%d control=%d", GetPageType(), nId);
    QorAuditReport("OVERLAP", "bar", s);
  }
}

BYTE* CBarMenuHost::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutFlag(m_bActive);
  out.PutFlag(m_bRebuildRequested);
  out.PutInt(m_nLastCommand);
  // The page type comes before the page's own data because Load needs it to create the right page.
  // Load must read these fields in the same order.
  out.PutInt(m_pPage ? m_pPage->GetType() : 0);
  BYTE* q = out.Finish();
  return (q && m_pPage) ? m_pPage->Save(q, pEnd) : q;
}

const BYTE* CBarMenuHost::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  const bool bActive = in.GetFlag();
  const bool bRebuild = in.GetFlag();
  const int nLast = in.GetInt();
  const int nType = in.GetInt();
  const BYTE* q = in.Finish();
  // The header is read into locals and checked before Close, so a bad header leaves the host
  // untouched, and Close cannot wipe the values just read.
  if (!q) return nullptr;
  Close();
  m_bActive = bActive;
  m_bRebuildRequested = bRebuild;
  m_nLastCommand = nLast;
  if (nType == 0) return q;
  CBarMenuBase* pPage = CreatePage(nType);
  if (!pPage) return nullptr;
  // This page reads the saved data and moves q past it. SwitchTo below then replaces it with a new
  // page of the same type, set up through Init with its controls and drawn. If that fails, q is
  // still returned.
  q = pPage->Load(q, pEnd);
  if (!q) {
    delete pPage;
    return nullptr;
  }
  m_pPage = pPage;
  SwitchTo(nType);
  return q;
}
