/*
 * Runs the play screen's bar: five tab headers, the menu page that goes with them and, on some
 * levels, a deadline meter. Init creates the sprites; Update then compares the player's resources
 * with the last figures seen and repaints the captions that changed, straight into the tab images.
 * Headers, flashes and the meter's parts are driven by the logic functions at the end, which read
 * the bar through GetBar. Sprites are created by logic name, so those names must match the table
 * in AddBarLogics. Save and Load keep the bar's state but not its sprites, which are made anew.
 */
#include "gameplay/bar/Bar.h"

#include <cstdio>
#include <cstring>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/resources/PlayerResources.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/logics/GenericLogics.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/EngineBase/EngineObject.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

struct TabInfo {
  const char* sName;
  int x, y;
  const char* sCaptionKey;
};
// Indexed by tab number, so entry 0 only fills the gap. PLOT has no caption key because
// RefreshCaption refuses tab 5.
const TabInfo kTabs[6] = {{"", 0, 0, nullptr},
                          {"MONEY", 84, 618, "QXS_BAR_TAB_MONEY_AND_GOALS"},
                          {"WORKERS", 245, 618, "QXS_BAR_TAB_WORKERS"},
                          {"MATERIALS", 409, 618, "QXS_BAR_TAB_MATERIALS"},
                          {"BLUEPRINTS", 573, 618, "QXS_BAR_TAB_BLUEPRINTS"},
                          {"PLOT", 0, 618, nullptr}};

constexpr const char* kLoopSounds[3] = {"GAME_BAR_TRAININGWORKERS", "GAME_BAR_DELIVERINGMATERIALS",
                                        "GAME_BAR_DRAFTINGBLUEPRINT"};

// Logic record use: the tab number, the frame shown, the flash's end time,
// the linked deadline sprites.
constexpr int kVarTab = 0;
// The frame last set on the sprite; the logics compare against it so that SetImage runs only on a
// change.
constexpr int kVarFrame = 1;
constexpr int kVarEnd = 2;
// The fade window of the generic alpha logics.
constexpr int kVarFadeStart = 66;
constexpr int kVarFadeEnd = 67;

// Null while there is no engine, so callers check it before creating a sprite.
CSpriteMgr* Sprites() {
  CEngineLinks* e = GetGameEngine();
  return e ? e->GetSpriteMgr() : nullptr;
}

// Decides whether the deadline meter is made: in mode 0, level 4 gets one and levels 1 to 3 do
// not.
bool IsCareerPlayLevel() {
  const CLevelMgr& lm = GetLevelMgr();
  const int nLevel = lm.GetLevel();
  return lm.GetMode() == 0 && !(nLevel >= 1 && nLevel <= 3);
}

CImageFrame* FrameOf(const char* sSet, int nFrame) { return FindBarFrame(sSet, nFrame); }

}  // namespace

// Each tab has a static buffer of its own, so the pointer stays valid and the names of two tabs
// can be held at once. Tab 1 gives GAME_BAR_TABS_MONEY; a number outside 1 to 5 gives null.
const char* GetBarTabSetName(int nTab) {
  static char s_as[6][40];
  if (nTab < 1 || nTab > 5) return nullptr;
  // The names are fixed: each is made once (the tab headers ask every frame).
  if (!s_as[nTab][0]) std::snprintf(s_as[nTab], sizeof s_as[nTab], "GAME_BAR_TABS_%s", kTabs[nTab].sName);
  return s_as[nTab];
}

const char* GetBarTabCleanSetName(int nTab) {
  static char s_as[6][48];
  if (nTab < 1 || nTab > 5) return nullptr;
  // The longest name, GAME_BAR_TABS_BLUEPRINTS_CLEAN, has 30 characters and fits the 48; a much
  // longer tab name would be cut off.
  if (!s_as[nTab][0]) std::snprintf(s_as[nTab], sizeof s_as[nTab], "GAME_BAR_TABS_%s_CLEAN", kTabs[nTab].sName);
  return s_as[nTab];
}

int CountOwnedBlueprintTypes() {
  int n = 0;
  for (int t = 0; t < kHouseTypeCount; ++t)
    if (GetPlayerResources().HasBlueprint(t)) ++n;
  return n;
}

