/*
 * Runs the sprites that decorate a house plot: job meter, state icon, construction and demolition
 * pictures, price label, flag icons and the earnings that fly to the counter. Each logic is a
 * small state machine, called again and again with its sprite; it reads the plot stored in that
 * sprite and compares it with what it shows. State and a few numbered variables live in the
 * sprite, so the functions keep no data of their own. Helper sprites are linked by serial and
 * looked up afresh, since either side may vanish first. AddHouseLogics must register the names
 * before sprites are spawned with them.
 */
#include "gameplay/map/HouseLogics.h"

#include <algorithm>
#include <cstdio>

#include "gameplay/core/Amounts.h"
#include "gameplay/core/PlayPorts.h"
#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/houses/HouseTypes.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/map/MapPlot.h"
#include "gameplay/map/PlotEffects.h"
#include "shell/cues/SoundCues.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "shell/logics/PlaySubState.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/Sprites/DrawObject.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"
#include "zuv32/libs/Util/QorRand.h"

using namespace fx;

// The plot travels as a raw pointer in the first user slot; the sprite does not own it. A null
// sprite is ignored, so the result of a failed Spawn can be passed straight in.
void SetSpritePlot(CSprite* pSprite, CMapPlot* pPlot) {
  if (pSprite) pSprite->m_Logic.m_aUser[0] = reinterpret_cast<uintptr_t>(pPlot);
}

// Gives back null for a null sprite or an empty slot, so the logics test the result before
// touching the plot.
CMapPlot* GetSpritePlot(CSprite* pSprite) {
  return pSprite ? reinterpret_cast<CMapPlot*>(pSprite->m_Logic.m_aUser[0]) : nullptr;
}

// Overshoots and settles: frames 1 to 20 over the first 300 ms, then from 19 back to nRest by
// kPopMs. Negative times count as 0, and from kPopMs on the result stays nRest.
int PopFrame(int tMs, int nRest) {
  if (tMs < 300) return LerpClamped(0, 300, 1, 20, std::max(tMs, 0));
  if (tMs < kPopMs) return LerpClamped(300, kPopMs, 19, nRest, tMs);
  return nRest;
}

namespace hl {

// Translucency runs backwards from opacity: 255 is invisible and 0 is solid. The sprite is
// unhidden at once, so a fade in must begin at 255 or it would flash. StepFade has to follow on
// later ticks.
void StartFade(CSprite* p, bool bIn) {
  V(p, kVarFadeStart) = Now();
  p->SetHidden(false);
  SetTranslucency(p, bIn ? 255 : 0);
}

// Returns true once the time is up, which the callers use to change state. A fade in over 250 ms
// stands near 127 after 125 ms. At the end translucency is cleared in both directions, so a
// finished fade out must also hide the sprite or it would reappear solid.
bool StepFade(CSprite* p, bool bIn, int nMs) {
  const int t = Now() - V(p, kVarFadeStart);
  if (t >= nMs) {
    ClearTranslucency(p);
    if (!bIn) p->SetHidden(true);
    return true;
  }
  SetTranslucency(p, bIn ? LerpClamped(0, nMs, 255, 0, t) : LerpClamped(0, nMs, 0, 255, t));
  return false;
}

void StepAni(CSprite* p) {
  // Sprites without an animation, or with another kind of player, are left alone. The time step is
  // clamped at 0 because a negative one would become a huge unsigned value.
  if (auto* a = dynamic_cast<CAniPlayer*>(p->m_pAniPlayer.get()))
    a->Update(static_cast<DWORD>(std::max(0, CSpriteMgr::GetTimeStep())));
}

}  // namespace hl

using namespace hl;

namespace {

// In the fading logics kWaiting means hidden with nothing to show, and kShowing means fully
// visible.
constexpr int32_t kWaiting = 5, kShowing = 15;
constexpr int32_t kFadeInStep = LOGIC_FADE_IN, kFadeOutStep = LOGIC_FADE_OUT;
constexpr int32_t kPopping = 38001;

// The job meter and its bar.
constexpr int kMeterVarBaseY = 0;  // the plot point's y
constexpr int kMeterVarBar = 1;    // the meter's: its bar's serial
constexpr int kMeterVarMeter = 2;  // the bar's: its meter's serial
// The state icon.
constexpr int kIconVarState = 0;  // the plot state it shows
constexpr int kIconVarPopStart = 1;
// The demolition and its explosion.
constexpr int kDemolishVarExplo = 1;    // the explosion's serial
constexpr int kDemolishVarSetType = 2;  // the house type of its set (7 once switched)
// Shares its number with kDemolishVarExplo without a clash, because the two live in different
// sprites.
constexpr int kExploVarStart = 1;
// The price label.
constexpr int kPriceVarNumber = 1;  // the number's serial
constexpr int kPriceVarPhaseStart = 2;
// Earnings flying to the counter, after the creator's start and fly times.
constexpr int kEarnVarNumber = 2;  // the number's serial
constexpr int kEarnVarPhaseStart = 3;
constexpr int kEarnVarFromX = 4, kEarnVarFromY = 5;  // where the flight began
// The flag icons.
constexpr int kFlagVarOn = 0;  // the condition shown

// Both parts must hold: a job of the right kind that is set but not yet running does not count.
bool JobRuns(const CMapPlot& plot, int nKind) { return plot.m_Job.m_nKind == nKind && plot.m_Job.m_bRunning; }

}  // namespace

