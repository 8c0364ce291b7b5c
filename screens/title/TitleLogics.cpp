/*
 * Animates the title screen's sprites as small state machines. A logic keeps its progress in its
 * sprite's own state and variables, does one step from the current time and returns. The plot and
 * house logics find their plot through the index in variable 0 and follow its state or running
 * job; the truck logic in turn starts that job's timer, and the explosion has the plot redrawn
 * partway through. One shared flag record brings wobble requests to the logo and tells how far the
 * house has come. AddTitleLogics registers the logics under the names by which sprites ask for
 * them.
 */
#include "screens/title/TitleLogics.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gameplay/effects/ScreenEffects.h"
#include "gameplay/map/HouseLogics.h"
#include "gameplay/map/PlotEffects.h"
#include "platform/core/winapi.h"
#include "screens/title/TitleTown.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "zuv32/libs/Sprites/MotionPath.h"
#include "zuv32/libs/Sprites/Sprite.h"
#include "zuv32/libs/Sprites/SpriteMgr.h"
#include "zuv32/libs/Util/QorUtil.h"

using namespace fx;

namespace {

// Logic states.
constexpr int32_t kFall = 101, kWobble = 102, kRest = 103, kRise = 104, kLand = 105, kDone = 106;
// kWaiting is the idle state of the house logics: the sprite stays hidden until its plot gives it
// something to show.
constexpr int32_t kWaiting = 110, kPopping = 111, kShowing = 112, kFadingOut = 113, kStay = 114, kFadeIn = 115;

// v[0] the plot index (set by the town); the rest the logic's own.
constexpr int V_PLOT = 0, V_T0 = 1, V_END = 2, V_KIND = 3, V_Y0 = 4;

// One record for the whole program. It outlives the sprites, so CTitleState::Init puts it back to
// its defaults.
TitleLogicFlags g_Flags;

// Looks the plot up again on each call. The result can be null, and the logics test it before they
// use it.
CTitlePlot* PlotOf(CSprite* p) { return GetTitleTown().GetPlot(V(p, V_PLOT)); }

// Posted, not sent, so the handler runs later from the message queue and not inside the sprite
// logic that is still at work. Without a main window the command is dropped.
void PostCommand(int nId) {
  if (HWND w = GetGameMainWindow()) PostMessage(w, WM_COMMAND, static_cast<WPARAM>(nId), 0);
}

// A model set named X, type 4 and "_DEMOLISH" give "X_HOUSE4_DEMOLISH". A name longer than 127
// characters is cut.
std::string ModelSet(int nType, const char* sSuffix) {
  char name[128];
  std::snprintf(name, sizeof name, "%s_HOUSE%i%s", GetTitleTown().GetModelSetName(), nType, sSuffix);
  return name;
}

// Frame of the set at a percent of its range.
void ShowPercent(CSprite* p, int nPercent, int nFrom, int nTo) {
  // Values outside nFrom..nTo are held at the first or last frame. With the range 0 to 95 that the
  // job logics pass, the last frame is up from 95 percent to the end of the job.
  if (CSpriteFrameSet* set = p->m_pImageSet)
    p->SetImageFromSet(set, LerpClamped(nFrom, nTo, set->GetFirstIndex(), set->GetLastIndex(), nPercent));
}

bool JobRuns(const CTitlePlot& plot, int nKind) { return plot.m_Job.m_nKind == nKind && plot.m_Job.m_bRunning; }

// The pop-up icons over a plot: pop, wait, rise and fade.
int RunPop(CSprite* p, const char* sSet, bool bRent) {
  // Serves both the rent and the sold icon; bRent picks the sounds. NEW runs on into kPopping, so
  // the icon has its first frame in the same call.
  const CTitlePlot* plot = PlotOf(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetPosition(plot->m_nX, plot->m_nY);
      V(p, V_T0) = Now();
      V(p, V_KIND) = 0;
      if (!bRent) PlaySoundHouseSold();
      State(p) = kPopping;
      [[fallthrough]];
    case kPopping: {
      const int t = Now() - V(p, V_T0);
      p->SetHidden(false);
      p->SetImage(sSet, PopFrame(t, 10));
      // This state runs many times, so V_KIND marks that the first rent sound has been played and
      // keeps it to one.
      if (bRent && t >= 300 && V(p, V_KIND) == 0) {
        V(p, V_KIND) = 1;
        PlaySoundHouseCollectRent1();
      }
      if (t >= kPopMs) {
        if (bRent) PlaySoundHouseCollectRent2();
        V(p, V_T0) = Now();
        State(p) = kStay;
      }
      break;
    }
    case kStay:
      if (Now() - V(p, V_T0) >= 500) {
        // The rise is worked out from this stored y, not from the moving one, which would add each
        // step to the last.
        V(p, V_Y0) = p->m_nY;
        V(p, V_T0) = Now();
        hl::StartFade(p, false);
        State(p) = kFadingOut;
      }
      break;
    case kFadingOut:
      // Rises 30 pixels in 450 ms: from y 300 it is at 285 after 225 ms. The fade takes the same
      // time, and its end deletes the sprite.
      p->SetPosition(p->m_nX, LerpClamped(0, 450, V(p, V_Y0), V(p, V_Y0) - 30, Now() - V(p, V_T0)));
      if (hl::StepFade(p, false, 450)) Delete(p);
      break;
    default: Delete(p); break;
  }
  return 0;
}

// Ends at y 650, the same limit TitleHouseLogic sets for the rising house.
constexpr RECT kTruckClip = {0, 0, 1023, 650};

}  // namespace