// ---- Deadline arithmetic ----

int GetDeadlineScaleMs(int nLevelTimeSecs) {
  // Multiplied in 64 bits and capped afterwards, as anything above 2,147,483 seconds would
  // overflow an int. A level of 300 seconds gives 300000; one without a time falls back to 600000,
  // so the result is always positive.
  const long long ms = static_cast<long long>(nLevelTimeSecs) * 1000;
  if (ms <= 0) return 600000;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

// Runs against the time: an expert time of 0 gives 134, half the scale 67 and the full scale 0.
// The bar shrinks as time passes, so its end comes to about the star when the expert time is used
// up.
int GetDeadlineStarOffset(int nScaleMs, int nExpertMs) {
  return static_cast<int>(LerpClampedInt64(0, nScaleMs, 134, 0, nExpertMs));
}

// The product is made in 64 bits because an int would overflow above 21,474,836 ms. With 150000 ms
// left of 600000 the answer is 25; the fraction is dropped.
int GetDeadlinePercent(int nRemainingMs, int nScaleMs) {
  if (nScaleMs <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(nRemainingMs) * 100 / nScaleMs);
}

int GetDeadlineVisibleWidth(int nPercent, int nFrameWidth) {
  return static_cast<int>(LerpClampedInt64(0, 100, 0, nFrameWidth, nPercent));
}

// Picks the bar's image by the time left: 25 percent and more shows frame 2, 10 to 24 frame 4, and
// below 10 frame 5.
int GetDeadlineBarFrame(int nPercent) {
  if (nPercent > 24) return 2;
  return nPercent >= 10 ? 4 : 5;
}

// ---- Loop sounds ----

namespace {
// bDecode false: only a sound decoded already (one never decoded is not playing).
CDSndSound* LoopSound(const char* sName, bool bDecode = true) {
  CSoundMgr* pMgr = GetCueSoundMgr();
  CSoundItem* pItem = (pMgr && sName) ? pMgr->FindSound(sName) : nullptr;
  if (!pItem) return nullptr;
  return bDecode ? pItem->GetSound() : pItem->GetLoadedSound();
}
CBarSounds g_defaultSounds;
// Never null, since SetBarSounds puts the default back for a null argument; GetBarSounds can
// therefore dereference it unchecked.
CBarSounds* g_pSounds = &g_defaultSounds;
}  // namespace

void CBarSounds::StartLoop(const char* sName) {
  CDSndSound* s = LoopSound(sName);
  if (!s || !g_bSoundOn) return;
  s->Play(0, 0, 0, true);
  // The loop is started first and then brought up to the scaled effects volume over 500 ms.
  s->FadeTo(ScaleByEffectsVolume(100), 500, false);
}

void CBarSounds::StopLoop(const char* sName, int nMs) {
  // Asks only for a sound that is already decoded, so stopping a loop that was never started costs
  // no decoding.
  CDSndSound* s = LoopSound(sName, false);
  if (!s || !g_bSoundOn) return;
  // A negative time counts as 0; cast directly to DWORD, -1 would become a fade of over four
  // billion ms.
  s->FadeTo(0, static_cast<DWORD>(nMs < 0 ? 0 : nMs), true);
}

CBarSounds& GetBarSounds() { return *g_pSounds; }
// The pointer is kept and not owned, so a replacement has to outlive its use or be taken out again
// with null.
void SetBarSounds(CBarSounds* pSounds) { g_pSounds = pSounds ? pSounds : &g_defaultSounds; }
void StartBarLoopSound(const char* sName) { GetBarSounds().StartLoop(sName); }
void StopBarLoopSound(const char* sName, int nMs) { GetBarSounds().StopLoop(sName, nMs); }
void StopAllBarLoopSounds(int nMs) {
  for (const char* s : kLoopSounds) StopBarLoopSound(s, nMs);
}

// ---- CBar ----

void CBar::Reset() {
  // Clears state only and removes no sprites. Term takes the sprites away first, because the
  // header serials needed to find them are lost here.
  m_bActive = m_bRedrawRequested = m_bTabsLocked = m_bForceUpgradeInfo = m_bReservedFlag = false;
  m_Watcher = CBarResourceWatcher();
  m_bDeadlineMeterShown = false;
  m_MenuHost.Reset();
  m_bTabsValid = false;
  for (CBarTab& t : m_aTabs) t = CBarTab();
  m_nMode = 1;
}

bool CBar::Init(int nMode) {
  // Everything old goes before the mode is checked, so even a refused mode leaves the bar
  // terminated.
  Term();
  if (nMode < 1 || nMode > 2) return false;
  // Also requests a redraw, so the first Update paints all four captions even if no resource has
  // changed.
  SetMode(nMode);
  m_bReservedFlag = true;
  m_Watcher = CBarResourceWatcher();
  // UpdateWatcher does nothing until this is set.
  m_Watcher.valid = true;
  if (!InitDeadlineMeter()) return false;
  m_MenuHost.Init();
  CreateHeaders();
  m_bActive = true;
  return true;
}

void CBar::Term() {
  m_bReservedFlag = false;
  m_Watcher = CBarResourceWatcher();
  m_bDeadlineMeterShown = false;
  if (IsGameEngineValid())
    for (int id : {kDeadlineMeterId, kDeadlineBarId, kDeadlineStarId}) RemoveSpritesById(id, false);
  m_MenuHost.Close();
  for (CBarTab& t : m_aTabs) {
    // Serial 0 means that the tab has no header sprite.
    if (t.headerSerial && IsGameEngineValid()) RemoveSpriteBySerial(t.headerSerial, false);
    t = CBarTab();
  }
  Reset();
}

bool CBar::InitDeadlineMeter() {
  if (IsGameEngineValid())
    for (int id : {kDeadlineMeterId, kDeadlineBarId, kDeadlineStarId}) RemoveSpritesById(id, true);
  // Set even on levels that get no meter; Load has to put its saved value back for this reason.
  m_bDeadlineMeterShown = true;
  if (!IsCareerPlayLevel()) return true;
  CSpriteMgr* pMgr = Sprites();
  return pMgr && pMgr->CreateSpriteByLogicName(kDeadlineMeterId, 84, 17, 10, "BarOppDeadlineMeterLogic", 0);
}

void CBar::CreateHeader(CBarTab& t) {
  if (t.tab < 1 || t.tab > 5) return;
  // Removes the tab's earlier header, so calling this again doesn't leave two sprites for one tab.
  if (t.headerSerial) RemoveSpriteBySerial(t.headerSerial, true);
  t.headerSerial = 0;
  CSpriteMgr* pMgr = Sprites();
  CSprite* p = pMgr ? pMgr->CreateSpriteByLogicName(kBarTabHeaderId, t.x, t.y, 10, "BarTabHeaderLogic", 0) : nullptr;
  if (!p) return;
  // This is how BarTabHeaderLogic learns which tab it serves; without it the logic would find no
  // valid tab and show nothing.
  p->m_Logic.m_anVars[kVarTab] = t.tab;
  t.headerSerial = p->m_nSerial;
}

void CBar::CreateHeaders() {
  m_bTabsValid = true;
  for (int n = 1; n <= 5; ++n) {
    CBarTab& t = m_aTabs[n];
    t.tab = n;
    t.x = kTabs[n].x;
    t.y = kTabs[n].y;
    t.locked = m_bTabsLocked;
    CreateHeader(t);
  }
}

// The watcher goes first with single captions; a requested redraw then repaints all of them and
// the menu page. The request is cleared only after that.
bool CBar::Update() {
  UpdateWatcher();
  m_MenuHost.Update();
  if (m_bRedrawRequested) {
    Redraw();
    m_bRedrawRequested = false;
  }
  return true;
}

void CBar::UpdateWatcher() {
  if (!m_Watcher.valid) return;
  const CPlayerResources& r = GetPlayerResources();
  // Starts as a copy so that the valid flag carries over; the figures are then replaced one by
  // one.
  CBarResourceWatcher now = m_Watcher;
  now.money = r.GetMoney();
  now.workers = r.GetWorkers();
  now.freeWorkers = r.GetFreeWorkers();
  now.materials = r.GetMaterials();
  now.blueprints = CountOwnedBlueprintTypes();
  // In tab order, since index i refreshes tab i + 1. A change in free workers alone also repaints
  // the WORKERS tab, because its caption shows both numbers.
  const bool abChanged[5] = {now.money != m_Watcher.money,
                             now.workers != m_Watcher.workers || now.freeWorkers != m_Watcher.freeWorkers,
                             now.materials != m_Watcher.materials, now.blueprints != m_Watcher.blueprints, false};
  // Stored before the repaint, so each change is acted on once.
  m_Watcher = now;
  for (int i = 0; i < 4; ++i)
    if (abChanged[i]) RefreshCaption(i + 1);
}

// Paints the label and the current value into frames 2 to 4 of the tab's image set, the same
// frames BarTabHeaderLogic shows, so the sprites need no call. True when at least one frame was
// painted.
bool CBar::RefreshCaption(int nTab) {
  if (nTab < 1 || nTab > 4) return false;
  const CPlayerResources& r = GetPlayerResources();
  char sKey[125], sValue[128];
  GetLocalString(kTabs[nTab].sCaptionKey, sKey, sizeof sKey, "");
  switch (nTab) {
    case BARTAB_MONEY: FormatMoney(sValue, r.GetMoney()); break;
    case BARTAB_WORKERS:
      FormatLocalString(sValue, "QXS_BAR_RES_WORKERS_TEMPLATE", r.GetWorkers(), r.GetFreeWorkers());
      break;
    case BARTAB_MATERIALS: FormatThousands(sValue, r.GetMaterials()); break;
    default: FormatLocalString(sValue, "QXS_BAR_RES_BLUEPRINTS_TEMPLATE", CountOwnedBlueprintTypes()); break;
  }
  bool bAny = false;
  for (int nFrame = 2; nFrame <= 4; ++nFrame) {
    CImageFrame* pFrame = FrameOf(GetBarTabSetName(nTab), nFrame);
    CImageFrame* pClean = FrameOf(GetBarTabCleanSetName(nTab), nFrame);
    // A missing image skips this frame only; the others are still painted.
    if (!pFrame || !pClean) continue;
    // The whole clean frame, colours and alpha, so no old digits stay behind.
    if (!pFrame->CopyFrom(pClean)) continue;
    CopyFrameAlpha(pFrame, pClean, true, true);
    // Moves the text along with the tab's picture: idle frame 2 stays put, hovered frame 3 goes up
    // 4 pixels, and current frame 4 goes up 4, right 2 and gets larger text. The label's rect in
    // frame 4 is thus 48, 15, 157, 27.
    const int dx = nFrame == 4 ? 2 : 0, dy = nFrame == 2 ? 0 : -4, dSize = nFrame == 4 ? 50 : 0;
    TextStyle style;
    std::snprintf(style.sFont, sizeof style.sFont, "Primary");
    style.colour = 0xFFFFFF;
    style.nOpacity = 255;
    style.nShadowX = style.nShadowY = 1;
    style.shadowColour = 0;
    style.nShadowOpacity = 128;
    style.dwFlags = 0x404;
    style.nSizeX = 0;
    style.nSizeY = 700 + dSize;
    DrawTextIntoFrame(pFrame, sKey, RECT{46 + dx, 19 + dy, 155 + dx, 31 + dy}, &style, 0);
    // The style is reused for the value line, so both sizes are set again after the label's.
    style.nSizeX = 800 + dSize;
    style.nSizeY = 700 + dSize;
    DrawTextIntoFrame(pFrame, sValue, RECT{46 + dx, 32 + dy, 155 + dx, 47 + dy}, &style, 0);
    bAny = true;
  }
  return bAny;
}

void CBar::Redraw() {
  for (int n = 1; n <= 4; ++n) RefreshCaption(n);
  m_MenuHost.Redraw();
}

bool CBar::OpenMenu(int nType, bool bAsync) {
  if (bAsync) {
    // Only posts the command, so true here doesn't mean that the page has opened; the direct path
    // answers with the result of the switch.
    GetLogicHost().PostCommand(kCmdBarOpenPage, nType);
    return true;
  }
  return m_MenuHost.SwitchTo(nType);
}

void CBar::CloseMenu() { m_MenuHost.CloseKeepingPicture(); }

bool CBar::HandleCommand(int nId) { return m_MenuHost.OnCommand(nId); }

bool CBar::SetMode(int nMode) {
  if (nMode < 1 || nMode > 2) return false;
  m_nMode = nMode;
  m_bRedrawRequested = true;
  return true;
}

// Mode 1 goes to 2, and 2 wraps through 0 back to 1. SetMode requests the redraw.
void CBar::CycleMode() {
  int n = m_nMode;
  if (n > 1) n = 0;
  SetMode(n + 1);
}

CBarTab* CBar::GetTab(int n) { return n >= 1 && n <= 5 ? &m_aTabs[n] : nullptr; }

CBarTab* CBar::GetCurrentTab() {
  const CBarMenuBase* p = m_MenuHost.GetPage();
  // With no page open, the PLOT tab counts as the current one.
  const int n = p ? p->GetTab() : BARTAB_PLOT;
  return GetTab(n);
}

int CBar::GetCurrentTabIndex() {
  const CBarTab* p = GetCurrentTab();
  return p ? p->tab : 0;
}

void CBar::LockTabs() {
  for (int n = 1; n <= 5; ++n) m_aTabs[n].locked = true;
  // Kept beside the single flags because CreateHeaders copies it into each tab it sets up.
  m_bTabsLocked = true;
}

void CBar::UnlockTabs() {
  for (int n = 1; n <= 5; ++n) m_aTabs[n].locked = false;
  m_bTabsLocked = false;
}

// Locks the tabs together with the map's input and plots; UnlockBar undoes all three, so the two
// belong in pairs.
void CBar::LockBar() {
  LockTabs();
  GetMapMgr().SetInputLock(true);
  GetMapMgr().LockAllPlots();
}

void CBar::UnlockBar() {
  UnlockTabs();
  GetMapMgr().SetInputLock(false);
  GetMapMgr().UnlockAllPlots();
}

bool CBar::OnScreenChange() {
  Redraw();
  return true;
}

bool CBar::OnRestore() {
  Redraw();
  return true;
}

// Writes the bar's own fields, then the menu host's block, then the tabs. Load reads in exactly
// this order, so a field added here must be added there at the same place. A null from any part
// ends the save with null.
BYTE* CBar::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutFlag(m_bActive);
  out.PutFlag(m_bRedrawRequested);
  out.PutFlag(m_bTabsLocked);
  out.PutFlag(m_bForceUpgradeInfo);
  out.PutInt(m_nMode);
  out.PutFlag(m_bReservedFlag);
  out.PutFlag(m_Watcher.valid);
  out.PutInt(m_Watcher.money);
  out.PutInt(m_Watcher.workers);
  out.PutInt(m_Watcher.freeWorkers);
  out.PutInt(m_Watcher.materials);
  out.PutInt(m_Watcher.blueprints);
  out.PutFlag(m_bDeadlineMeterShown);
  BYTE* q = out.Finish();
  q = q ? m_MenuHost.Save(q, pEnd) : nullptr;
  if (!q) return nullptr;
  CSaveOut tabs(q, pEnd);
  tabs.PutFlag(m_bTabsValid);
  // All six entries are written, the unused 0 included. The header serial is left out, as Load
  // creates new sprites.
  for (const CBarTab& t : m_aTabs) {
    tabs.PutInt(t.tab);
    tabs.PutInt(t.x);
    tabs.PutInt(t.y);
    tabs.PutFlag(t.locked);
  }
  return tabs.Finish();
}