// Takes the state to draw as a parameter instead of reading it from the plot, so an icon can go on
// showing its old state while the plot has already moved on.
const char* GetHouseStateIconSet(const CMapPlot& plot, int nState) {
  switch (nState) {
    case PLOT_DAMAGED: {
      // The icon shows what happened: a leak, a spark, a crack or a pest.
      static const char* const kByCategory[] = {
          "GAME_HOUSES_ICONS_DAMAGED", "GAME_HOUSES_ICONS_DAMAGED_PLUMBING", "GAME_HOUSES_ICONS_DAMAGED_ELECTRICAL",
          "GAME_HOUSES_ICONS_DAMAGED_STRUCTURAL", "GAME_HOUSES_ICONS_DAMAGED_PEST"};
      const int n = plot.m_House.m_nDamageCategory;
      // A category outside the plumbing to pest range falls back to entry 0, the general damage
      // icon, which keeps the index inside the table.
      return kByCategory[n >= DAMAGE_PLUMBING && n <= DAMAGE_PEST ? n : 0];
    }
    case PLOT_FORSALE:
      // Prime is tested before the owner, so a prime plot gets the gold sign whoever owns it.
      if (plot.m_nPrime > 0) return "GAME_HOUSES_ICONS_FORSALE_GOLD";
      return plot.m_House.m_nOwner == 1 ? "GAME_HOUSES_ICONS_FORSALE_BLUE" : "GAME_HOUSES_ICONS_FORSALE_RED";
    case PLOT_OFFER: return "GAME_HOUSES_ICONS_BUYOFFER";
    case PLOT_TAXES: return "GAME_HOUSES_ICONS_TAXES";
    case PLOT_MAIL: return "GAME_HOUSES_ICONS_MAIL";
    default: return "GAME_HOUSES_ICONS_NOTHING";
  }
}

// Null means the state has no reminder animation; a for-sale icon therefore just rests on the last
// frame of its pop.
const char* GetHouseStateReminder(int nState) {
  switch (nState) {
    case PLOT_DAMAGED: return "GAME_DAMAGEREMINDER";
    case PLOT_OFFER: return "GAME_OFFERREMINDER";
    case PLOT_TAXES: return "GAME_TAXREMINDER";
    case PLOT_MAIL: return "GAME_MAILREMINDER";
    default: return nullptr;
  }
}

// The distance from the plot point up to the meter. Types 0 to 6 have fixed values; others take it
// from the sprite box, so a box 155 high gives 100.
int GetHouseMeterOffset(int nType) {
  static const int kOffsets[] = {32, 10, 28, 40, 52, 80, 86};
  if (nType >= 0 && nType < 7) return kOffsets[nType];
  int w = 0, h = 0, off = 0;
  GetHouseSpriteBox(nType, w, h, off);
  return h - 55;
}

// Smaller y is higher on screen, so the max keeps the meter from rising past a top limit. With a
// base of 100 and type 6, 100 - 86 = 14 becomes 45 in career mode and 25 otherwise.
int GetHouseMeterY(int nBaseY, int nType, bool bCareer) {
  return std::max(nBaseY - GetHouseMeterOffset(nType), bCareer ? 45 : 25);
}

namespace {

void PlayAppearCue(int nState) {
  switch (nState) {
    case PLOT_DAMAGED: PlaySoundHouseDamageAppear(); break;
    case PLOT_FORSALE: PlaySoundHouseForSaleAppear(); break;
    case PLOT_OFFER: PlaySoundHouseBuyOfferAppear(); break;
    case PLOT_TAXES: PlaySoundHouseTaxesAppear(); break;
    case PLOT_MAIL: PlaySoundHouseMailAppear(); break;
    default: break;
  }
}

// Must accept the same states that GetHouseStateIconSet has pictures for; anything else keeps
// HouseStateLogic waiting with its icon hidden.
bool HasStateIcon(int nState) {
  return nState == PLOT_DAMAGED || nState == PLOT_FORSALE || nState == PLOT_OFFER || nState == PLOT_TAXES ||
         nState == PLOT_MAIL;
}

// The type the meter sits over: the type being built, 0 while demolishing.
int MeterType(const CMapPlot& plot) {
  // For a construction job the parameter holds the type being built, which may differ in height
  // from the type now on the plot.
  if (plot.m_Job.m_nKind == 3) return plot.m_Job.m_nParameter;
  if (plot.m_Job.m_nKind == 4) return 0;
  return plot.m_House.m_nType;
}

// Kind 5 has no set on purpose: RunMeter shows no meter for it.
const char* MeterSet(int nKind) {
  switch (nKind) {
    case 1: return "GAME_HOUSES_METERS_REPAIR";
    case 2: return "GAME_HOUSES_METERS_UPGRADE";
    case 3: return "GAME_HOUSES_METERS_CONSTRUCT";
    case 4: return "GAME_HOUSES_METERS_DEMOLISH";
    case 6: return "GAME_HOUSES_METERS_INSPECT";
    default: return nullptr;
  }
}

// Meter and bar share their states; the bar follows the meter's.
int RunMeter(CSprite* p, const CMapPlot& plot, int nFrame, int nYOffset) {
  // Called by both the meter and its bar. They use the same picture set with different frames, 1
  // for the meter and 2 for the bar, and the bar sits 8 pixels lower.
  const int kind = plot.m_Job.m_nKind;
  switch (State(p)) {
    case kWaiting:
      p->SetHidden(true);
      // A job must be running before the meter appears. Picture and height are chosen here once,
      // on leaving kWaiting, and are not looked up again while the meter shows.
      if (plot.m_Job.m_bRunning && kind != 0 && kind != 5) {
        if (const char* set = MeterSet(kind)) p->SetImage(set, nFrame);
        p->m_nY = GetHouseMeterY(V(p, kMeterVarBaseY), MeterType(plot), GetGameMode() == 0) + nYOffset;
        StartFade(p, true);
        State(p) = kFadeInStep;
      }
      break;
    case kFadeInStep:
      if (StepFade(p, true, 250)) State(p) = kShowing;
      break;
    case kShowing:
      p->SetHidden(false);
      // Kind 5 removes the meter at once, while a job that has ended (kind 0) lets it fade out
      // first.
      if (kind == 5) {
        p->SetHidden(true);
        State(p) = kWaiting;
      } else if (kind == 0) {
        StartFade(p, false);
        State(p) = kFadeOutStep;
      }
      break;
    case kFadeOutStep:
      if (StepFade(p, false, 250)) State(p) = kWaiting;
      break;
    default: State(p) = kWaiting; break;
  }
  return 0;
}

}  // namespace

int HouseJobLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  if (State(p) == LOGIC_STATE_NEW) {
    // The spawn height is saved because RunMeter overwrites m_nY; computing from the moved value
    // would lift the meter further with each job.
    V(p, kMeterVarBaseY) = p->m_nY;
    p->SetHidden(true);
    const int y = GetHouseMeterY(V(p, kMeterVarBaseY), MeterType(*plot), GetGameMode() == 0);
    // The bar starts at the meter's place and is driven by its own logic, found by this name. If
    // the spawn fails, the meter carries on alone with a bar serial of 0.
    CSprite* bar = Spawn(5503, p->m_nX, y + 8, 102, "HouseJobBarLogic");
    if (bar) {
      SetSpritePlot(bar, plot);
      // The bar needs the meter's serial to notice when the meter is gone, and the same base
      // height to compute the same position.
      V(bar, kMeterVarMeter) = p->m_nSerial;
      V(bar, kMeterVarBaseY) = V(p, kMeterVarBaseY);
    }
    V(p, kMeterVarBar) = bar ? bar->m_nSerial : 0;
    State(p) = kWaiting;
  }
  return RunMeter(p, *plot, 1, 0);
}

int HouseJobBarLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  CSpriteMgr* mgr = SpriteMgr();
  CSprite* meter = mgr ? mgr->FindSpriteBySerial(V(p, kMeterVarMeter)) : nullptr;
  // The bar does not outlive its meter: it deletes itself when the meter can't be found or is
  // already marked for deletion.
  if (!plot || !meter || meter->HasObjectFlags(OBJ_FLAG_DELETE)) {
    Delete(p);
    return 0;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetHidden(true);
    State(p) = kWaiting;
  }
  RunMeter(p, *plot, 2, 8);
  // Runs after RunMeter on purpose. Once the job has ended the state is already the fade out, so
  // the bar keeps its last clip and fades at the length it last showed.
  if (State(p) == kShowing || State(p) == kFadeInStep) {
    p->m_nY = meter->m_nY + 8;
    // The clip's right edge grows one pixel per percent, from 50 left of the centre to 50 right of
    // it. At x = 400 and 30 percent done, the bar is cut at 380.
    p->m_rcClip = RECT{0, 0, p->m_nX + plot->m_Job.GetPercentDone() - 50, 768};
  }
  return 0;
}

// The icon remembers the state it shows. When the plot's state changes, the old icon first fades
// out, then kWaiting picks up the new one, so two states never mix in one pop.
int HouseStateLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  switch (State(p)) {
    case LOGIC_STATE_NEW:
    // A new sprite falls through into the waiting case, so it can start its pop on its first tick.
    case kWaiting:
      State(p) = kWaiting;
      p->SetHidden(true);
      if (HasStateIcon(plot->m_nState)) {
        V(p, kIconVarState) = plot->m_nState;
        p->SetImage(GetHouseStateIconSet(*plot, V(p, kIconVarState)), 1);
        p->SetHidden(false);
        ClearTranslucency(p);
        V(p, kIconVarPopStart) = Now();
        // During the first second of a level the icons pop up silently, so plots that start with a
        // state don't all sound at once.
        if (GetPlayClock().GetLevelTime() >= 1000) PlayAppearCue(V(p, kIconVarState));
        State(p) = kPopping;
      }
      break;
    case kPopping: {
      const int t = Now() - V(p, kIconVarPopStart);
      // Both halves of the pop end on frame 12, and the state leaves kPopping only after that
      // frame is set. A change of the plot's state is not looked at until then.
      p->SetImage(GetHouseStateIconSet(*plot, V(p, kIconVarState)), PopFrame(t, 12));
      if (t >= kPopMs) {
        if (const char* ani = GetHouseStateReminder(V(p, kIconVarState))) p->SetAni(ani, false);
        State(p) = kShowing;
      }
      break;
    }
    case kShowing:
      p->SetHidden(false);
      // The reminder animation stands still unless play is running, though the fades and state
      // checks go on.
      if (GetLogicHost().GetPlaySubState() == PLAYSUB_RUN) StepAni(p);
      if (plot->m_nState != V(p, kIconVarState)) {
        // Drops the player so the icon fades on its current frame and no old animation is left for
        // a following for-sale icon, which sets none itself.
        p->m_pAniPlayer.reset();
        StartFade(p, false);
        State(p) = kFadeOutStep;
      }
      break;
    case kFadeOutStep:
      if (StepFade(p, false, kStateIconFadeMs)) State(p) = kWaiting;
      break;
    default: State(p) = kWaiting; break;
  }
  return 0;
}

