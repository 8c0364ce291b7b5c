// The game manager: brings the game up in a fixed order and takes it down
// again, turns idle time into frames, forwards input to the current state and
// handles the global commands. Also the application and main-window classes;
// the game's static objects are in GameObjects.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/imm.h"
#include "shell/gamemgr/BuildParams.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/settings/Options.h"
#include "zuv32/libs/App/App.h"
#include "zuv32/libs/App/AppWnd.h"
#include "zuv32/libs/App/GameMgrBase.h"

class CImageDecoder;
class CSoundDecoder;
class CTranslationTable;

// ---- Display set-up ----

// Engine flags of the start-up display for the options.
DWORD ComputeDisplayFlags(bool bFullScreen, bool bDisableSysMemToVid, bool bPreLoadAllImages);

// ---- The game manager ----

class CGameMgr : public CGameMgrBase {
 public:
  CGameMgr() = default;
  ~CGameMgr() override;
  CGameMgr(const CGameMgr&) = delete;
  CGameMgr& operator=(const CGameMgr&) = delete;

  bool Init(CAppWnd* pWnd, const char* sCommandLine) override;
  void Term() override;
  void Reset() override;
  bool Frame() override;
  bool OnCommand(int nNotifyCode, int nId, LPARAM lParam) override;
  bool OnPaint() override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnRButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnRButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnChar(WPARAM wParam, LPARAM lParam) override;
  bool OnImeChar(WPARAM wParam, LPARAM lParam) override;
  bool OnUniChar(WPARAM wParam, LPARAM lParam) override;
  bool OnImeComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
  bool OnImeStartComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;
  bool OnImeEndComposition(HWND hwnd, WPARAM wParam, LPARAM lParam) override;

  bool ToggleScreen();
  bool OnDisplayChange();
  void OnInitMenu();
  void UpdateWindowTitle();
  void SetVolumes(int nEffects, int nMusic);
  bool DetectChannelId();
  int ShowSystemMessageBox(const char* sTextKey, const char* sTitleKey, HWND hOwner, UINT nType);
  void LoadOptions();
  // At exit the score tables are released once written.
  void SaveOptions(bool bAtExit = true);
  // The options, score tables and profiles written to the settings file now,
  // as the exit writes them; true when written.
  bool WriteProfiles();
  // The same between the profiles' load and the exit (the profile list's
  // writer); false otherwise.
  bool WriteProfilesNowIfRunning();
  bool LoadGame();

  // Program-wide values.
  GameOptions& GetOptions() { return m_Options; }
  BuildParams& GetBuildParams() { return m_Build; }
  const char* GetVersionString() const { return m_sVersion.c_str(); }
  const std::string& GetVersionWithTimeStamp() const { return m_sVersionStamp; }
  const std::string& GetProgramFolder() const { return m_sProgramFolder; }
  const std::string& GetLanguage() const { return m_sLanguage; }
  bool IsEnglish() const { return m_bIsEnglish; }
  // Tests set the language's capitals rule without a language file.
  void SetEnglish(bool bEnglish) { m_bIsEnglish = bEnglish; }
  const std::string& GetRegion() const { return m_sRegion; }
  const std::string& GetHighScoreServer() const { return m_sHighScoreServer; }
  const std::string& GetImageGridServer() const { return m_sImageGridServer; }
  CTranslationTable* GetTranslationTable() const { return m_pTranslationTable; }
  bool IsStartupComplete() const { return m_bStartupComplete; }
  uint64_t GetProgramStartTime() const { return m_nProgramStartTime; }
  DWORD GetStartTickCount() const { return m_nStartTickCount; }
  int GetScreenWidth() const { return m_nScreenWidth; }
  int GetScreenHeight() const { return m_nScreenHeight; }
  bool IsPaletteDesktop() const { return m_bPaletteDesktop; }
  int GetMusicVolume() const { return m_nMusicVolume; }
  // The input context is detached from the main window at start when input
  // methods serve only the text dialogs; the score-name entry attaches it
  // again while it is open.
  bool IsImeDetached() const { return m_bImeDetached; }
  bool ImeOnlyInTextDialogs() const;
  void AttachImeContext();
  void DetachImeContext();
  bool IsRestoring() const { return m_bRestoring; }
  bool IsToggling() const { return m_bToggling; }
  bool IsRestorationArmed() const { return m_bRestorationArmed; }
  void SetRestorationArmed(bool b) { m_bRestorationArmed = b; }
  const char* GetCantRunWindowedKey() const { return m_sCantRunWindowedKey; }
  POINT GetCursorPosition() const { return m_ptCursor; }
  DWORD GetTickDelta() const { return m_nTickDelta; }
  // Measured again by OnDisplayChange; tests set them.
  void SetScreenMetrics(int nWidth, int nHeight, bool bPaletteDesktop);