const BYTE* CBar::Load(const BYTE* p, const BYTE* pEnd) {
  CSaveIn in(p, pEnd);
  const bool bActive = in.GetFlag();
  const bool bRedraw = in.GetFlag();
  const bool bTabsLocked = in.GetFlag();
  const bool bForce = in.GetFlag();
  const int nMode = in.GetInt();
  const bool bReserved = in.GetFlag();
  CBarResourceWatcher w;
  w.valid = in.GetFlag();
  w.money = in.GetInt();
  w.workers = in.GetInt();
  w.freeWorkers = in.GetInt();
  w.materials = in.GetInt();
  w.blueprints = in.GetInt();
  const bool bDeadline = in.GetFlag();
  const BYTE* q = in.Finish();
  // Up to here everything sits in locals, so a failed first block changes no member.
  if (!q) return nullptr;
  m_bActive = bActive;
  m_bRedrawRequested = bRedraw;
  m_bTabsLocked = bTabsLocked;
  m_bForceUpgradeInfo = bForce;
  m_bReservedFlag = bReserved;
  m_Watcher = w;
  m_bDeadlineMeterShown = bDeadline;
  if (IsCareerPlayLevel()) InitDeadlineMeter();
  // InitDeadlineMeter has just set this flag to true, so the saved value is put back.
  m_bDeadlineMeterShown = bDeadline;
  q = m_MenuHost.Load(q, pEnd);
  if (!q) return nullptr;
  CSaveIn tabs(q, pEnd);
  const bool bTabsValid = tabs.GetFlag();
  // Read whole into a local array, so the live tabs and their headers are touched only once the
  // block has proved complete.
  CBarTab aTabs[6];
  for (CBarTab& t : aTabs) {
    t.tab = tabs.GetInt();
    t.x = tabs.GetInt();
    t.y = tabs.GetInt();
    t.locked = tabs.GetFlag();
  }
  q = tabs.Finish();
  if (!q) return nullptr;
  m_bTabsValid = bTabsValid;
  for (int i = 0; i < 6; ++i) {
    const int nSerial = m_aTabs[i].headerSerial;
    // The old header goes before its record is overwritten, since the serial is the only handle on
    // it.
    if (nSerial && IsGameEngineValid()) RemoveSpriteBySerial(nSerial, true);
    m_aTabs[i] = aTabs[i];
    m_aTabs[i].headerSerial = 0;
    if (m_aTabs[i].tab >= 1 && m_aTabs[i].tab <= 5) CreateHeader(m_aTabs[i]);
  }
  // The mode as saved, without the redraw request SetMode makes, so that a
  // loaded bar saves the same bytes again.
  if (nMode >= 1 && nMode <= 2) m_nMode = nMode;
  m_bRedrawRequested = bRedraw;
  return q;
}