namespace {
// Icons placed relative to the plot point.
void PlaceFromPlot(CSprite* p, const CMapPlot& plot, int dx, int dy) { p->SetPosition(plot.m_nX + dx, plot.m_nY + dy); }
}  // namespace

int HouseUpgradeLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  PlaceFromPlot(p, *plot, -9, 68);
  // The frame number doubles as the upgrade count, so the picture is set again only when the count
  // changes. A new sprite sets it regardless, as its frame might match by chance.
  if (p->m_nFrameIndex != plot->m_House.GetUpgradesDone() || State(p) == LOGIC_STATE_NEW)
    p->SetImage("GAME_HOUSES_ICONS_UPGRADES", plot->m_House.GetUpgradesDone());
  State(p) = kShowing;
  // The upgrade marks disappear while the house is being demolished and return if that job stops
  // running.
  p->SetHidden(JobRuns(*plot, 4));
  return 0;
}

int HouseWorkersLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  PlaceFromPlot(p, *plot, 50, 62);
  // As with the upgrades, the frame is the count itself, here the workers who have arrived.
  if (p->m_nFrameIndex != plot->m_Job.m_nArrived || State(p) == LOGIC_STATE_NEW)
    p->SetImage("GAME_HOUSES_ICONS_WORKERS", plot->m_Job.m_nArrived);
  State(p) = kShowing;
  return 0;
}

int HouseConstructLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  // Going back to kWaiting makes the next construction job load its own set, which may be for
  // another house type.
  if (!JobRuns(*plot, 3)) {
    p->SetHidden(true);
    State(p) = kWaiting;
    return 0;
  }
  // Done once per job: the set name joins the map's model set with the type being built, so type 3
  // gives a name ending in _HOUSE3_CONSTRUCT.
  if (State(p) != kShowing) {
    char name[128];
    std::snprintf(name, sizeof(name), "%s_HOUSE%i_CONSTRUCT", GetMapMgr().m_View.m_sModelSetName,
                  static_cast<int>(plot->m_Job.m_nParameter));
    p->SetImageSet(name);
    State(p) = kShowing;
  }
  p->SetHidden(false);
  // Progress is spread over 0 to 95 percent, so the last frame is reached early and holds for the
  // final 5 percent.
  if (CSpriteFrameSet* set = p->m_pImageSet)
    p->SetImageFromSet(set,
                       LerpClamped(0, 95, set->GetFirstIndex(), set->GetLastIndex(), plot->m_Job.GetPercentDone()));
  return 0;
}

namespace {

// Changes the sprite's picture set and hands it back; the caller takes null as a type without a
// demolition set.
CSpriteFrameSet* DemolishSet(CSprite* p, int nType) {
  char name[128];
  std::snprintf(name, sizeof(name), "%s_HOUSE%i_DEMOLISH", GetMapMgr().m_View.m_sModelSetName, nType);
  p->SetImageSet(name);
  return p->m_pImageSet;
}

}  // namespace

int HouseDemolishLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  if (!JobRuns(*plot, 4)) {
    p->SetHidden(true);
    State(p) = kWaiting;
    return 0;
  }
  const int type = plot->m_House.m_nType;
  // First tick of the job. If the type has no set of its own, type 1 stands in, and the variable
  // records which set is really in use.
  if (State(p) != kShowing) {
    V(p, kDemolishVarSetType) = type;
    if (!DemolishSet(p, type)) V(p, kDemolishVarSetType) = 1;
    if (CSpriteFrameSet* set = DemolishSet(p, V(p, kDemolishVarSetType))) p->SetImageFromSet(set, set->GetFirstIndex());
    // The explosion gets the same plot and its serial is kept. If it can't be spawned the serial
    // is 0, and the demolition shows without waiting.
    CSprite* explo = Spawn(5509, plot->m_nX, plot->m_nY, 38, "HouseDemolishExploLogic");
    SetSpritePlot(explo, plot);
    V(p, kDemolishVarExplo) = explo ? explo->m_nSerial : 0;
    State(p) = kShowing;
  }
  CSpriteMgr* mgr = SpriteMgr();
  const CSprite* explo = V(p, kDemolishVarExplo) && mgr ? mgr->FindSpriteBySerial(V(p, kDemolishVarExplo)) : nullptr;
  // The picture stays hidden until the explosion reports the plot cleared, 300 ms in. A missing or
  // deleted explosion ends the wait too, so the demolition can't stay hidden for good.
  if (explo && !explo->HasObjectFlags(OBJ_FLAG_DELETE) && explo->m_Logic.m_anVars[kExploVarCleared] == 0) {
    p->SetHidden(true);
    return 0;
  }
  p->SetHidden(false);
  CSpriteFrameSet* set = p->m_pImageSet;
  if (!set) return 0;
  // Types 8 and up stop at frame 8 because they finish in the set of type 7, not in their own.
  const int last = type <= 7 ? set->GetLastIndex() : 8;
  const int frame = LerpClamped(0, 95, set->GetFirstIndex(), last, plot->m_Job.GetPercentDone());
  // The switch for large houses comes at frame 3 and the recorded type 7 stops it from repeating.
  // If the set starts at frame 1, the range 1 to 8 over 95 percent reaches 3 at about 27 percent.
  if (type >= 8 && V(p, kDemolishVarSetType) != 7 && frame == 3) {
    V(p, kDemolishVarSetType) = 7;
    set = DemolishSet(p, 7);
  }
  p->SetImageFromSet(set, frame);
  return 0;
}

int HouseDemolishExploLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    // A demolition already past 10 percent gets no explosion; deleting it here also lets
    // HouseDemolishLogic show its picture.
    if (plot->m_Job.GetPercentDone() > 10) {
      Delete(p);
      return 0;
    }
    p->m_nY -= 32;
    p->SetImageSet("GAME_HOUSES_EXPLO");
    V(p, kExploVarStart) = Now();
    V(p, kExploVarCleared) = 0;
    PlaySoundHouseDemolishExplo();
    State(p) = kShowing;
  }
  const int t = Now() - V(p, kExploVarStart);
  if (CSpriteFrameSet* set = p->m_pImageSet)
    p->SetImageFromSet(set, LerpClamped(0, 1000, set->GetFirstIndex(), set->GetLastIndex(), t));
  // The flag makes this happen once. It releases the demolition picture, and the plot is redrawn
  // at the same moment, while the explosion still covers the change.
  if (t >= 300 && V(p, kExploVarCleared) == 0) {
    V(p, kExploVarCleared) = 1;
    GetMapMgr().RedrawPlot(plot);
  }
  if (t >= 1000) Delete(p);
  return 0;
}

// A number sprite is a parent sprite, which the plain serial lookup (plain
// sprites only) does not return.
CSpriteNum* FindNumberBySerial(int32_t nSerial) {
  CSpriteMgr* mgr = SpriteMgr();
  // Serial 0 stands for no number. The lookup is made only for a serial the manager knows, and the
  // cast below gives null if it belongs to another kind of sprite.
  if (!nSerial || !mgr || !mgr->HasSerial(nSerial)) return nullptr;
  CLogicObject* obj = mgr->FindMappedBySerial(nSerial);
  return obj ? dynamic_cast<CSpriteNum*>(obj->AsSprite()) : nullptr;
}

// An offer is tested first, so it is red even on a prime plot; otherwise prime means gold, and the
// owner decides between red and blue.
const char* GetHousePriceDigits(const CMapPlot& plot, int nState) {
  if (nState == PLOT_OFFER) return "GAME_NUMBERS_RED";
  if (plot.m_nPrime > 0) return "GAME_NUMBERS_GOLD";
  return plot.m_House.m_nOwner == 0 ? "GAME_NUMBERS_RED" : "GAME_NUMBERS_BLUE";
}

namespace {

constexpr int32_t kPriceDelay = 38006;

CSpriteNum* PriceNumber(CSprite* p) { return FindNumberBySerial(V(p, kPriceVarNumber)); }

// Called again while the label is up, so the number follows a changed value or offer. The digit
// set is replaced only if the colour differs, and UpdateDigits comes last to use both new value
// and new set.
void ShowPrice(CSpriteNum* num, const CMapPlot& plot) {
  const int state = plot.m_nState;
  num->SetValue(state == PLOT_OFFER ? plot.m_House.m_nOfferPrice : plot.m_House.GetValue());
  if (num->m_pEngine)
    if (CSpriteFrameSet* set = num->m_pEngine->FindFrameSet(GetHousePriceDigits(plot, state)))
      if (set != num->m_pImageSet) num->SetImageFromSet(set, set->GetFirstIndex());
  num->UpdateDigits();
}

}  // namespace

