// The generic sprite logics: small reusable behaviours (animate, fade, blink,
// fly, pop-up hints) that many screens create by name. Each takes the sprite
// and returns 1.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "shell/logics/PlaySubState.h"

class CSprite;

// Input flags of the running game's frame, as the logics read them.
constexpr DWORD LOGIC_INPUT_LBUTTON = 0x1;        // left button went down
constexpr DWORD LOGIC_INPUT_RBUTTON = 0x2;        // right button went down
constexpr DWORD LOGIC_INPUT_KEY = 0x4;            // a key went down
constexpr DWORD LOGIC_INPUT_CONTROL_CLICK = 0x8;  // a GUI control took the last left click

// Fade state codes shared with other components.
constexpr int32_t LOGIC_FADE_IN_BEGIN = 12041;
constexpr int32_t LOGIC_FADE_IN = 12042;
constexpr int32_t LOGIC_FADE_OUT_BEGIN = 12049;
constexpr int32_t LOGIC_FADE_OUT = 12050;

// Sprite ids shared by short-lived decorations such as trails.
// Variables the generic logics read; their creators set them.
constexpr int LOGIC_VAR_FLAGS = 0;  // GenericQorFuncBaseTXYLogic: bit 0, the logic owns its function
// DirectFlyingObjectLogic: from (x1, y1) to (x2, y2).
constexpr int LOGIC_VAR_X1 = 1, LOGIC_VAR_X2 = 2, LOGIC_VAR_Y1 = 3, LOGIC_VAR_Y2 = 4;
// The command posted when a flight or path ends (0: none) and its argument.
constexpr int LOGIC_VAR_COMMAND = 15, LOGIC_VAR_COMMAND_ARG = 16;
// FlyingObjectLogic: 1 steps the frames forward or back over the flight; 1 leaves an alpha trail.
constexpr int LOGIC_VAR_FRAMES_FORWARD = 17, LOGIC_VAR_FRAMES_BACK = 18, LOGIC_VAR_TRAIL = 19;
// DirectFlyingObjectLogic: 1 steps the frames; 1 fades in over the flight.
constexpr int LOGIC_VAR_FRAMES = 27, LOGIC_VAR_FADE_IN = 28;
// The window of a flight, path or fade (game clock).
constexpr int LOGIC_VAR_START = 66, LOGIC_VAR_END = 67;

constexpr int32_t kDecorationSpriteId = 1701;
// A flying object below this screen line is gone.
constexpr int kFlyingObjectFloorY = 818;

// What the logics read from the running game: the game clock, the play
// state's sub-state and input flags, the cursor and the talking persons;
// and where their commands go. The play screen installs its own at start;
// the default answers for a game without one: the game clock, the cursor
// the game manager read, sub-state 0, no input, nobody talking, and the
// main window for commands.
class CLogicHost {
 public:
  virtual ~CLogicHost() = default;
  // Milliseconds of the game clock.
  virtual DWORD GetGameTime() const;
  // The play state's current sub-state (2 = the level runs); 0 without one.
  virtual int GetPlaySubState() const { return 0; }
  // LOGIC_INPUT_* bits of this frame.
  virtual DWORD GetInputFlags() const { return 0; }
  // Cursor position in client co-ordinates.
  virtual POINT GetCursorPos() const;
  // nPerson 0: the first talking person, 1: the second.
  virtual bool IsTalkingPersonActive(int /*nPerson*/) const { return false; }
  // Posts WM_COMMAND (id, arg) to the main window.
  virtual void PostCommand(int32_t nId, int32_t nArg);
};

// The cursor the game manager read for this frame (client co-ordinates).
void SetLogicCursorPos(POINT pt);
// Null restores the default host.
void SetLogicHost(CLogicHost* pHost);
CLogicHost& GetLogicHost();

// A position as a function of time, for GenericQorFuncBaseTXYLogic.
class CQorFuncBaseTXY {
 public:
  virtual ~CQorFuncBaseTXY() = default;
  virtual void GetXY(int32_t nTime, int& x, int& y) = 0;
};

int DoNothing(CSprite* pSprite);
int DoNothingRemove(CSprite* pSprite);
int AniCycle(CSprite* pSprite);
int AniCycleRemove(CSprite* pSprite);
int AlphaCycle(CSprite* pSprite);
// The unsaved word holds a CMotionPath* that the logic owns.
int FlyingObjectLogic(CSprite* pSprite);
int DirectFlyingObjectLogic(CSprite* pSprite);
int PopupHintLogic(CSprite* pSprite);
int PopupStaticHintLogic(CSprite* pSprite);
int PopupCursorHintLogic(CSprite* pSprite);
int PopupPartyHintLogic(CSprite* pSprite);
int AniAlphaForwardLogic(CSprite* pSprite);
int AniAlphaForwardCustomLogic(CSprite* pSprite);
int FadeInOutSignLogic(CSprite* pSprite);
int AttentionFlashLogic(CSprite* pSprite);
int AttentionContinueFlashLogic(CSprite* pSprite);
int FlashLogic(CSprite* pSprite);
int TileFadeInLogic(CSprite* pSprite);
// The unsaved word holds a CQorFuncBaseTXY*, owned when LOGIC_VAR_FLAGS bit 0 is set.
int GenericQorFuncBaseTXYLogic(CSprite* pSprite);
int AlphaTrailLogic(CSprite* pSprite);
// The unsaved word holds the CQorGuiControl* the sprite draws.
int MenuButtonLogic(CSprite* pSprite);