bool CBar::ShowTabSplash(int x, int y, const char* sColourSuffix) {
  CSpriteMgr* pMgr = Sprites();
  CSprite* p =
      pMgr ? pMgr->CreateSpriteByLogicName(kBarSplashId, x, y, 1890, "AniAlphaForwardCustomLogic", 0) : nullptr;
  if (!p) return false;
  char sSet[64];
  // A null suffix gives the plain GAME_BAR_SPLASH set, "_WHITE" gives GAME_BAR_SPLASH_WHITE.
  std::snprintf(sSet, sizeof sSet, "GAME_BAR_SPLASH%s", sColourSuffix ? sColourSuffix : "");
  p->SetImage(sSet, 1);
  p->SetAni("GAME_FORWARD100", false);
  const int32_t now = static_cast<int32_t>(GetLogicHost().GetGameTime());
  // The fade window read by the generic alpha logic: it opens 50 after the current game time and
  // closes 500 later.
  p->m_Logic.m_anVars[kVarFadeStart] = now + 50;
  p->m_Logic.m_anVars[kVarFadeEnd] = now + 550;
  return true;
}

bool CBar::FlashTab(const CBarTab* pTab) {
  if (!pTab) return false;
  CSpriteMgr* pMgr = Sprites();
  // Created at 0, 0 because the flash logic moves it to the tab on its first run.
  CSprite* p = pMgr ? pMgr->CreateSpriteByLogicName(kBarSplashId, 0, 0, 1889, "BarMenuTabFlashLogic", 0) : nullptr;
  if (!p) return false;
  p->m_Logic.m_anVars[kVarTab] = pTab->tab;
  return true;
}