int HousePriceLogic(CSprite* p) {
  // The label is a hidden carrier and the number a separate sprite, so the number must be deleted
  // here or it would stay on screen alone.
  if (State(p) == LOGIC_STATE_DELETING) {
    if (CSpriteNum* num = PriceNumber(p)) Delete(num);
    return 0;
  }
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  const bool listed = plot->m_nState == PLOT_FORSALE || plot->m_nState == PLOT_OFFER;
  if (State(p) == LOGIC_STATE_NEW) {
    // Asks for the extra call in the deleting state, which the clean-up above depends on.
    p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
    p->SetHidden(true);
    V(p, kPriceVarNumber) = 0;
    State(p) = kWaiting;
  }
  CSpriteNum* num = PriceNumber(p);
  // If the number has vanished, the label starts over. The later cases use num without a test and
  // rely on this line.
  if (State(p) != kWaiting && !num) State(p) = kWaiting;
  switch (State(p)) {
    case kWaiting:
      if (!listed) break;
      num = CSpriteNum::Create(5510, 0, GetHousePriceDigits(*plot, plot->m_nState), plot->m_nX, plot->m_nY + 40, 112, 8,
                               0, 0x128);
      // A failed creation leaves the state at kWaiting, so it is tried again on the next tick.
      if (!num) break;
      V(p, kPriceVarNumber) = num->m_nSerial;
      num->SetTranslucency(true, 255);
      ShowPrice(num, *plot);
      V(p, kPriceVarPhaseStart) = Now();
      State(p) = kPriceDelay;
      break;
    case kPriceDelay: {
      const int t = Now() - V(p, kPriceVarPhaseStart);
      ShowPrice(num, *plot);
      // The number stays invisible for 350 ms, then fades in over 300 ms; at 500 ms it is half
      // way, near 127. From 650 ms it is solid.
      if (t >= 650) {
        num->SetTranslucency(false, 0);
        State(p) = kShowing;
      } else if (t >= 350) {
        num->SetTranslucency(true, static_cast<uint8_t>(LerpClamped(350, 650, 255, 0, t)));
      }
      if (!listed) {
        V(p, kPriceVarPhaseStart) = Now();
        State(p) = kFadeOutStep;
      }
      break;
    }
    case kShowing:
      // Going from for sale to an offer, or back, still counts as listed: the same number stays
      // and just takes the other price and colour.
      if (listed) {
        ShowPrice(num, *plot);
      } else {
        V(p, kPriceVarPhaseStart) = Now();
        State(p) = kFadeOutStep;
      }
      break;
    case kFadeOutStep: {
      const int t = Now() - V(p, kPriceVarPhaseStart);
      num->SetTranslucency(true, static_cast<uint8_t>(LerpClamped(0, 250, 0, 255, t)));
      if (t >= 250) {
        Delete(num);
        V(p, kPriceVarNumber) = 0;
        State(p) = kWaiting;
      }
      break;
    }
    default: State(p) = kWaiting; break;
  }
  return 0;
}

namespace {

constexpr int32_t kEarnWait = 38007, kEarnFadeIn = 38008, kEarnFly = 38009, kEarnFadeOut = 38010;
// Where the flying number lands; the sparkles are scattered around the same x.
constexpr int kEarnX = 264, kEarnY = 23;

void SpawnSparkles() {
  uint32_t delay = 0;
  for (int i = 0; i < 4; ++i) {
    // The remainder is 0 to 120, so x falls within 60 of the counter, 204 to 324. In the same way
    // y falls between 8 and 36.
    const int x = kEarnX + static_cast<int>(QorRand() % 121) - 60;
    const int y = 22 + static_cast<int>(QorRand() % 29) - 14;
    if (CSprite* s = Spawn(1701, x, y, 1951, "AniCycleRemove")) {
      s->SetHidden(true);
      s->SetAni("GAME_FORWARD100", false);
      s->SetImageSet("GAME_PARTICLES_SPARKLE");
      s->m_Logic.m_nTimer = delay;
    }
    // Staggers the sparkles by 30 to 60 ms each: the first has no delay and the fourth between 90
    // and 180 ms.
    delay += 30 + QorRand() % 31;
  }
}

}  // namespace

// Steps through wait, fade in, flight and fade out. The creator supplies the start and fly times
// as clock values, not durations. If the number can't be created, the steps still run, so the
// earnings are still added.
int HouseAddValueToEarningsLogic(CSprite* p) {
  CSpriteNum* num = FindNumberBySerial(V(p, kEarnVarNumber));
  if (State(p) == LOGIC_STATE_DELETING) {
    if (num) Delete(num);
    return 0;
  }
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  const int now = Now();
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
      p->SetHidden(true);
      num = CSpriteNum::Create(5510, plot->m_House.GetValue(), "GAME_EARNINGS_NUMBERS", plot->m_nX, plot->m_nY + 40,
                               112, 8, -1, 0x128);
      V(p, kEarnVarNumber) = num ? num->m_nSerial : 0;
      if (num) num->SetTranslucency(true, 255);
      State(p) = kEarnWait;
      break;
    case kEarnWait:
      if (now >= V(p, kEarnVarStart)) {
        PlaySoundHouseAddEarningsStart();
        V(p, kEarnVarPhaseStart) = now;
        State(p) = kEarnFadeIn;
      }
      break;
    case kEarnFadeIn:
      if (num)
        num->SetTranslucency(now - V(p, kEarnVarPhaseStart) < 250,
                             static_cast<uint8_t>(LerpClamped(0, 250, 255, 0, now - V(p, kEarnVarPhaseStart))));
      // The fly time alone ends this phase. Translucency is switched off here so the number flies
      // solid even if its fade had not finished.
      if (now >= V(p, kEarnVarFlyAt)) {
        PlaySoundHouseAddEarningsFly();
        if (num) num->SetTranslucency(false, 0);
        V(p, kEarnVarPhaseStart) = now;
        // The start point is fixed now, as interpolating from the moving position would bend the
        // timing. Without a number, the spot where it would have been created is used.
        V(p, kEarnVarFromX) = num ? num->m_nX : plot->m_nX;
        V(p, kEarnVarFromY) = num ? num->m_nY : plot->m_nY + 40;
        State(p) = kEarnFly;
      }
      break;
    case kEarnFly: {
      // Flight time grows with the plot's distance down the screen: a plot at y 400 takes 600 ms.
      // The minimum of 1 avoids an empty range.
      const int t = now - V(p, kEarnVarPhaseStart), len = std::max(1, static_cast<int>(plot->m_nY) + 200);
      if (num) {
        num->SetPosition(LerpClamped(0, len, V(p, kEarnVarFromX), kEarnX, t),
                         LerpClamped(0, len, V(p, kEarnVarFromY), kEarnY, t));
        num->UpdateDigits();
      }
      if (t >= len) {
        SpawnSparkles();
        PlaySoundHouseAddEarningsLand();
        // The house value is added when the number lands, not when it starts. The state changes in
        // the same tick, so it is added once.
        AddCareerEarnings(plot->m_House.GetValue());
        V(p, kEarnVarPhaseStart) = now;
        State(p) = kEarnFadeOut;
      }
      break;
    }
    case kEarnFadeOut:
      if (num)
        num->SetTranslucency(true, static_cast<uint8_t>(LerpClamped(0, 250, 0, 255, now - V(p, kEarnVarPhaseStart))));
      // Deleting the carrier is enough: its deleting call then removes the number.
      if (now - V(p, kEarnVarPhaseStart) >= 250) Delete(p);
      break;
    default: Delete(p); break;
  }
  return 0;
}