TitleLogicFlags& GetTitleLogicFlags() { return g_Flags; }
// The request stays up until the logo is at rest, so several made while it falls or shakes give
// one wobble.
void RequestTitleLogoWobble() { g_Flags.bLogoWobbleRequested = true; }

// The owner counts for state 3 only. The states with an icon here are the ones hasIcon accepts in
// TitleHouseStateLogic; a new one must be added in both.
const char* GetTitleStateIconSet(int nState, int nOwner) {
  switch (nState) {
    case 1: return "GAME_HOUSES_ICONS_DAMAGED";
    case 3: return nOwner == 1 ? "GAME_HOUSES_ICONS_FORSALE_BLUE" : "GAME_HOUSES_ICONS_FORSALE_RED";
    case 7: return "GAME_HOUSES_ICONS_BUYOFFER";
    case 8: return "GAME_HOUSES_ICONS_TAXES";
    case 9: return "GAME_HOUSES_ICONS_MAIL";
    default: return "GAME_HOUSES_ICONS_NOTHING";
  }
}

int TitleLogoLogic(CSprite* p) {
  if (!p) return 0;
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetImage("TITLE_LOGO", 1);
      p->SetPosition(512, -110);
      V(p, V_T0) = Now();
      State(p) = kFall;
      [[fallthrough]];
    case kFall:
      p->SetPosition(512, LerpClamped(V(p, V_T0), V(p, V_T0) + 500, -110, 117, Now()));
      if (Now() >= V(p, V_T0) + 500) {
        PlayNamedSound("TITLE_HOUSESTOP");
        V(p, V_END) = Now() + 600;
        State(p) = kWobble;
      }
      break;
    case kWobble:
      if (Now() >= V(p, V_END)) {
        p->SetPosition(512, 117);
        State(p) = kRest;
        break;
      }
      // The offsets are taken from the rest place, not from the last position, so the shaking
      // cannot drift.
      p->SetPosition(512 + RandomInt(0, 4) - 2, 117 + RandomInt(0, 6) - 3);
      p->m_Logic.m_nTimer = 15;
      break;
    case kRest:
    default:
      // An unknown state lands here too and is turned into kRest. A requested wobble lasts 1200
      // ms, twice the one after the fall.
      p->SetPosition(512, 117);
      State(p) = kRest;
      if (g_Flags.bLogoWobbleRequested) {
        g_Flags.bLogoWobbleRequested = false;
        V(p, V_END) = Now() + 1200;
        State(p) = kWobble;
      }
      break;
  }
  return 0;
}

void RestTitleLogo(CSprite* p) {
  if (!p || State(p) == kRest) return;
  // A logo still in its start delay has not run its first step and has no picture yet, so the
  // picture is set here. Clearing the timer ends that delay.
  p->SetImage("TITLE_LOGO", 1);
  p->SetPosition(512, 117);
  p->SetHidden(false);
  p->m_Logic.m_nTimer = 0;
  State(p) = kRest;
}