bool CBar::FlashPurchaseTab(int nTab) {
  CBarTab* pTab = GetTab(nTab);
  if (!pTab) return false;
  // The splash is an extra: whether it could be made is ignored, and the result is that of the
  // flash alone.
  ShowTabSplash(pTab->x - 55, pTab->y, "_WHITE");
  return FlashTab(pTab);
}

CBar& GetBar() {
  static CBar s_Bar;
  return s_Bar;
}

// ---- Logics ----

int BarTabHeaderLogic(CSprite* p) {
  if (!p) return 0;
  CBar& bar = GetBar();
  const int nTab = p->m_Logic.m_anVars[kVarTab];
  const CBarTab* pTab = bar.GetTab(nTab);
  const char* sSet = GetBarTabSetName(nTab);
  if (!pTab || !sSet) return 1;
  if (p->m_Logic.m_nState == LOGIC_STATE_NEW) {
    p->SetImageSet(sSet);
    // No real frame has number 0, so the comparison at the end sets the image on the first run.
    p->m_Logic.m_anVars[kVarFrame] = 0;
    p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
  }
  CLogicHost& host = GetLogicHost();
  const POINT pt = host.GetCursorPos();
  // Frame 2 is idle, 3 hovered and 4 current. The current tab is tested first, so it neither
  // reacts to the mouse nor plays a sound.
  int nFrame = 2;
  if (bar.GetCurrentTabIndex() == nTab) {
    nFrame = 4;
  } else if (!pTab->locked && SpriteHitTest(p, pt.x, pt.y, 0, 0)) {
    if (host.GetInputFlags() & LOGIC_INPUT_LBUTTON) {
      // Tabs 1 to 4 map to consecutive commands starting at BARCMD_FIRST. The PLOT tab posts none
      // and only clicks.
      if (nTab >= 1 && nTab <= 4) host.PostCommand(BARCMD_FIRST - 1 + nTab, 0);
      PlayNamedSound("GAME_BAR_TABCLICK");
    } else if (p->m_Logic.m_anVars[kVarFrame] != 3) {
      PlayNamedSound("GAME_BAR_TABSLIDEUP");
    }
    nFrame = 3;
  }
  if (p->m_Logic.m_anVars[kVarFrame] != nFrame) {
    p->SetImage(sSet, nFrame);
    p->m_Logic.m_anVars[kVarFrame] = nFrame;
  }
  return 1;
}