int HousePrimeLogic(CSprite* p) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  // The icon removes itself for good when the plot stops being prime, where the flag icons below
  // hide and can return.
  if (plot->m_nPrime <= 0) {
    Delete(p);
    return 0;
  }
  PlaceFromPlot(p, *plot, -60, 55);
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetImageSet("GAME_HOUSES_ICONS_PRIME");
    p->SetAni("GAME_PRIME", false);
    State(p) = kShowing;
  }
  StepAni(p);
  return 0;
}

namespace {

// The state is the fade under way.
int RunFlagIcon(CSprite* p, const char* sSet, bool (*cond)(const CMapPlot&), int dyExtra) {
  CMapPlot* plot = GetSpritePlot(p);
  if (!plot) return 0;
  // The usual height is 55 below the plot point. On a prime plot HousePrimeLogic uses that place,
  // so the flag moves up 26 to 29.
  PlaceFromPlot(p, *plot, -60, (plot->m_nPrime > 0 ? 29 : 55) + dyExtra);
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetImageSet(sSet);
    p->SetHidden(true);
    V(p, kFlagVarOn) = 0;
    State(p) = kWaiting;
  }
  const bool on = cond(*plot);
  // Acts only when the condition changes. A change in the middle of a fade starts the opposite
  // fade from its beginning, and a sprite whose condition already holds fades in on its first
  // tick.
  if (on != (V(p, kFlagVarOn) != 0)) {
    V(p, kFlagVarOn) = on ? 1 : 0;
    StartFade(p, on);
    State(p) = on ? kFadeInStep : kFadeOutStep;
  }
  if (State(p) == kFadeInStep && StepFade(p, true, 200)) State(p) = kShowing;
  if (State(p) == kFadeOutStep && StepFade(p, false, 500)) State(p) = kWaiting;
  return 0;
}

}  // namespace

int HouseInspectedLogic(CSprite* p) {
  return RunFlagIcon(
      p, "GAME_HOUSES_ICONS_INSPECTED", [](const CMapPlot& q) { return q.m_House.m_bInspected; }, 0);
}

int HousePermitLogic(CSprite* p) {
  const CMapPlot* plot = GetSpritePlot(p);
  // The permit moves up another 26 when the inspected flag holds the place below. On a prime,
  // inspected plot that gives 29 - 26 = 3.
  const int dy = plot && plot->m_House.m_bInspected ? -26 : 0;
  return RunFlagIcon(
      p, "GAME_HOUSES_ICONS_PERMIT",
      [](const CMapPlot& q) { return q.m_House.m_bPermitBought && q.m_House.GetUpgradesDone() <= 3; }, dy);
}

int HouseDonateLogic(CSprite* p) {
  return RunFlagIcon(
      p, "GAME_HOUSES_ICONS_DONATE", [](const CMapPlot& q) { return q.m_House.m_bDonated; }, 0);
}

bool AddHouseLogics(CLogicMgr* pLogics) {
  if (!pLogics) return false;
  struct Named {
    const char* sName;
    SpriteLogicFn pfn;
  };
  // The strings must match the names given to Spawn, such as HouseJobBarLogic above. The two Title
  // names are second names for functions that are also listed under their Plot names.
  const Named names[] = {
      {"HouseJobLogic", HouseJobLogic},
      {"HouseJobBarLogic", HouseJobBarLogic},
      {"HouseStateLogic", HouseStateLogic},
      {"HouseUpgradeLogic", HouseUpgradeLogic},
      {"HouseWorkersLogic", HouseWorkersLogic},
      {"HouseConstructLogic", HouseConstructLogic},
      {"HouseDemolishLogic", HouseDemolishLogic},
      {"HouseDemolishExploLogic", HouseDemolishExploLogic},
      {"HousePriceLogic", HousePriceLogic},
      {"HouseAddValueToEarningsLogic", HouseAddValueToEarningsLogic},
      {"HousePrimeLogic", HousePrimeLogic},
      {"HouseInspectedLogic", HouseInspectedLogic},
      {"HousePermitLogic", HousePermitLogic},
      {"HouseDonateLogic", HouseDonateLogic},
      {"PlotSelectionLogic", PlotSelectionLogic},
      {"PlotHoverLogic", PlotHoverLogic},
      {"PlotCollectRentAniLogic", PlotCollectRentAniLogic},
      {"PlotSoldAniLogic", PlotSoldAniLogic},
      {"PlotCompoundAniLogic", PlotCompoundAniLogic},
      {"PlotFireworkLogic", PlotFireworkLogic},
      {"PlotHardhatDriveLogic", PlotHardhatDriveLogic},
      {"TitlePlotFireworkLogic", PlotFireworkLogic},
      {"PlotGlowLogic", PlotGlowLogic},
      {"PlotStarLogic", PlotStarLogic},
      {"TitlePlotStarLogic", PlotStarLogic},
  };
  bool ok = true;
  // The registration stands left of the &&, so it runs for the whole table even after one has
  // failed; a single failure still makes the result false.
  for (const Named& n : names) ok = pLogics->RegisterLogic(n.pfn, n.sName, 0) != nullptr && ok;
  return ok;
}