int TitleHouseLogic(CSprite* p) {
  if (!p) return 0;
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      p->SetPosition(532, 920);
      p->SetImage("TITLE_HOUSE", 1);
      p->m_rcClip = {0, 0, 1023, 650};
      PlayNamedSound("TITLE_HOUSESTART");
      PlayNamedSound("TITLE_HOUSERISE");
      g_Flags.bHouseRising = true;
      g_Flags.bHouseLanded = false;
      V(p, V_T0) = Now();
      // Zero makes the first sideways jolt due at once. While the house rises, V_END is the time
      // of the next jolt, and between jolts x keeps its value.
      V(p, V_END) = 0;
      State(p) = kRise;
      [[fallthrough]];
    case kRise: {
      const int y = LerpClamped(V(p, V_T0), V(p, V_T0) + 2500, 920, 363, Now());
      int x = p->m_nX;
      if (Now() >= V(p, V_END)) {
        x = 532 + RandomInt(-3, 3) - 3;
        V(p, V_END) = Now() + 15;
      }
      p->SetPosition(x, y);
      if (Now() >= V(p, V_T0) + 2500) {
        g_Flags.bHouseRising = false;
        PlayNamedSound("TITLE_HOUSESTOP");
        // Takes out the last jolt, so the house stands exactly on its place.
        p->SetPosition(532, 363);
        V(p, V_T0) = Now();
        State(p) = kLand;
      }
      break;
    }
    case kLand:
      if (Now() - V(p, V_T0) >= 750) {
        g_Flags.bHouseLanded = true;
        // Moving on to kDone makes this command go out once per rise.
        PostCommand(kCmdTitleHouseLandedCommand);
        State(p) = kDone;
      }
      break;
    default: break;
  }
  return 0;
}

// Walks left across the screen, fading at the edges; the start x is the
// delay of its first fade-in.
int TitlePersonLogic(CSprite* p) {
  if (!p) return 0;
  if (State(p) == LOGIC_STATE_NEW) {
    p->m_rcClip = {0, 0, 1023, p->m_nY + 48};
    // A person placed at x 400 starts to appear 400 ms from now; one at a negative x starts at
    // once.
    V(p, V_T0) = Now() + std::max(0, p->m_nX);
    hl::StartFade(p, true);
    p->SetHidden(true);
    State(p) = kFadeIn;
  }
  // The step comes before the fade-in test, so a person walks on while still hidden. Beyond x -100
  // it starts again at 1124, outside the right edge.
  int x = p->m_nX - 1;
  if (x < -100) x = 1124;
  p->SetPosition(x, p->m_nY);
  p->m_Logic.m_nTimer = 20;
  if (State(p) == kFadeIn) {
    if (Now() < V(p, V_T0)) return 0;
    p->SetHidden(false);
    SetTranslucency(p, LerpClamped(V(p, V_T0), V(p, V_T0) + 500, 255, 0, Now()));
    if (Now() >= V(p, V_T0) + 500) State(p) = kShowing;
    return 0;
  }
  // 255 is invisible and 0 solid. At x 25 the value is about halfway; at 0 or less the person is
  // gone.
  if (x < 50)
    SetTranslucency(p, LerpClamped(0, 50, 255, 0, x));
  else if (x > 974)
    SetTranslucency(p, LerpClamped(974, 1024, 0, 255, x));
  else
    ClearTranslucency(p);
  return 0;
}

int TitleHouseStateLogic(CSprite* p) {
  const CTitlePlot* plot = PlotOf(p);
  if (!plot) return 0;
  auto hasIcon = [](int s) { return s == 1 || s == 3 || (s >= 7 && s <= 9); };
  switch (State(p)) {
    case LOGIC_STATE_NEW:
    case kWaiting:
      State(p) = kWaiting;
      p->SetHidden(true);
      if (hasIcon(plot->m_nState)) {
        // The icon's state is kept here and compared again only in kShowing, so a change during
        // the pop waits until the pop is over.
        V(p, V_KIND) = plot->m_nState;
        p->SetImage(GetTitleStateIconSet(V(p, V_KIND), plot->m_House.m_nOwner), 1);
        p->SetHidden(false);
        // The fade-out of the icon before may have left the sprite translucent.
        ClearTranslucency(p);
        V(p, V_T0) = Now();
        State(p) = kPopping;
      }
      break;
    case kPopping: {
      const int t = Now() - V(p, V_T0);
      p->SetImage(GetTitleStateIconSet(V(p, V_KIND), plot->m_House.m_nOwner), PopFrame(t, 12));
      if (t >= kPopMs) State(p) = kShowing;
      break;
    }
    case kShowing:
      // The reminder animations run only while a level runs: on the title
      // the icon rests on its frame.
      p->SetHidden(false);
      if (plot->m_nState != V(p, V_KIND)) {
        hl::StartFade(p, false);
        State(p) = kFadingOut;
      }
      break;
    case kFadingOut:
      // Back in kWaiting the new state is read: a plot going from 1 to 7 fades the first icon out
      // before the next pops up.
      if (hl::StepFade(p, false, 250)) State(p) = kWaiting;
      break;
    default: State(p) = kWaiting; break;
  }
  return 0;
}