int BarMenuTabFlashLogic(CSprite* p) {
  if (!p) return 0;
  CBar& bar = GetBar();
  const int nTab = p->m_Logic.m_anVars[kVarTab];
  const CBarTab* pTab = bar.GetTab(nTab);
  // Tested on every run, so a flash also ends early when its tab becomes the current one.
  if (!pTab || pTab->tab == 0 || bar.GetCurrentTabIndex() == nTab) {
    p->AddObjectFlags(OBJ_FLAG_DELETE);
    return 1;
  }
  const int32_t now = static_cast<int32_t>(GetLogicHost().GetGameTime());
  if (p->m_Logic.m_nState == LOGIC_STATE_NEW) {
    p->SetImage("GAME_BAR_TABS_FLASH", 1);
    p->SetPosition(pTab->x, pTab->y);
    p->m_nTranslucency = 128;
    p->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
    // Counted from the first run, not from creation; the flash is deleted on the first run more
    // than 50 later.
    p->m_Logic.m_anVars[kVarEnd] = now + 50;
    p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
    return 1;
  }
  if (now > p->m_Logic.m_anVars[kVarEnd]) p->AddObjectFlags(OBJ_FLAG_DELETE);
  return 1;
}

int BarOppDeadlineMeterLogic(CSprite* p) {
  // All the work happens on the first run: the meter image is set and the bar and star are
  // created; later runs return at once.
  if (!p || p->m_Logic.m_nState != LOGIC_STATE_NEW) return 1;
  p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
  p->SetImage("GAME_BAR_OPP_METER", 1);
  CSpriteMgr* pMgr = Sprites();
  if (!pMgr) return 1;
  if (CSprite* pBar = pMgr->CreateSpriteByLogicName(kDeadlineBarId, p->m_nX, p->m_nY + 1, p->m_nZ + 1,
                                                    "BarOppDeadlineBarLogic", 0)) {
    // Meter and bar hold each other's serial.
    pBar->m_Logic.m_nRelatedSerial = p->m_nSerial;
    p->m_Logic.m_nRelatedSerial = pBar->m_nSerial;
    // Run right away, so the bar gets its image and position in this same pass.
    RunSpriteLogic(pBar);
  }
  const CImageFrame* f = p->m_pFrame ? dynamic_cast<const CImageFrame*>(p->m_pFrame) : nullptr;
  if (!f) return 1;
  const LevelInfo& info = GetLevelMgr().GetInfo();
  const int nScale = GetDeadlineScaleMs(info.LevelTimeSecs);
  const long long nExpertMs = static_cast<long long>(info.LevelExpertTimeSecs) * 1000;
  // Clamped to 0 up to the largest int before the conversion, so a negative expert time puts the
  // star where 0 would, at offset 134.
  const int nExpert = nExpertMs > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(nExpertMs < 0 ? 0 : nExpertMs);
  // m_nX is the middle of the meter, so half the width is taken off to measure from its left edge.
  const int x = p->m_nX - f->GetWidth() / 2 + 26 + GetDeadlineStarOffset(nScale, nExpert);
  if (CSprite* pStar =
          pMgr->CreateSpriteByLogicName(kDeadlineStarId, x, p->m_nY + 1, p->m_nZ + 3, "BarOppDeadlineStarLogic", 0))
    RunSpriteLogic(pStar);
  return 1;
}