// ---- House sound cues ----

#define HOUSE_CUE(fn, name) \
  CSoundItem* fn() { return PlayNamedSound(name); }
// Each line defines one function that starts the named sound and returns its sound item, so
// callers need not know the sound names.
HOUSE_CUE(PlaySoundHouseCollectRent1, "GAME_HOUSE_COLLECTRENT1")
HOUSE_CUE(PlaySoundHouseCollectRent2, "GAME_HOUSE_COLLECTRENT2")
HOUSE_CUE(PlaySoundHouseSold, "GAME_HOUSE_SOLD")
HOUSE_CUE(PlaySoundHouseBuyOfferAppear, "GAME_HOUSE_BUYOFFERAPPEAR")
HOUSE_CUE(PlaySoundHouseDamageAppear, "GAME_HOUSE_DAMAGEAPPEAR")
HOUSE_CUE(PlaySoundHouseForSaleAppear, "GAME_HOUSE_FORSALEAPPEAR")
HOUSE_CUE(PlaySoundHouseForSaleUnlist, "GAME_HOUSE_FORSALEUNLIST")
HOUSE_CUE(PlaySoundHouseDemolishExplo, "GAME_HOUSE_DEMOLISHEXPLO")
HOUSE_CUE(PlaySoundHouseJobStart, "GAME_HOUSE_JOBSTART")
HOUSE_CUE(PlaySoundHouseDoorbell, "GAME_HOUSE_DOORBELL")
HOUSE_CUE(PlaySoundHouseReverse, "GAME_HOUSE_REVERSE")
HOUSE_CUE(PlaySoundHouseElevator, "GAME_HOUSE_ELEVATOR")
HOUSE_CUE(PlaySoundHousePlotSelected, "GAME_HOUSE_PLOTSELECTED")
HOUSE_CUE(PlaySoundHouseTaxesPaid, "GAME_HOUSE_TAXESPAID")
HOUSE_CUE(PlaySoundHouseTaxesAppear, "GAME_HOUSE_TAXESAPPEAR")
HOUSE_CUE(PlaySoundHouseTaxesCompound, "GAME_HOUSE_TAXESCOMPOUND")
HOUSE_CUE(PlaySoundHouseMailAppear, "GAME_HOUSE_MAILAPPEAR")
HOUSE_CUE(PlaySoundHouseMailZoomIn, "GAME_HOUSE_MAILZOOMIN")
HOUSE_CUE(PlaySoundHouseMailCoverAppear, "GAME_HOUSE_MAILCOVERAPPEAR")
HOUSE_CUE(PlaySoundHouseMailButtonAppear, "GAME_HOUSE_MAILBUTTONAPPEAR")
HOUSE_CUE(PlaySoundHouseMailFadeOut, "GAME_HOUSE_MAILFADEOUT")
HOUSE_CUE(PlaySoundHouseFireworkLaunch, "GAME_HOUSE_FIREWORKLAUNCH")
HOUSE_CUE(PlaySoundHouseUpgradeStarLaunch, "GAME_HOUSE_UPGRADESTARLAUNCH")
HOUSE_CUE(PlaySoundHouseDamageCompound, "GAME_HOUSE_DAMAGECOMPOUND")
HOUSE_CUE(PlaySoundHouseAddEarningsStart, "GAME_HOUSE_ADDEARNINGSSTART")
HOUSE_CUE(PlaySoundHouseAddEarningsFly, "GAME_HOUSE_ADDEARNINGSFLY")
HOUSE_CUE(PlaySoundHouseAddEarningsLand, "GAME_HOUSE_ADDEARNINGSLAND")
HOUSE_CUE(PlaySoundHouseBuyPermit, "GAME_HOUSE_BUYPERMIT")
HOUSE_CUE(PlaySoundHouseDonate, "GAME_HOUSE_DONATE")
HOUSE_CUE(PlaySoundHouseUndonate, "GAME_HOUSE_UNDONATE")
HOUSE_CUE(PlaySoundTitleDemolishExplo, "TITLE_DEMOLISHEXPLO")
#undef HOUSE_CUE

CSoundItem* PlaySoundHouseFireworkExplode() { return PlayNamedSoundRandom("GAME_HOUSE_FIREWORKEXPLODE", 3); }