int TitleHouseConstructLogic(CSprite* p) {
  const CTitlePlot* plot = PlotOf(p);
  if (!plot) return 0;
  if (!JobRuns(*plot, JOB_CONSTRUCT)) {
    p->SetHidden(true);
    // Leaving kShowing makes the next job load its own frame set. The type comes from the job,
    // while the demolish logic takes it from the house on the plot.
    State(p) = kWaiting;
    return 0;
  }
  if (State(p) != kShowing) {
    p->SetImageSet(ModelSet(plot->m_Job.m_nParameter, "_CONSTRUCT"));
    State(p) = kShowing;
  }
  p->SetHidden(false);
  ShowPercent(p, plot->m_Job.GetPercentDone(), 0, 95);
  return 0;
}

// v[V_END] the explosion's serial.
int TitleHouseDemolishLogic(CSprite* p) {
  const CTitlePlot* plot = PlotOf(p);
  if (!plot) return 0;
  if (!JobRuns(*plot, JOB_DEMOLISH)) {
    p->SetHidden(true);
    State(p) = kWaiting;
    return 0;
  }
  if (State(p) != kShowing) {
    p->SetImageSet(ModelSet(plot->m_House.m_nType, "_DEMOLISH"));
    // The explosion deletes itself, so its serial is kept and looked up on each call instead of
    // holding a pointer.
    const int32_t s = GetTitleTownHost().MakeSprite(kTitleExploSpriteId, plot->m_nX, plot->m_nY, 38,
                                                    "TitleHouseDemolishExploLogic", plot->m_nIndex, 0);
    V(p, V_END) = s;
    State(p) = kShowing;
  }
  CSpriteMgr* mgr = SpriteMgr();
  const CSprite* explo = V(p, V_END) && mgr ? mgr->FindSpriteBySerial(V(p, V_END)) : nullptr;
  // Hidden until the explosion has had the plot redrawn, 300 ms in. If the explosion is gone or
  // could not be found, the demolition shows at once.
  if (explo && !explo->HasObjectFlags(OBJ_FLAG_DELETE) && explo->m_Logic.m_anVars[V_KIND] == 0) {
    p->SetHidden(true);
    return 0;
  }
  p->SetHidden(false);
  ShowPercent(p, plot->m_Job.GetPercentDone(), 0, 95);
  return 0;
}

// v[V_KIND] set once the plot has been drawn again without its house.
int TitleHouseDemolishExploLogic(CSprite* p) {
  const CTitlePlot* plot = PlotOf(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    p->SetPosition(p->m_nX, p->m_nY - 32);
    p->SetImageSet("GAME_HOUSES_EXPLO");
    V(p, V_T0) = Now();
    V(p, V_KIND) = 0;
    PlaySoundTitleDemolishExplo();
    State(p) = kShowing;
  }
  const int t = Now() - V(p, V_T0);
  ShowPercent(p, t, 0, 1000);
  if (t >= 300 && V(p, V_KIND) == 0) {
    // TitleHouseDemolishLogic reads this variable to know when it may show its own frames.
    V(p, V_KIND) = 1;
    GetTitleTownHost().RedrawPlot(*plot);
  }
  if (t >= 1000) Delete(p);
  return 0;
}

// The title town shows no prices.
int TitleHousePriceLogic(CSprite* p) {
  if (p) p->SetHidden(true);
  return 0;
}