int BarOppDeadlineBarLogic(CSprite* p) {
  if (!p) return 0;
  if (p->m_Logic.m_nState == LOGIC_STATE_NEW) {
    // Moves from the meter's position into its slot, once only, as the offsets would otherwise add
    // up on each run.
    p->m_nX += 12;
    p->m_nY += 2;
    p->SetImage("GAME_BAR_OPP_METER", 2);
    p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
  }
  const int nScale = GetDeadlineScaleMs(GetLevelMgr().GetInfo().LevelTimeSecs);
  const int nRemaining = GetLevelTimeLeftMs();
  const int nPercent = GetDeadlinePercent(nRemaining, nScale);
  const CImageFrame* f = p->m_pFrame ? dynamic_cast<const CImageFrame*>(p->m_pFrame) : nullptr;
  const int w = f ? f->GetWidth() : 0;
  // The bar is shortened by clipping, not scaling. Its left edge is m_nX - w / 2, so a bar 200
  // wide at 25 percent is cut 50 pixels from there.
  p->m_rcClip = RECT{0, 0, p->m_nX + GetDeadlineVisibleWidth(nPercent, w) - w / 2, 768};
  p->SetHidden(nRemaining == 0);
  const int nFrame = GetDeadlineBarFrame(nPercent);
  if (p->m_Logic.m_anVars[kVarFrame] != nFrame) {
    p->SetImage("GAME_BAR_OPP_METER", nFrame);
    p->m_Logic.m_anVars[kVarFrame] = nFrame;
  }
  return 1;
}

