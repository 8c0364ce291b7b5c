// The game's static objects and the program-wide switches kept beside them,
// for code that needs them but not the game manager's class.
#pragma once

#include "platform/core/wintypes.h"

class CAniMgr;
class CGameApp;
class CGameMgr;
class CGameStateMgr;
class CGameWnd;
class CImageMgr;
class CQorInfo;
class CRezFileSource;
class CRezMgr;
class CSoundMgr;
class CState;
class CZuvEngine;
struct GameOptions;

// ---- The static objects ----

CGameApp& GetGameApp();
CGameWnd& GetGameWnd();
CGameMgr& GetGameMgr();
CZuvEngine& GetZuvEngine();
CRezMgr& GetRezMgr();
CRezFileSource& GetRezFileSource();
CQorInfo& GetMainInfo();
CGameStateMgr& GetGameStateMgr();
// The engine's parts (null before the engine is made).
CImageMgr* GetGameImageMgr();
CSoundMgr* GetGameSoundMgr();
CAniMgr* GetGameAniMgr();
HWND GetGameMainWindow();

// ---- What the game manager read at start ----

// The language file is the English one.
bool IsGameEnglish();
// The options of the settings file (GameOptions in shell/settings/Options.h).
GameOptions& GetGameOptions();

// The play state, while one is registered (its Term runs at shut-down).
void SetGamePlayState(CState* pState);
CState* GetGamePlayState();

// ---- Debug switches and the career's globe flag ----

bool GetDebugSwitch();
void SetDebugSwitch(bool bOn);
bool GetDebugPause();
void SetDebugPause(bool bOn);
// After a failed continue the career goes to the globe (saved with the game).
bool GetGoToGlobeFlag();
void SetGoToGlobeFlag(bool b);
