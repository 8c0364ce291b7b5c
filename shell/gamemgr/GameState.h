// The base of every screen: a framework state that loads the images, sounds
// and animations of its archive folder under "NAME_" while it lives, and ends
// each frame by drawing the sprites and flipping the display.
#pragma once

#include "zuv32/libs/App/State.h"

class CQorGuiMgr;
class CRezDir;

// The integer passed to SetState, PushState and kCmdChangeState.
enum StateType : int {
  STATE_LOGO = 1,
  STATE_LOGO2 = 2,
  STATE_TITLE = 3,
  STATE_PLAY = 4,
  STATE_MESSAGEBOX = 5,
  STATE_MENU = 6,
  STATE_OPTIONS = 7,
  STATE_SCORENAME = 8,
  STATE_SCORES = 9,
  STATE_EMAILCAPTURE = 10,
  STATE_NETCHECK = 12,
  STATE_NONET = 13,
  STATE_SELECT = 16,
  STATE_LOADING = 18,
  STATE_NOCOMM = 19,
  STATE_GAMEPLAY = 21,
  STATE_DOWNLOAD = 23,
  STATE_QUIT = 25,
  STATE_MODE = 27,
  STATE_POPUPTIP = 28,
  STATE_USERNAME = 29,
  STATE_USERLIST = 30,
  STATE_JOIN = 34,
  STATE_TELLFRIEND = 43,
  STATE_WORKINGTELLAFRIEND = 44,
  STATE_GLOBE = 46,
  STATE_ENDLESS = 47,
  STATE_MAIL = 48,
};

// The state's archive folder and resource prefix; "Unknown" for any other number.
const char* GetStateTypeName(int nType);

// Third SetState/PushState parameter of a game state.
constexpr int GAMESTATE_NO_LOAD = 0x1;    // the folder's resources are not loaded at Init
constexpr int GAMESTATE_NO_REMOVE = 0x2;  // its resources stay loaded after Term

// Item types a screen picture may have, in lookup order.
constexpr int kScreenPictureTypeCount = 5;
extern const char* const kScreenPictureTypes[kScreenPictureTypeCount];

class CGameState : public CState {
 public:
  CGameState() = default;
  ~CGameState() override = default;

  bool Init(int nType, int a, int b, int c) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;

  virtual bool OnScreenChange();
  virtual bool OnRestore();
  // Draws the screen again; the base draws nothing.
  virtual bool Redraw(bool bAsBackground);
  // The controls that take this screen's clicks (what a script's query
  // lists); null for a screen without any.
  virtual const CQorGuiMgr* GetControlList() const { return nullptr; }

  int AddImageSets();
  int AddSounds();
  int AddAnis();

  const char* GetStateName() const { return GetStateTypeName(m_nType); }
  // "SCREENS\" + name of the state's folder into page 1 (back) or 2 (work).
  bool LoadScreen(const char* sName, int nPage, bool bFlip);
  const char* GetScreenName() const { return m_sScreenName; }
  // The end of every state frame: sprites updated and drawn, the display
  // flipped, the background copied back into the back page.
  void DrawFrame();
  void DrawFps(const char* sSuffix);

  CRezDir* GetRezDir() const { return m_pRezDir; }

  // True while some state's OnScreenChange runs (one guard for all states).
  static bool IsScreenChangeRunning();

 protected:
  CRezDir* m_pRezDir = nullptr;
  char m_sScreenName[128] = {};
};

// Draws the sprites into the back page, flips and copies the work page back
// (a state frame's end without the sprite update). False while the engine
// is not valid or busy.
bool DrawSpritesAndFlip(bool bUpdate);