int BarOppDeadlineStarLogic(CSprite* p) {
  if (!p || p->m_Logic.m_nState != LOGIC_STATE_NEW) return 1;
  p->SetImage("GAME_BAR_OPP_METER", 3);
  p->m_Logic.m_nState = LOGIC_STATE_RUNNING;
  return 1;
}

bool AddBarLogics(CLogicMgr& logics) {
  const struct {
    SpriteLogicFn fn;
    const char* sName;
  } k[] = {{BarTabHeaderLogic, "BarTabHeaderLogic"},
           {BarMenuTabFlashLogic, "BarMenuTabFlashLogic"},
           {BarOppDeadlineMeterLogic, "BarOppDeadlineMeterLogic"},
           {BarOppDeadlineBarLogic, "BarOppDeadlineBarLogic"},
           {BarOppDeadlineStarLogic, "BarOppDeadlineStarLogic"},
           {BarMenuResGetMeterLogic, "BarMenuResGetMeterLogic"},
           {BarMenuJobMeterLogic, "BarMenuJobMeterLogic"},
           {BarMenuBankJobMeterLogic, "BarMenuBankJobMeterLogic"}};
  bool bOk = true;
  // The call comes before "&& bOk", so all the logics are tried even after one has failed.
  for (const auto& e : k) bOk = logics.RegisterLogic(e.fn, e.sName, 0) != nullptr && bOk;
  return bOk;
}