int TitlePlotCollectRentAniLogic(CSprite* p) { return RunPop(p, "GAME_HOUSES_ICONS_COLLECTRENT", true); }
int TitlePlotSoldAniLogic(CSprite* p) { return RunPop(p, "GAME_HOUSES_ICONS_SOLD", false); }

// The first truck (the plot's leader, sprite var V_KIND) starts the job on arrival.
int TitlePlotHardhatDriveLogic(CSprite* p) {
  if (State(p) == LOGIC_STATE_DELETING) {
    FreeTruckPath(p);
    return 0;
  }
  CTitlePlot* plot = PlotOf(p);
  if (!plot) {
    Delete(p);
    return 0;
  }
  if (State(p) == LOGIC_STATE_NEW) {
    // With this flag the logic is called once more in LOGIC_STATE_DELETING, where the path kept in
    // m_aUser[1] is freed.
    p->AddObjectFlags(OBJ_FLAG_CALL_ON_DELETE);
    p->m_rcClip = kTruckClip;
    p->SetImage("GAME_HOUSES_ICONS_DRIVE", 1);
    p->m_Logic.m_aUser[1] = reinterpret_cast<uintptr_t>(
        BuildTruckPathFromPoints(plot->m_aPath, std::min<int>(plot->m_nPathPoints, kTitlePathPoints)));
    V(p, V_T0) = Now() + 100;
    State(p) = kShowing;
  }
  CKeyframePath* path = TruckPath(p);
  if (!path) {
    // Without a path no truck will arrive, so the job is started here; otherwise it would wait for
    // good.
    plot->StartJobTimer();
    Delete(p);
    return 0;
  }
  DriveTruck(p, *path, kTruckClip, V_T0);
  if (path->IsFinished()) {
    PlayNamedSound("TITLE_JOBWORKERARRIVE");
    plot->StartJobTimer();
    Delete(p);
  }
  return 0;
}

int TitlePlotGlowLogic(CSprite* p) {
  const CTitlePlot* plot = PlotOf(p);
  switch (State(p)) {
    case LOGIC_STATE_NEW:
      // The plot is needed only to choose the picture. Later steps run on without it: 500 ms in,
      // 1500 ms held, 500 ms out.
      if (!plot) {
        Delete(p);
        return 0;
      }
      p->SetImageSet(ModelSet(plot->m_House.m_nType, "_UPGRADE"));
      hl::StartFade(p, true);
      State(p) = kFadeIn;
      [[fallthrough]];
    case kFadeIn:
      if (hl::StepFade(p, true, 500)) {
        V(p, V_T0) = Now();
        State(p) = kStay;
      }
      break;
    case kStay:
      if (Now() - V(p, V_T0) >= 1500) {
        hl::StartFade(p, false);
        State(p) = kFadingOut;
      }
      break;
    case kFadingOut:
      if (hl::StepFade(p, false, 500)) Delete(p);
      break;
    default: Delete(p); break;
  }
  return 0;
}

bool AddTitleLogics(CLogicMgr& logics) {
  static constexpr struct {
    const char* sName;
    SpriteLogicFn pfn;
  } kNames[] = {
      {"TitleLogoLogic", TitleLogoLogic},
      {"TitleHouseLogic", TitleHouseLogic},
      {"TitlePersonLogic", TitlePersonLogic},
      {"TitleHouseStateLogic", TitleHouseStateLogic},
      {"TitleHouseConstructLogic", TitleHouseConstructLogic},
      {"TitleHouseDemolishLogic", TitleHouseDemolishLogic},
      {"TitleHouseDemolishExploLogic", TitleHouseDemolishExploLogic},
      {"TitleHousePriceLogic", TitleHousePriceLogic},
      {"TitlePlotCollectRentAniLogic", TitlePlotCollectRentAniLogic},
      {"TitlePlotSoldAniLogic", TitlePlotSoldAniLogic},
      {"TitlePlotHardhatDriveLogic", TitlePlotHardhatDriveLogic},
      {"TitlePlotGlowLogic", TitlePlotGlowLogic},
  };
  bool ok = true;
  // RegisterLogic stands before "&& ok", so one failure does not keep the later logics from being
  // registered, yet the result is still false.
  for (const auto& n : kNames) ok = logics.RegisterLogic(n.pfn, n.sName, 0) != nullptr && ok;
  return ok;
}