  int RestoreSurfaces();

 private:
  bool InitArchives(HINSTANCE hInstance);
  void LoadInfoFiles();
  void LoadLanguageFile();
  bool CheckWindowMode();
  bool InitDisplay();
  void InitAudio();
  void AddDecoders();
  void LoadGlobalResources();
  void SetReplayIntervals();
  void TwoFrames();
  void PostToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam);
  void SetStateChecked(int nType);

  GameOptions m_Options;
  BuildParams m_Build;
  std::string m_sProgramFolder;
  std::string m_sLanguage = "english";
  bool m_bIsEnglish = true;
  std::string m_sRegion = "northamerica";
  std::string m_sHighScoreServer;
  std::string m_sImageGridServer;
  std::string m_sVersion = "v1.3";
  std::string m_sVersionStamp;
  CTranslationTable* m_pTranslationTable = nullptr;
  CSoundDecoder* m_pOggDecoder = nullptr;
  CImageDecoder* m_pQxmDecoder = nullptr;
  uint64_t m_nProgramStartTime = 0;
  DWORD m_nStartTickCount = 0;
  DWORD m_nLastTick = 0;
  DWORD m_nTickDelta = 0;
  DWORD m_nIdleSweepMs = 0;  // frame time since the last release of idle pictures
  POINT m_ptCursor = {0, 0};
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;
  bool m_bPaletteDesktop = false;
  int m_nMusicVolume = 100;
  bool m_bStartupComplete = false;
  bool m_bImeDetached = false;
  HIMC m_hSavedImc = nullptr;  // the main window's context while it is detached
  bool m_bRestoring = false;
  bool m_bToggling = false;
  bool m_bRestorationArmed = true;
  const char* m_sCantRunWindowedKey = "CANTRUNWINDOWED";
  // The shut-down's releasing part runs once after each Init; it saves only what was loaded.
  bool m_bTermPending = false;
  bool m_bOptionsLoaded = false;
  bool m_bUsersLoaded = false;
  bool m_bProfileWrites = false;
  bool m_bSurveyOpened = false;
  DWORD m_nLastProfileWrite = 0;  // tick of the last write of the profiles
  DWORD m_nProfileCheckMs = 0;    // frame time since the profiles were last compared
  // The settings file could not be used: the player is told once the title
  // shows, in the words of the key (whether its profiles were read).
  bool m_bTellSettingsLost = false;
  const char* m_sSettingsLostKey = "ERROR_SETTINGSLOST";
  // A write of the settings file failed: the player is told once a run, and
  // the write is tried again after a pause.
  bool m_bTellWriteFailed = false;
  bool m_bLastWriteFailed = false;
  // The options as the last write (or the start) left them: a change is
  // written as a profile's is.
  bool m_bOptionsBaseline = false;
  GameOptions m_WrittenOptions;

  // What SaveOptions would write of the options now (the music track aside:
  // it follows the screens and waits for the next write).
  GameOptions OptionsToWrite() const;
  void WriteChangedProfiles(DWORD nDelta);
  void TellSettingsLost();
  void TellWriteFailed();
};

// ---- The main window and the application ----

class CGameWnd : public CAppWnd {
 public:
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool OnKeyDown(WPARAM nVirtualKey, LPARAM lParam) override;
  bool OnMouseMove(WPARAM nKeys, int x, int y) override;
  bool OnLButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnRButtonDown(WPARAM nKeys, int x, int y) override;
  bool OnLButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnRButtonUp(WPARAM nKeys, int x, int y) override;
  bool OnClose() override;
  bool OnActivateApp(WPARAM wParam, LPARAM lParam) override;
};

class CGameApp : public CApp {
 public:
  CGameApp() = default;
  ~CGameApp() override;
  CAppWnd* CreateWnd() override;
  CGameMgrBase* CreateGameMgr() override;
  void DeleteWnd() override;
  void DeleteGameMgr() override;
};

// The accelerator table and the window menu, registered under "TESSARINE".
// SDL draws no native menu, so the accelerators carry the menu's commands.

// Called by the display layer after lost surfaces; 1 when restored.
int RestorationHandler();
