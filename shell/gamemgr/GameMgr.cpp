/*
 * Holds the game's static managers and runs them from start to shut-down. CGameApp hands out the
 * static window and manager; CGameWnd passes input and system messages to CGameMgr, which offers
 * input and commands to the current state first and deals itself with the commands the state
 * leaves. Init() builds the layers in dependency order: settings, archives, texts, options,
 * profiles, display, sound, then the first state. Frame() advances time, runs the state and writes
 * changed settings. Term() saves while the engine still exists and then takes the layers down,
 * with the log last.
 */
#include "shell/gamemgr/GameMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/backend.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/core/timeapi.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gamemgr/GameParts.h"
#include "shell/gamemgr/GameState.h"
#include "shell/gamemgr/NamedHosts.h"
#include "shell/gamemgr/ShellDialogs.h"
#include "shell/gamemgr/StateFactory.h"
#include "shell/gameutil/AppGlobals.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/gameutil/GameUtilText.h"
#include "shell/log/LogSystem.h"
#include "shell/logics/GenericLogics.h"
#include "shell/logics/Logics.h"
#include "shell/saves/SaveGame.h"
#include "shell/text/LocalText.h"
#include "shell/users/DataFiles.h"
#include "shell/users/UserList.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DSndMgr/DSndMgr.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/Parts/EngineParts.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorFontFace.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Sprites/SpriteNum.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorStrings.h"
#include "zuv32/libs/Util/QorTranslationTable.h"
#include "zuv32/libs/Util/QorUtil.h"
#include "zuv32/libs/Zuv/Display.h"
#include "zuv32/libs/Zuv/Engine.h"

namespace {
// How often the profiles are compared with the file, and how long a change
// waits after the last write: a level result at once, the running counters
// (earnings, tips) at most twice a minute.
constexpr DWORD kProfileCheckMs = 100;
constexpr DWORD kProfileMajorWaitMs = 250;
constexpr DWORD kProfileMinorWaitMs = 30000;
// After a failed write the next try waits this long.
constexpr DWORD kProfileRetryWaitMs = 2000;
}  // namespace

// ---- The static objects -------------------------------------------------------
// Constructed in this order and destroyed in the reverse one: the application
// first, so that its shut-down still finds the managers.
namespace {
CRezMgr g_RezMgr;
CRezFileSource g_RezFileSource(&g_RezMgr);
CQorInfo g_MainInfo;
CZuvEngine g_Engine;
CGameStateMgr g_StateMgr;
CGameMgr g_GameMgr;
CGameWnd g_GameWnd;
CGameApp g_GameApp;

// Set from outside through SetGamePlayState(). CGameMgr::Term() calls its Term() but does not
// delete it.
CState* g_pPlayState = nullptr;
bool g_bDebugSwitch = false;
// Has an effect only together with the debug switch: Frame() tests both, so turning the switch off
// lets a paused game run on.
bool g_bDebugPause = false;
// Raised when a saved game of mode 0 can't be loaded and the player is sent to the globe instead.
bool g_bGoToGlobe = false;

// Game-portal clients that may hold a channel id. None exists on this system:
// the lookups find nothing and answer "not found".
struct PortalClient {
  // Compared with the build's version suffix without regard to case; the registry key is looked up
  // under HKEY_LOCAL_MACHINE.
  const char* sCode;
  const char* sRegistryKey;
};
constexpr PortalClient kPortalClients[2] = {
    {"pca", "Software\\PortalClientA"},
    {"pcb", "Software\\PortalClientB"},
};
constexpr const char* kPortalConfigSection = "chn";
constexpr const char* kDefaultHighScoreServer = "scores.tessarine.invalid";
constexpr const char* kDefaultImageGridServer = "images.tessarine.invalid";

// Copies the text, turning null into an empty string and cutting by bytes, not characters, at n.
// Because it copies first, the result may safely be assigned to the string that s points into, as
// ReadBuildParams() does.
std::string Cut(const char* s, size_t n = kMaxBuildText) {
  std::string v = s ? s : "";
  if (v.size() > n) v.resize(n);
  return v;
}

// Null when there is no current state or when it is not a CGameState, so callers test the result.
CGameState* CurrentGameState() { return dynamic_cast<CGameState*>(g_StateMgr.GetCurrentState()); }
CGameState* CoveredGameState() { return dynamic_cast<CGameState*>(g_StateMgr.GetCoveredState()); }

void SetArrowCursor() { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }
void SetWaitCursor() { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }

}  // namespace

CGameApp& GetGameApp() { return g_GameApp; }
CGameWnd& GetGameWnd() { return g_GameWnd; }
CGameMgr& GetGameMgr() { return g_GameMgr; }
bool IsGameEnglish() { return g_GameMgr.IsEnglish(); }
GameOptions& GetGameOptions() { return g_GameMgr.GetOptions(); }
CZuvEngine& GetZuvEngine() { return g_Engine; }
CRezMgr& GetRezMgr() { return g_RezMgr; }
CRezFileSource& GetRezFileSource() { return g_RezFileSource; }
CQorInfo& GetMainInfo() { return g_MainInfo; }
CGameStateMgr& GetGameStateMgr() { return g_StateMgr; }
// The cast gives null when the engine has no such part or it is of another type. The same holds
// for the sound and animation managers below, so callers must be ready for null before
// InitDisplay() and after Term().
CImageMgr* GetGameImageMgr() { return dynamic_cast<CImageMgr*>(g_Engine.GetPart(ENGINE_PART_IMAGES)); }
CSoundMgr* GetGameSoundMgr() { return dynamic_cast<CSoundMgr*>(g_Engine.GetPart(ENGINE_PART_SOUNDMGR)); }
CAniMgr* GetGameAniMgr() { return dynamic_cast<CAniMgr*>(g_Engine.GetPart(ENGINE_PART_ANIMS)); }
// Prefers the handle that Init() stored in g_AppGlobals and falls back to the manager's own
// window. The result can still be null, which PostToMainWindow() and others check.
HWND GetGameMainWindow() {
  if (g_AppGlobals.mainWindow) return g_AppGlobals.mainWindow;
  CAppWnd* w = g_GameMgr.GetWnd();
  return w ? w->GetHwnd() : nullptr;
}

void SetGamePlayState(CState* pState) { g_pPlayState = pState; }
CState* GetGamePlayState() { return g_pPlayState; }

bool GetDebugSwitch() { return g_bDebugSwitch; }
void SetDebugSwitch(bool bOn) { g_bDebugSwitch = bOn; }
bool GetDebugPause() { return g_bDebugPause; }
void SetDebugPause(bool bOn) { g_bDebugPause = bOn; }
bool GetGoToGlobeFlag() { return g_bGoToGlobe; }
void SetGoToGlobeFlag(bool b) { g_bGoToGlobe = b; }

// ---- Build parameters -----------------------------------------------------------

void ReadBuildParams(const CQorInfo& info, bool bIsEnglish, BuildParams& p) {
  // These helpers pass the present value as the default, so a missing key leaves the parameter as
  // it was. That is what lets a later section override an earlier one key by key: if BUILD gives
  // TITLE_LOGO2_X as 10 and PARTNER has no such key, it stays 10.
  auto text = [&](const char* sType, const char* sKey, std::string& v) {
    v = Cut(info.GetString(sType, sKey, v.c_str()));
  };
  auto flag = [&](const char* sType, const char* sKey, bool& v) { v = info.GetBool(sType, sKey, v); };
  auto num = [&](const char* sType, const char* sKey, int& v) { v = info.GetInt(sType, sKey, v); };

  const char* B = "BUILD";
  text(B, "MORE_GAMES_URL", p.sMoreGamesUrl);
  flag(B, "MORE_GAMES_BUTTON", p.bMoreGamesButton);
  flag(B, "QUORVANE_BUTTON", p.bQuorvaneButton);
  flag(B, "DO_EMAIL_CAPTURE", p.bDoEmailCapture);
  flag(B, "REDUNDANT_EMAIL_POST", p.bRedundantEmailPost);
  text(B, "EMAIL_SERVER", p.sEmailServer);
  text(B, "EMAIL_FILE", p.sEmailFile);
  text(B, "EMAIL_POST_STRING", p.sEmailPostString);
  flag(B, "SKIP_LOGO_1", p.bSkipLogo1);
  flag(B, "DO_LOGO_2", p.bDoLogo2);
  flag(B, "DO_QUORVANE_LOGO_URL", p.bDoQuorvaneLogoUrl);
  num(B, "MORE_GAMES_BUTTON_X", p.nMoreGamesButtonX);
  num(B, "MORE_GAMES_BUTTON_Y", p.nMoreGamesButtonY);
  text(B, "REGISTRY_FOLDER", p.sRegistryFolder);
  text(B, "VERSION_SUFFIX", p.sVersionSuffix);
  text(B, "CHANNEL_ID", p.sChannelId);
  flag(B, "DISABLE_TITLE_SCREEN_VERSION_DISPLAY", p.bDisableTitleScreenVersionDisplay);
  flag(B, "FORCE_DISABLE_INTERNET_HIGH_SCORES", p.bForceDisableInternetHighScores);
  flag(B, "REMOVE_INTERNET_HIGH_SCORE_TABS", p.bRemoveInternetHighScoreTabs);
  flag(B, "TELL_FRIEND_BUTTON", p.bTellFriendButton);
  text(B, "EXTERNAL_LOADING_SCREEN", p.sExternalLoadingScreen);
  text(B, "EXTERNAL_TITLE_SCREEN", p.sExternalTitleScreen);
  text(B, "EXTERNAL_LOGO2_SCREEN", p.sExternalLogo2Screen);
  text(B, "EXTERNAL_TITLE_LOGO2", p.sExternalTitleLogo2);
  flag(B, "DO_SURVEY_LINK", p.bDoSurveyLink);
  text(B, "SURVEY_LINK", p.sSurveyLink);
  flag(B, "DO_TITLE_LOGO2", p.bDoTitleLogo2);
  num(B, "TITLE_LOGO2_X", p.nTitleLogo2X);
  num(B, "TITLE_LOGO2_Y", p.nTitleLogo2Y);

  // Read after BUILD, so a key present here wins over the same key there.
  const char* P = "PARTNER";
  text(P, "PARTNER_VERSION_SUFFIX", p.sPartnerVersionSuffix);
  text(P, "EXTERNAL_LOADING_SCREEN", p.sExternalLoadingScreen);
  text(P, "EXTERNAL_TITLE_SCREEN", p.sExternalTitleScreen);
  text(P, "EXTERNAL_LOGO2_SCREEN", p.sExternalLogo2Screen);
  text(P, "EXTERNAL_TITLE_LOGO2", p.sExternalTitleLogo2);
  flag(P, "SKIP_LOGO_1", p.bSkipLogo1);
  // Tests the merged flag, not just the partner's own key. Skipping the first logo also drops the
  // second, and the partner's DO_LOGO_2 is then not even read.
  if (p.bSkipLogo1)
    p.bDoLogo2 = false;
  else
    flag(P, "DO_LOGO_2", p.bDoLogo2);
  flag(P, "DISABLE_TITLE_SCREEN_VERSION_DISPLAY", p.bDisableTitleScreenVersionDisplay);
  flag(P, "DO_TITLE_LOGO2", p.bDoTitleLogo2);
  num(P, "TITLE_LOGO2_X", p.nTitleLogo2X);
  num(P, "TITLE_LOGO2_Y", p.nTitleLogo2Y);

  text("LOCALIZE", "LOCALIZE_VERSION_SUFFIX", p.sLocalizeVersionSuffix);

  // Unlike the keys above, the default here comes from the language: off for English, on for the
  // others. The caller must therefore have loaded the language first.
  p.bEnableImeOnlyInTextDialogs = info.GetBool(B, "ENABLE_IME_ONLY_IN_TEXT_DIALOGS", !bIsEnglish);
  num(B, "ENABLE_IME_MIN_VERSION", p.nEnableImeMinVersion);
}

// Joins the nonempty suffixes with dots in the order partner, build, language. With partner "p",
// no build suffix and language "de" the result is "v1.3.p.de". The result is cut to the same limit
// as the build texts.
std::string MakeVersionString(const BuildParams& p) {
  std::string v = "v1.3";
  for (const std::string* s : {&p.sPartnerVersionSuffix, &p.sVersionSuffix, &p.sLocalizeVersionSuffix})
    if (!s->empty()) v += "." + *s;
  return Cut(v.c_str());
}

std::string GetBuildTimeText() {
  // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss".
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* date = __DATE__;
  // The offset of the name in the list divided by three, plus one: "Mar" stands at 6, which gives
  // month 3.
  int month = int((std::strstr(kMonths, std::string(date, 3).c_str()) - kMonths) / 3) + 1;
  // The day is padded with a space when it has one digit, and atoi skips it.
  int day = std::atoi(date + 4), year = std::atoi(date + 7);
  // Day of the week (Sakamoto's method).
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the year before, which puts the leap day last and
  // lets one table of month offsets serve both kinds of year. The remainder is 0 for Sunday,
  // matching kDays.
  int y = year - (month < 3);
  int wd = (y + y / 4 - y / 100 + y / 400 + t[month - 1] + day) % 7;
  char out[64];
  std::snprintf(out, sizeof out, "%s %.3s %2d %s %d", kDays[wd], date, day, __TIME__, year);
  return out;
}

// True only when a suffix is stored, it differs from the build's, and neither of them is "qor" or
// "int". So "pca" against "pcb" is another edition, while "pca" against "qor" is not. Case is
// ignored. Init() drops the loaded profiles on true.
bool ProfilesBelongToOtherEdition(const std::string& sStored, const std::string& sBuild) {
  if (sStored.empty() || QorEqualNoCase(sStored, sBuild)) return false;
  if (QorEqualNoCase(sStored, "qor") || QorEqualNoCase(sBuild, "qor")) return false;
  if (QorEqualNoCase(sStored, "int") || QorEqualNoCase(sBuild, "int")) return false;
  return true;
}

// Full screen gives 0x1480 and windowed 0x1680, so the two modes differ by 0x200. Disabling the
// system-to-video copies removes 0x400, making 0x1280 in a window, and preloading pictures adds
// 0x800.
DWORD ComputeDisplayFlags(bool bFullScreen, bool bDisableSysMemToVid, bool bPreLoadAllImages) {
  DWORD flags = bFullScreen ? 0x400 : 0x600;
  if (bDisableSysMemToVid) flags &= ~DWORD(0x400);
  if (bPreLoadAllImages) flags |= 0x800;
  return flags | 0x1080;
}

// ---- CGameMgr: start-up -----------------------------------------------------------

CGameMgr::~CGameMgr() { Term(); }

void CGameMgr::Reset() {
  // The screen is measured again by Init.
  m_Options.bFullScreen = true;
  m_nScreenWidth = m_nScreenHeight = 0;
  m_bPaletteDesktop = false;
  CGameMgrBase::Reset();
}

// The height and the palette flag decide whether the game may run in a window: CheckWindowMode(),
// ToggleScreen() and OnDisplayChange() refuse it below 1024 lines or on a palette desktop.
void CGameMgr::SetScreenMetrics(int nWidth, int nHeight, bool bPaletteDesktop) {
  m_nScreenWidth = nWidth;
  m_nScreenHeight = nHeight;
  m_bPaletteDesktop = bPaletteDesktop;
}

// The main archive is required, and its absence ends Init(). The overlays are optional: a missing
// one is only logged. The label is for the log, while the second name is the one opened, and the
// two differ for LOCALIZE.
bool CGameMgr::InitArchives(HINSTANCE hInstance) {
  LogPrintf("Initializing RezMgr by opening the main rez file...\n");
  if (!g_RezMgr.Open(hInstance, "MAIN", "REZFILE")) {
    DebugPrintf("ERROR - Can't open MAIN rez file: %s\n", "MAIN");
    return false;
  }
  LogPrintf("Added MAIN rez file\n");
  struct Overlay {
    const char* label;
    const char* resource;
  };
  for (Overlay o : {Overlay{"PARTNER", "PARTNER"}, Overlay{"LOCALIZE", "TessarineL"}, Overlay{"EXTRA", "EXTRA"}}) {
    LogPrintf("Attempting to add optional %s rez file...\n", o.label);
    if (g_RezMgr.OpenOverlay(hInstance, o.resource, true, "REZFILE"))
      LogPrintf("Added %s rez file\n", o.label);
    else
      LogPrintf("%s rez file not found\n", o.label);
  }
  return true;
}

void CGameMgr::LoadInfoFiles() {
  LogPrintf("Loading qxf files...\n");
  // Emptied first, so entries of an earlier start do not remain beneath the new ones.
  g_MainInfo.RemoveAll();
  if (IsLogEnabled()) g_MainInfo.SetLog(&GetLogSystem());
  static const char* const kFiles[] = {"game.qxf",     "build.qxf",    "config.qxf",  "partner.qxf",
                                       "localize.qxf", "ingamead.qxf", "language.qxf"};
  for (const char* name : kFiles) {
    std::string inRez = std::string("info\\") + name;
    // A loose file replaces the archive's copy as a whole: the archive is tried only when the
    // loose one did not load. A file found in neither place is reported and the loop goes on.
    bool bLoose = g_MainInfo.Load(name);
    bool bRez = !bLoose && g_MainInfo.Load(inRez.c_str(), &g_RezFileSource);
    if (!bLoose && !bRez) QorAuditMissing("info", inRez.c_str());
    if (std::strcmp(name, "language.qxf") != 0) continue;
    if (bLoose)
      LogPrintf("loaded info\\language.qxf from file in exe directory\n");
    else if (bRez)
      LogPrintf("loaded info\\language.qxf\n");
    else
      LogPrintf("failed to load info\\language.qxf\n");
  }
}

// Tries four sources and stops at the first that loads: the section in a loose meta file, a loose
// language file, the section in the archive's meta file, and the archive's plain language file.
// For "english" the names are lang-english.qxf and meta-english.qxf. It must follow
// LoadInfoFiles(), which supplies the language name.
void CGameMgr::LoadLanguageFile() {
  m_sLanguage = Cut(g_MainInfo.GetString("language", "default", "english"));
  m_bIsEnglish = QorEqualNoCase(m_sLanguage, "english");
  const std::string F = "lang-" + m_sLanguage + ".qxf";
  const std::string M = "meta-" + m_sLanguage + ".qxf";
  const std::string inInfo = "info\\" + F;
  std::string meta = M;
  bool bMetaActive = false;
  if (g_MainInfo.Load(inInfo.c_str(), nullptr, M.c_str())) {
    bMetaActive = true;
    LogPrintf("loaded %s section from meta file %s in exe directory\n", F.c_str(), M.c_str());
  } else {
    // From here on the meta name is the archive's. It is kept even when the loose language file
    // loads, but with the active flag false, since that flag stands for a loose meta file alone.
    meta = "info\\" + M;
    if (g_MainInfo.Load(F.c_str())) {
      LogPrintf("loaded %s from file in exe directory\n", F.c_str());
    } else if (g_MainInfo.Load(inInfo.c_str(), &g_RezFileSource, meta.c_str())) {
      LogPrintf("loaded %s section from meta file %s\n", F.c_str(), meta.c_str());
    } else {
      // Neither meta file served, so an empty name is passed on below.
      meta.clear();
      if (g_MainInfo.Load(inInfo.c_str(), &g_RezFileSource)) {
        LogPrintf("loaded %s\n", F.c_str());
      } else {
        LogPrintf("failed to load %s\n", F.c_str());
        QorAuditMissing("info", inInfo.c_str());
      }
    }
  }
  SetLocalMetaFile(meta.c_str(), bMetaActive);
  if (g_MainInfo.GetLog()) g_MainInfo.DumpToLog();
}

// Works only for a build whose version suffix is one of the two client codes, and returns false at
// the first step that fails, leaving the channel id of the build parameters in place. It needs
// ReadBuildParams() to have run.
bool CGameMgr::DetectChannelId() {
  const std::string& suffix = m_Build.sVersionSuffix;
  const PortalClient& first = kPortalClients[0];
  const PortalClient& second = kPortalClients[1];
  if (QorEqualNoCase(suffix, first.sCode)) {
    LogPrintf("Looking for the %s game-portal client...\n", first.sCode);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, first.sRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // The buffer starts as zeros and the query may fill one byte less than its size, so the text
    // ends properly even if the registry value was stored without a terminator.
    char folder[1024] = {};
    DWORD size = sizeof folder - 1, type = 0;
    LONG r = RegQueryValueEx(key, "InstallDir", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ || !folder[0]) return false;
    folder[sizeof folder - 1] = 0;
    std::string cfg = std::string(folder) + "/catalog/coreinfo.cfg";
    if (!qwin::FileExists(cfg)) return false;
    char id[256] = {};
    // The section and the key in this file have the same name.
    GetPrivateProfileString(kPortalConfigSection, kPortalConfigSection, "", id, sizeof id, cfg.c_str());
    if (!id[0]) return false;
    m_Build.sChannelId = id;
    LogPrintf("Channel id %s read from %s\n", id, cfg.c_str());
    return true;
  }
  if (QorEqualNoCase(suffix, second.sCode)) {
    LogPrintf("Looking for the %s game-portal client...\n", second.sCode);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, second.sRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG r = RegQueryValueEx(key, "ChannelID", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type is refused, because its bytes would not be a plain number. The
    // number becomes decimal text, so 1234 gives "1234".
    if (r != ERROR_SUCCESS || type != REG_DWORD) return false;
    char id[32];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(value));
    m_Build.sChannelId = id;
    return true;
  }
  return false;
}

// Uses the system's message box, so it works before the display exists, as CheckWindowMode() and
// InitDisplay() need. The text key is passed along as its own fallback. Returns the button
// pressed, such as IDYES.
int CGameMgr::ShowSystemMessageBox(const char* sTextKey, const char* sTitleKey, HWND hOwner, UINT nType) {
  char text[511];
  char title[127];
  GetLocalString(sTextKey, text, sizeof text, sTextKey);
  GetLocalString(sTitleKey, title, sizeof title, "Tessarine");
  // The texts are UTF-8, which is also this system's code page.
  return MessageBox(hOwner, text, title, nType);
}

namespace {
// What the options file needs of the build and the program.
OptionsBuildParams OptionsBuildParamsOf(const BuildParams& b, const std::string& sVersion,
                                        const std::string& sProgramFolder) {
  // Built in one place so that loading and saving the options see the same build values.
  OptionsBuildParams build;
  build.bForceDisableInternetHighScores = b.bForceDisableInternetHighScores;
  build.bDoEmailCapture = b.bDoEmailCapture;
  build.sRegistryFolder = b.sRegistryFolder;
  build.sVersionSuffix = b.sVersionSuffix;
  build.sVersion = sVersion;
  build.sProgramFolder = sProgramFolder;
  return build;
}
}  // namespace

void CGameMgr::LoadOptions() {
  const OptionsBuildParams build = OptionsBuildParamsOf(m_Build, m_sVersion, m_sProgramFolder);
  ::LoadOptions(GetSettingsPath(), build, m_Options);
  // The track and the volume live outside m_Options while the game runs. SaveOptions() copies them
  // back before it writes.
  SetMusicTrack(m_Options.nMusicTrack);
  m_nMusicVolume = m_Options.nMusicVolume;
  m_bOptionsLoaded = true;
}

void CGameMgr::SaveOptions(bool bAtExit) {
  // Without this check a start that failed before LoadOptions() would write default options over
  // the player's file when Term() runs.
  if (!m_bOptionsLoaded) return;
  const OptionsBuildParams build = OptionsBuildParamsOf(m_Build, m_sVersion, m_sProgramFolder);
  OptionsLiveState live;
  live.bEngineValid = g_Engine.IsValid();
  live.bSoundOn = g_bSoundOn;
  live.nGlobalSoundVolume = g_nSoundVolume;
  // A valid engine tells the real mode; without one the stored choice is kept.
  live.bFullScreenNow = g_Engine.IsValid() ? !g_Engine.IsWindowed() : m_Options.bFullScreen;
  m_Options.nMusicVolume = m_nMusicVolume;
  m_Options.nMusicTrack = GetMusicTrack();
  live.bAtExit = bAtExit;
  ::SaveOptions(GetSettingsPath(), build, m_Options, live);
}

bool CGameMgr::CheckWindowMode() {
  LogPrintf("Checking for valid window mode settings...\n");
  HWND w = GetGameMainWindow();
  struct Check {
    bool bRefused;
    const char* sKey;
  };
  // Both conditions are asked about in turn, but only while the options say windowed. A "yes"
  // switches to full screen, which makes the loop skip the remaining check. A "no" posts the close
  // message and returns false, which ends Init().
  for (Check c : {Check{m_bPaletteDesktop, "ERROR_DESKTOP_BITDEPTH"},
                  Check{m_nScreenHeight < 1024, "ERROR_DESKTOP_RESOLUTION"}}) {
    if (m_Options.bFullScreen || !c.bRefused) continue;
    if (ShowSystemMessageBox(c.sKey, "GAME_TITLE", w, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      m_Options.bFullScreen = true;
    } else {
      PostToMainWindow(WM_CLOSE, 0, 0);
      return false;
    }
  }
  return true;
}

bool CGameMgr::InitDisplay() {
  DWORD flags = ComputeDisplayFlags(m_Options.bFullScreen, m_Options.bDisableSysMemToVid, m_Options.bPreLoadAllImages);
  int depth = m_Options.bFullScreen32Bit ? 32 : 16;
  LogPrintf("Initializing ZUV with Flags value = %i\n", int(flags));
  LogPrintf("StartFullScreen = %s\n", m_Options.bFullScreen ? "true" : "false");
  HWND w = GetGameMainWindow();
  // The parts go in before the engine starts; the image, sound and animation getters above find
  // their managers among the engine's parts.
  InstallEngineParts(g_Engine);
  bool ok = g_Engine.Init(w, 1024, 768, depth, flags);
  // Only a failed full-screen start at 32 bits is retried: first full screen at 16 bits, then in a
  // window at 16 bits. A windowed start or one already at 16 bits fails at once.
  if (!ok && !(flags & ENGINE_FLAG_WINDOWED) && depth != 16) {
    LogPrintf("Trying to initialize ZUV again but in full-screen 16-bit color this time...\n");
    ok = g_Engine.Init(w, 1024, 768, 16, flags);
    if (!ok) ok = g_Engine.Init(w, 1024, 768, 16, flags | ENGINE_FLAG_WINDOWED);
  }
  if (!ok) {
    LogPrintf("ERROR - Can't initialize ZUV32!\n");
    ShowSystemMessageBox("ERROR_CANTINITZUV", "GAME_TITLE", w, MB_OK | MB_ICONERROR);
    return false;
  }
  SetGameEngine(&g_Engine);
  const LocalNumberFormat& nf = GetLocalNumberFormat();
  // The number format was read by ReadLocalNumberFormats() earlier in Init(), which has to stay
  // before this step.
  CSpriteNum::SetCurrency({nf.currencyMultiplier, nf.currencyDivisor, nf.symbolAtEnd});
  if (IsLogEnabled()) {
    if (CImageMgr* images = GetGameImageMgr()) images->SetLog(&GetLogSystem());
    if (CSoundDevice* dev = g_Engine.GetSoundDevice()) dev->SetLogSink(&GetLogSystem());
  }
  return true;
}

void CGameMgr::InitAudio() {
  g_Engine.SetRestoreHandler(RestorationHandler);
  // RestoreSurfaces() does nothing until this is set.
  m_bRestorationArmed = true;
  // Pure magenta marks transparent pixels. It has to be set before the global pictures load, and
  // ToggleScreen() sets it again before it reloads them.
  if (CImageMgr* images = GetGameImageMgr()) images->SetTransparentColor(255, 0, 255);
  g_nSoundVolume = m_Options.nEffectsVolume;
  SetCueSoundMgr(GetGameSoundMgr());
  SetCueRezMgr(&g_RezMgr);
  SetMusicVolume(m_nMusicVolume);
  if (m_Options.bDisableAllAudio) {
    LogPrintf("All audio is disabled.\n");
    // The volumes and managers above are set even in this case; only the work on the device is
    // left out.
    g_bSoundOn = false;
    return;
  }
  CSoundDevice* dev = g_Engine.GetSoundDevice();
  if (!dev) return;
  const char* name = dev->GetDeviceName();
  if (name)
    LogPrintf("Sound Device Name is %s\n", name);
  else
    LogPrintf("Sound Device Name is NULL\n");
  // Frequency control is turned off by the option or for one driver known by name. The name may be
  // null, so it is tested before the comparison.
  if (m_Options.bDisableFreqControl || (name && QorEqualNoCase(name, "Emu10k1m.sys"))) {
    LogPrintf("Frequency control is disabled.\n");
    dev->SetNoFrequencyControl(true);
  }
}

// The manager keeps both decoders and deletes them in Term(), after the engine has ended. A failed
// allocation gives null because of nothrow, and the start goes on without that decoder.
void CGameMgr::AddDecoders() {
  LogPrintf("Adding OggVorbis sound decoder...\n");
  auto* ogg = new (std::nothrow) COggVorbisDecoder(m_Options.bConvertSoundsTo8Bit);
  if (ogg) {
    m_pOggDecoder = ogg;
    // A sound is decoded when it first plays, not at start.
    if (CSoundMgr* sounds = GetGameSoundMgr()) {
      sounds->RegisterDecoder(ogg);
      sounds->SetDeferDecoding(true);
    }
  }
  LogPrintf("Adding Qxm decoder...\n");
  m_pQxmDecoder = new (std::nothrow) CQxmDecoder(&g_RezFileSource);
  if (m_pQxmDecoder)
    if (CImageMgr* images = GetGameImageMgr()) images->RegisterDecoder(m_pQxmDecoder);
}

namespace {
// Adds one global archive folder through its manager's loader and reports the count.
template <class Mgr, class AddFn>
void LoadGlobalFolder(const char* sStep, const char* sDir, const char* sCountLine, Mgr* pMgr, AddFn add) {
  LogPrintf("%s", sStep);
  // A missing folder is reported and is not an error. sCountLine is a format string that must take
  // exactly one int; without a manager the count printed is 0.
  if (CRezDir* dir = g_RezMgr.GetDir(sDir)) {
    DebugPrintf(sCountLine, pMgr ? add(pMgr, dir) : 0);
  } else {
    DebugPrintf("No %s sub-dir found in the rez file\n", sDir);
  }
}
}  // namespace

void CGameMgr::LoadGlobalResources() {
  // "GAME" and "_" are the prefix and the separator for the names given to the loaded items. Code
  // elsewhere here relies on names of that form, such as GAME_BAR_GOALCHECK, and ToggleScreen()
  // and RestoreSurfaces() must pass the same pair.
  LoadGlobalFolder("Loading global images...\n", "GAME_IMAGES", "Added %i global game image sets\n", GetGameImageMgr(),
                   [](CImageMgr* m, CRezDir* d) { return m->AddImageSetsFromDir(d, "GAME", "_"); });
  LoadGlobalFolder("Loading global sounds...\n", "GAME_SOUNDS", "Added %i global game sounds\n", GetGameSoundMgr(),
                   [](CSoundMgr* m, CRezDir* d) { return m->AddSoundsFromDir(d, "GAME", "_"); });
  LoadGlobalFolder("Loading global animations...\n", "GAME_ANIS", "Added %i global game anis\n", GetGameAniMgr(),
                   [](CAniMgr* m, CRezDir* d) { return m->AddAnisFromDir(d, "GAME", "_"); });
  qwin::ReleaseResourcePages();
}

// Runs after LoadGlobalResources(), since it looks the sounds up by name; a sound that is not
// found is skipped. An interval of 100 ms allows about ten starts a second, however many houses
// ask for the sound.
void CGameMgr::SetReplayIntervals() {
  CSoundMgr* sounds = GetGameSoundMgr();
  if (!sounds) return;
  struct Interval {
    const char* name;
    DWORD ms;
  };
  static const Interval kIntervals[] = {{"GAME_A_SHORT_SOUND", 33},       {"GAME_HOUSE_COLLECTRENT1", 100},
                                        {"GAME_HOUSE_COLLECTRENT2", 100}, {"GAME_BAR_GOALCHECK", 100},
                                        {"GAME_BAR_GOALUNCHECK", 100},    {"GAME_HOUSE_DAMAGEAPPEAR", 100}};
  for (const Interval& i : kIntervals)
    if (CSoundItem* s = sounds->FindSound(i.name)) s->SetMinInterval(i.ms);
}

// Brings the game up in an order where later steps use earlier ones. It returns false when the
// base class, the main archive, the window check, the display or the first state fails; the loaded
// flags then tell Term() what may be saved. The batch opened over the settings file spans the
// reads from the log switch to the profiles.
bool CGameMgr::Init(CAppWnd* pWnd, const char* sCommandLine) {
  CGameParts& parts = GetGameParts();
  // Logging off until the settings ask for it; alpha in QXM and PNG pictures.
  SetLogEnabled(false);
  QxmAlphaEnabled = true;
  PngAlphaEnabled = true;
  const int nWindowsVersion = GetWindowsVersionCode();
  // The program and data folders; file notices go to the log.
  std::string exe = qwin::ExecutablePath();
  size_t slash = exe.find_last_of("/\\");
  // Keeps the trailing slash: "/opt/game/run" gives "/opt/game/". A path without a slash gives an
  // empty folder.
  m_sProgramFolder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  qwin::SetFileNoticeSink([](const std::string& line) {
    LogPrintf("%s", line.c_str());
    DebugPrintf("%s", line.c_str());
  });
  // Must come before GetSettingsPath(), whose file belongs to the data folder, and needs the
  // program folder from above.
  SetDataFolder(ComputeDataFolder(g_sDataPathSubName, m_sProgramFolder));
  const std::string settings = GetSettingsPath();
  // A damaged settings file gives way to its last good copy and is kept
  // beside it; no later write makes it the last good copy.
  std::string recoveryNote;
  // Done before the first read of the file below. The log is not open yet, so the note is kept in
  // a string and written once the log may have started.
  const SettingsRepair repair = RecoverDamagedSettings(settings, &recoveryNote);
  m_bTellSettingsLost = repair.tellPlayer;
  // Cleared so that a second start in the same process does not inherit the notices or the options
  // baseline of the first.
  m_bTellWriteFailed = m_bLastWriteFailed = m_bOptionsBaseline = false;
  ResetWriteFailureNotice();
  InstallSettingsLastCopyGuard(settings);
  // The settings file is read once for every step up to the profiles.
  auto settingsScope = std::make_unique<qwin::ProfileWriteBatch>(settings);
  // The log, if the settings enable it; leftovers of unfinished writes go.
  if (GetPrivateProfileInt("Internal", "EnableLogging", 0, settings.c_str()) != 0)
    StartGameLog(MakeGameLogPath(GetDataFolder(), exe), exe);
  if (!recoveryNote.empty()) {
    LogPrintf("%s", recoveryNote.c_str());
    DebugPrintf("%s", recoveryNote.c_str());
  }
  if (int n = RemoveStaleWriteFiles(GetDataFolder())) LogPrintf("Removed %i temporary files of unfinished writes\n", n);
  // The window and the base manager.
  LogPrintf("CGameMgr::Init() - Enter\n");
  // Set before the first step that can fail, so that Term() does its full work after a broken
  // start too. Saving is still held back by m_bOptionsLoaded and m_bUsersLoaded.
  m_bTermPending = true;
  m_bImeDetached = false;
  m_hSavedImc = nullptr;
  if (!CGameMgrBase::Init(pWnd, sCommandLine)) return false;
  // Sleep switch, clocks, screen metrics, frame rate and the random seed.
  if (GetPrivateProfileInt("Internal", "EnableSleep", 0, settings.c_str()) != 0) SetSleep(true);
  // From here GetGameMainWindow() answers with this handle.
  g_AppGlobals.mainWindow = pWnd->GetHwnd();
  m_nProgramStartTime = GetSystemTimeAsFileTime64();
  m_nStartTickCount = m_nLastTick = GetTickCount();
  SetScreenMetrics(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   qwin::GetDesktopMode().bitsPerPixel <= 8);
  SetTargetFps(60);
  QorSrand(static_cast<unsigned>(m_nStartTickCount));
  // The main archive and the loose archive folders.
  if (!InitArchives(g_AppGlobals.instance ? g_AppGlobals.instance : GetModuleHandle(nullptr))) return false;
  LogPrintf("Initializing FreeType library...\n");
  QorTextInitFreeType();
  // The info files and the language's texts.
  LoadInfoFiles();
  LoadLanguageFile();
  // Set before the first message box of the start, which looks its text up by key.
  SetLocalTextSources(&g_MainInfo, &g_RezFileSource);
  // Region and servers.
  m_sRegion = Cut(g_MainInfo.GetString("locale", "region", "northamerica"));
  m_sHighScoreServer = Cut(g_MainInfo.GetString("servers", "highscore", kDefaultHighScoreServer));
  m_sImageGridServer = Cut(g_MainInfo.GetString("servers", "imagegrid", kDefaultImageGridServer));
  // Debug: texts with every X blanked, to find untranslated ones.
  if (g_MainInfo.GetBool("debug", "relpacexchartest", false))
    for (const char* type : {"text", "text1", "text2", "text3", "string"})
      g_MainInfo.ReplaceCharacters(type, "val", 'X', " ");
  LogPrintf("Loading build parameter overrides...\n");
  // Each start reads the parameters afresh from their defaults.
  m_Build = BuildParams();
  ReadBuildParams(g_MainInfo, m_bIsEnglish, m_Build);
  ReadLocalNumberFormats();
  LogPrintf("Looking for a custom channel id...\n");
  if (DetectChannelId())
    LogPrintf("Custom channel id found: %s\n", m_Build.sChannelId.c_str());
  else
    LogPrintf("Custom channel id not found\n");
  LogPrintf("Loading build parameter overrides from the registry...\n");
  char channel[129] = {};
  // Read last, so a channel id in the registry wins over both the portal client's and the build
  // file's. The registry folder is itself a build parameter, so this cannot move above
  // ReadBuildParams().
  if (RegReadUserString("ChannelID", m_Build.sRegistryFolder.c_str(), channel, sizeof channel))
    m_Build.sChannelId = channel;
  // Only the hosts named here are ever reached.
  AllowNamedHosts(g_MainInfo, m_Build, {m_sHighScoreServer, m_sImageGridServer});
  // The version string, with and without the build time.
  m_sVersion = MakeVersionString(m_Build);
  LogPrintf("Version string is %s...\n", m_sVersion.c_str());
  m_sVersionStamp = m_sVersion + " (" + GetBuildTimeText() + ")";
  LogPrintf("Version string with time stamp is %s\n", m_sVersionStamp.c_str());
  if (m_Build.sChannelId.empty())
    LogPrintf("Channel ID is empty");
  else
    LogPrintf("Channel ID is %s\n", m_Build.sChannelId.c_str());
  // The text system over the info files and the archive's fonts.
  LogPrintf("Initializing QorText...\n");
  if (IsLogEnabled()) QorGetText().SetLog(&GetLogSystem());
  QorGetText().Init(&g_MainInfo, &g_RezFileSource, QORTEXT_DEFAULT_SYSTEM_FONT_FOLDER, true);
  SetGameText(&QorGetText());
  // The character translation table for the systems of its version range.
  int low = g_MainInfo.GetInt("TRANSLATIONTABLE", "VERSION_LOW", 0);
  int high = g_MainInfo.GetInt("TRANSLATIONTABLE", "VERSION_HIGH", 0);
  std::string tableFile = Cut(g_MainInfo.GetString("TRANSLATIONTABLE", "FILE", ""));
  LogPrintf("translation table low = %i high = %i file = %s\n", low, high, tableFile.c_str());
  // Both ends of the range count. Without a file name no table is made, and m_pTranslationTable is
  // left as it is.
  if (nWindowsVersion >= low && nWindowsVersion <= high && !tableFile.empty()) {
    // The table starts as the identity, so a failed load maps every character to itself.
    m_pTranslationTable = new (std::nothrow) CTranslationTable;
    if (m_pTranslationTable && m_pTranslationTable->Load(&g_RezFileSource, tableFile.c_str()))
      LogPrintf("Translation table loaded successfully.\n");
    else
      LogPrintf("Translation table failed to load!\n");
  }
  LogPrintf("Performing version adjustments...\n");
  UpdateWindowTitle();
  LogPrintf("Initializing network communications...\n");
  parts.InitNetwork();
  LogPrintf("Loading option settings...\n");
  // Has to follow the version string and the build parameters, which it passes to the options
  // code, and precede the profiles, whose edition check reads the stored suffix from the options.
  LoadOptions();
  // The profiles; those of another edition are dropped.
  LogPrintf("Initializing and loading the user manager...\n");
  CUserList& users = GetUserList();
  users.Init();
  users.Load(settings.c_str());
  // The box says whether the kept file's profiles were read.
  m_sSettingsLostKey = repair.readAsItIs && users.GetCount() > 0 ? "ERROR_SETTINGSDAMAGED" : "ERROR_SETTINGSLOST";
  users.EnsureCurrentUser();
  // Opens the way for WriteProfiles() and for the save in Term(). Before this point a write would
  // replace the player's profiles with an unread list.
  m_bUsersLoaded = true;
  if (ProfilesBelongToOtherEdition(m_Options.sVersionSuffix, m_Build.sVersionSuffix)) {
    // Starts the list again from empty and makes a current user, so later code can rely on there
    // being one.
    users.Init();
    users.EnsureCurrentUser();
  }
  // Ends the batch before the message boxes and the display start-up. On the early returns above,
  // the unique_ptr ends it instead.
  settingsScope.reset();
  // From here on the profiles reach the file when they change, not only at exit.
  m_bProfileWrites = true;
  // Set back by the wait for major changes, so the first such change can be written without delay.
  // If the tick count is still below 250 the value wraps, and the unsigned subtraction in
  // WriteChangedProfiles() undoes that.
  m_nLastProfileWrite = GetTickCount() - kProfileMajorWaitMs;
  // Windowed or full screen, then the display and the audio.
  if (!CheckWindowMode()) return false;
  if (!InitDisplay()) return false;
  InitAudio();
  LogPrintf("ZUV has been successfully initialized.\n");
  // Sound and picture decoders, logics, house data, the loading screen.
  AddDecoders();
  LogPrintf("Adding logics...\n");
  AddLogics(&g_Engine);
  LogPrintf("Setting up house data...\n");
  parts.InitHouseData();
  LogPrintf("Initializing the State manager...\n");
  g_StateMgr.Init(nullptr);
  // Entered before the global resources load, so that the loading state is the current one during
  // that long step.
  g_StateMgr.SetState(STATE_LOADING, 0, 0, 0);
  // Global pictures, sounds and animations, the message boxes' statics.
  LoadGlobalResources();
  LogPrintf("Initializing message box draw statics...\n");
  GetShellDialogs().ResetScreenCopies(&g_Engine);
  // The primary sound format follows the first sound; replay intervals.
  CSoundMgr* sounds = GetGameSoundMgr();
  // Needs the global sounds to be loaded, as the format is taken from the first of them. Failure
  // is only logged.
  if (sounds && sounds->SetPrimaryFormat(true, false))
    LogPrintf("Successfully set primary audio buffer format to first sound's settings\n");
  else
    LogPrintf("WARNING - Unable to set the primary buffer format for the sounds!\n");
  SetReplayIntervals();
  LogPrintf("Initializing the music loader...\n");
  GetSoundUnloadList().Clear();
  // The first screen: the logo, or the title when the logo is skipped.
  int start = m_Build.bSkipLogo1 ? STATE_TITLE : STATE_LOGO;
  LogPrintf("Setting starting state (%i)...\n", start);
  if (!g_StateMgr.SetState(start, 0, 0, 0)) return false;
  // From now on the window's background erase may paint the game, and WriteChangedProfiles() may
  // take its options baseline.
  m_bStartupComplete = true;
  qwin::NoteStartupComplete();
  // Input methods only in the text dialogs (or none on old systems): the
  // main window gives its context up until such a dialog asks for it.
  if (m_Build.bEnableImeOnlyInTextDialogs || (nWindowsVersion < m_Build.nEnableImeMinVersion && !m_bIsEnglish))
    DetachImeContext();
  LogPrintf("CGameMgr::Init() - Exit\n");
  return true;
}

// ---- CGameMgr: shut-down ----------------------------------------------------------

void CGameMgr::Term() {
  // Can be called more than once, since both the destructor and CGameApp::DeleteGameMgr() call it.
  // The states end on each call; what follows the m_bTermPending check runs once for each start.
  // The saves come first, then the engine, the archives and texts, the decoders, the network and
  // the base class.
  CGameParts& parts = GetGameParts();
  LogPrintf("CGameMgr::Term() - Enter\n");
  LogPrintf("Terminating the state manager...\n");
  // The states go first, while the engine, sounds and archives they use still exist.
  g_StateMgr.Term();
  // A settings file lost in this run is not told in the next.
  m_bTellSettingsLost = false;
  if (g_pPlayState) {
    LogPrintf("Terminating the play state...\n");
    g_pPlayState->Term();
  }
  if (!m_bTermPending) {
    LogPrintf("CGameMgr::Term() - Exit (one-shot early return)\n");
    return;
  }
  // Options, profiles and score tables reach the settings file in one write.
  auto settingsBatch = std::make_unique<qwin::ProfileWriteBatch>(GetSettingsPath());
  LogPrintf("Saving options...\n");
  // Must run before g_Engine.Term(), because the saved screen mode is read from the live engine.
  SaveOptions();
  LogPrintf("Saving users...\n");
  CUserList& users = GetUserList();
  // Stops WriteProfilesNowIfRunning() from starting writes of its own during the shut-down.
  m_bProfileWrites = false;
  // Skipped when the start failed before the profiles were read, so the stored ones are not
  // overwritten.
  if (m_bUsersLoaded) {
    users.StoreCurrentUser();
    users.Save(GetSettingsPath().c_str(), users.GetCurrentUser().m_sGuid.c_str());
  }
  m_bTermPending = false;
  LogPrintf("Terminating the User manager...\n");
  if (m_bUsersLoaded) users.Term();
  m_bUsersLoaded = false;
  m_bOptionsLoaded = false;
  LogPrintf("Terminating the HighScores manager...\n");
  LogPrintf("Terminating the music loader...\n");
  GetSoundUnloadList().Clear();
  // Straight to the browser: no dialog can open once the states have ended.
  if (m_Build.bDoSurveyLink && !m_bSurveyOpened) {
    // Remembered so that the page opens at most once, even if the manager is started and ended
    // again.
    m_bSurveyOpened = true;
    GetShellDialogs().OpenUrl(m_Build.sSurveyLink.c_str());
  }
  LogPrintf("Terminating ZUV...\n");
  // The shared pointers are cleared before the engine ends, so that code reading them afterwards
  // finds null and not an object that is gone.
  SetGameEngine(nullptr);
  SetCueSoundMgr(nullptr);
  g_Engine.Term();
  RemoveEngineParts(g_Engine);
  LogPrintf("Closing RezMgr...\n");
  if (g_RezMgr.IsOpen()) g_RezMgr.Close();
  LogPrintf("Terminating QorText...\n");
  QorGetText().Term();
  SetGameText(nullptr);
  LogPrintf("Terminating the FreeType library...\n");
  QorTextTermFreeType();
  if (m_pOggDecoder) {
    LogPrintf("Deleting the OggVorbis decoder...\n");
    // Deleted only after g_Engine.Term(), because the sound manager it was registered with belongs
    // to the engine. The same order holds for the picture decoder below.
    delete m_pOggDecoder;
    m_pOggDecoder = nullptr;
  }
  if (m_pQxmDecoder) {
    LogPrintf("Deleting the Qxm decoder...\n");
    // The image loader may hold this very object, so its pointer is cleared before the delete.
    if (GetImageLoaderDecoder() == m_pQxmDecoder) SetImageLoaderDecoder(nullptr);
    delete m_pQxmDecoder;
    m_pQxmDecoder = nullptr;
  }
  delete m_pTranslationTable;
  m_pTranslationTable = nullptr;
  LogPrintf("Terminating the leaderboards...\n");
  parts.TermLeaderboards();
  // Committed after TermLeaderboards(), so that score tables written there still belong to this
  // batch. A failure is only logged here, as no screen is left to tell the player on.
  if (!settingsBatch->Commit())
    LogPrintf("WARNING - Unable to write the settings file %s\n", GetSettingsPath().c_str());
  settingsBatch.reset();
  // The guard stays installed until the last write of the settings file is over.
  qwin::SetLastCopyGuard(nullptr);
  LogPrintf("Terminating the network communications...\n");
  parts.TermNetwork();
  LogPrintf("Terminating the base class...\n");
  CGameMgrBase::Term();
  m_bStartupComplete = false;
  LogPrintf("Terminating the log system - END\n");
  if (IsLogEnabled()) {
    // The info and text objects let go of the log before it ends, as they are static and outlive
    // it. The log ends last so that the steps above can still be recorded.
    g_MainInfo.SetLog(nullptr);
    QorGetText().SetLog(nullptr);
    SetLogEnabled(false);
    GetLogSystem().Term();
  }
}

// ---- CGameMgr: frame and input ------------------------------------------------------

namespace {
constexpr DWORD kIdleSweepMs = 1000;
// Archive pictures keep their pixels while those of all of them stay within
// the budget; beyond it the longest idle give theirs back. A picture drawn in
// the last minute is in use and keeps them whatever they cost.
constexpr DWORD kIdlePictureMs = 60000;
// 12 shifted left by 20 bits is 12 MiB, or 12,582,912 bytes.
constexpr size_t kIdlePictureBudget = size_t(12) << 20;
}  // namespace

// Gives the options in the form used for comparing: live volumes and screen mode are merged in, as
// SaveOptions() would see them. WriteProfiles() keeps one such copy as the baseline and
// WriteChangedProfiles() compares against it.
GameOptions CGameMgr::OptionsToWrite() const {
  GameOptions o = m_Options;
  o.nMusicVolume = m_nMusicVolume;
  // Held at a constant, so that a change of music track alone does not count as a change worth
  // writing.
  o.nMusicTrack = 0;
  if (g_Engine.IsValid()) {
    o.bMuteSound = !g_bSoundOn;
    o.nEffectsVolume = g_nSoundVolume;
    o.bFullScreen = !g_Engine.IsWindowed();
  }
  return o;
}

bool CGameMgr::WriteProfiles() {
  if (!m_bUsersLoaded) return false;
  // Noted before the attempt, so a failed write also starts the waiting time and is not repeated
  // on the next check.
  m_nLastProfileWrite = GetTickCount();
  const GameOptions options = OptionsToWrite();
  // The options and the profiles go into one batch, so they reach the file together at Commit().
  // The return value is the result of that commit.
  qwin::ProfileWriteBatch batch(GetSettingsPath());
  SaveOptions(false);
  CUserList& users = GetUserList();
  users.StoreCurrentUser();
  users.Save(GetSettingsPath().c_str(), users.GetCurrentUser().m_sGuid.c_str());
  m_bLastWriteFailed = !batch.Commit();
  if (!m_bLastWriteFailed) {
    m_WrittenOptions = options;
    m_bOptionsBaseline = true;
    return true;
  }
  // Makes the profiles count as changed again, so that a later check retries. The options need no
  // such step: their baseline is not moved, so a difference is still seen.
  users.MarkUnstored();
  // Told once a run (not when a save's own message said it already).
  if (!WriteFailureTold()) m_bTellWriteFailed = true;
  return false;
}

// For callers that want the write at once, without the waiting times. False means either that the
// write failed or that profile writes are not active, as before the profiles are loaded and during
// Term().
bool CGameMgr::WriteProfilesNowIfRunning() { return m_bProfileWrites && WriteProfiles(); }

// Called from Frame() with the frame's time. It looks for changes about every 100 ms and writes
// when enough time has passed since the last attempt; a change that is still too young is simply
// found again at the next check.
void CGameMgr::WriteChangedProfiles(DWORD nDelta) {
  m_nProfileCheckMs += nDelta;
  if (!m_bUsersLoaded || m_nProfileCheckMs < kProfileCheckMs) return;
  m_nProfileCheckMs = 0;
  CUserList::Change change = GetUserList().UnstoredChange();
  // The options as they stood once the game was up are what the file holds.
  if (!m_bOptionsBaseline && m_bStartupComplete) {
    m_WrittenOptions = OptionsToWrite();
    m_bOptionsBaseline = true;
  }
  // Changed options count as a major change, whatever the profiles report.
  if (m_bOptionsBaseline && !(OptionsToWrite() == m_WrittenOptions)) change = CUserList::Change::kMajor;
  if (change == CUserList::Change::kNone) return;
  // The difference stays right when the tick count wraps. A minor change found 10 seconds after
  // the last write waits 20 more; a major one goes out once 250 ms have passed. After a failed
  // write the major wait grows to 2000 ms, while the minor one is already longer and stays at
  // 30000.
  const DWORD since = GetTickCount() - m_nLastProfileWrite;
  DWORD wait = change == CUserList::Change::kMajor ? kProfileMajorWaitMs : kProfileMinorWaitMs;
  if (m_bLastWriteFailed) wait = std::max(wait, kProfileRetryWaitMs);
  if (since >= wait) WriteProfiles();
}

void CGameMgr::TellWriteFailed() {
  if (!m_bTellWriteFailed) return;
  // Another message has told the player already, so the pending notice is dropped.
  if (WriteFailureTold()) {
    m_bTellWriteFailed = false;
    return;
  }
  // Over a screen the player can answer, never over another dialog.
  const int type = g_StateMgr.GetCurrentType();
  // Returns with the flag still set, so the notice is tried again in the next frame. A negative
  // type is treated like the loading and logo screens.
  if (g_StateMgr.GetCoveredState() || type == STATE_LOADING || type == STATE_LOGO || type == STATE_LOGO2 || type < 0)
    return;
  m_bTellWriteFailed = false;
  NoteWriteFailureTold();
  LogPrintf("Telling the player that the settings file could not be written\n");
  DebugPrintf("WARNING - Telling the player: ERROR_SETTINGSWRITE\n");
  GetShellDialogs().ShowOkMessage("ERROR_SETTINGSWRITE", false, kCmdReplyNone);
}

void CGameMgr::TellSettingsLost() {
  if (!m_bTellSettingsLost || g_StateMgr.GetCurrentType() != STATE_TITLE) return;
  // Cleared before the box opens, so the notice appears once. Until the title is reached, the flag
  // waits.
  m_bTellSettingsLost = false;
  LogPrintf("Telling the player that the settings file could not be used\n");
  DebugPrintf("WARNING - Telling the player: %s\n", m_sSettingsLostKey);
  GetShellDialogs().ShowOkMessage(m_sSettingsLostKey, false, kCmdReplyNone);
}

// Runs one step of the game. Times and cursor are updated before the state's Frame(), so the state
// and the logics work with this frame's values; saving and the notices come after it, so they see
// what the state has just changed.
bool CGameMgr::Frame() {
  Sleep(0);
  // While paused nothing below runs: game time stands still, and no changed settings are written.
  if (g_bDebugPause && g_bDebugSwitch) return true;
  CGameMgrBase::Frame();
  GetSoundUnloadList().Update();
  // Capped so that a long stall does not make the game leap ahead: after 2500 ms without a frame,
  // the game advances by 100 ms.
  DWORD delta = std::min<DWORD>(GetElapsed(), 100);
  SetFrameDelta(delta);
  SetImageFrameElapsed(int(delta));
  SetGameTime(GetGameTime() + delta);
  DWORD now = GetTickCount();
  // This difference is not capped, unlike delta, so after a stall it holds the full time.
  m_nTickDelta = now - m_nLastTick;
  m_nLastTick = now;
  POINT pt = {0, 0};
  HWND w = GetGameMainWindow();
  // When the position can't be read or converted, the last known one stays in use.
  if (w && GetCursorPos(&pt) && ScreenToClient(w, &pt)) m_ptCursor = pt;
  GetLogicValues().ptCursor = m_ptCursor;
  if (CState* s = g_StateMgr.GetCurrentState()) s->Frame();
  if (CSoundDevice* dev = g_Engine.GetSoundDevice()) dev->UpdateEffects();
  WriteChangedProfiles(delta);
  TellSettingsLost();
  TellWriteFailed();
  // Once a second, archive pictures not drawn for a while give their pixels
  // back when they hold too much (they are decoded again when next drawn), and the archives' pages
  // read since leave memory.
  m_nIdleSweepMs += delta;
  if (m_nIdleSweepMs >= kIdleSweepMs) {
    m_nIdleSweepMs = 0;
    if (CImageMgr* images = GetGameImageMgr()) images->ReleaseIdleFramesOver(kIdlePictureBudget, kIdlePictureMs);
    qwin::ReleaseResourcePages();
  }
  return true;
}

namespace {
// The current state's answer to an input message; false without a state.
template <class... Args, class... Values>
bool ToState(bool (CState::*pfn)(Args...), Values... values) {
  // The argument types of the handler and of the call are deduced separately, so plain values
  // convert to whatever the handler declares. A false answer lets the window's default handling go
  // on.
  CState* s = g_StateMgr.GetCurrentState();
  return s && (s->*pfn)(values...);
}
}  // namespace

bool CGameMgr::OnMouseMove(WPARAM k, int x, int y) { return ToState(&CState::OnMouseMove, k, x, y); }
bool CGameMgr::OnLButtonDown(WPARAM k, int x, int y) { return ToState(&CState::OnLButtonDown, k, x, y); }
bool CGameMgr::OnRButtonDown(WPARAM k, int x, int y) { return ToState(&CState::OnRButtonDown, k, x, y); }
bool CGameMgr::OnLButtonUp(WPARAM k, int x, int y) { return ToState(&CState::OnLButtonUp, k, x, y); }
bool CGameMgr::OnRButtonUp(WPARAM k, int x, int y) { return ToState(&CState::OnRButtonUp, k, x, y); }
bool CGameMgr::OnChar(WPARAM w, LPARAM l) { return ToState(&CState::OnChar, w, l); }
// In a non-English game on a system older than the minimum version, this is false although Init()
// has detached the input context.
bool CGameMgr::ImeOnlyInTextDialogs() const {
  return m_Build.bEnableImeOnlyInTextDialogs && GetWindowsVersionCode() >= m_Build.nEnableImeMinVersion &&
         !m_bIsEnglish;
}

void CGameMgr::AttachImeContext() {
  HWND hwnd = GetGameMainWindow();
  // Does nothing unless DetachImeContext() ran before, so repeated calls are harmless and the
  // saved context is given back once.
  if (!m_bImeDetached || !hwnd) return;
  ImmAssociateContext(hwnd, m_hSavedImc);
  m_hSavedImc = nullptr;
  m_bImeDetached = false;
  LogPrintf("IME context attached\n");
}

void CGameMgr::DetachImeContext() {
  HWND hwnd = GetGameMainWindow();
  if (m_bImeDetached || !hwnd) return;
  // The call returns the context that was attached until now. It is kept because
  // AttachImeContext() needs it to undo this step; the guard above prevents a second call from
  // replacing it with null.
  m_hSavedImc = ImmAssociateContext(hwnd, nullptr);
  m_bImeDetached = true;
  LogPrintf("IME context detached\n");
}

bool CGameMgr::OnImeChar(WPARAM w, LPARAM l) { return ToState(&CState::OnImeChar, w, l); }
bool CGameMgr::OnUniChar(WPARAM w, LPARAM l) { return ToState(&CState::OnUniChar, w, l); }
bool CGameMgr::OnImeComposition(HWND h, WPARAM w, LPARAM l) { return ToState(&CState::OnImeComposition, h, w, l); }
bool CGameMgr::OnImeStartComposition(HWND h, WPARAM w, LPARAM l) {
  return ToState(&CState::OnImeStartComposition, h, w, l);
}
bool CGameMgr::OnImeEndComposition(HWND h, WPARAM w, LPARAM l) {
  return ToState(&CState::OnImeEndComposition, h, w, l);
}

bool CGameMgr::OnKeyDown(WPARAM nKey, LPARAM l) {
  CState* s = g_StateMgr.GetCurrentState();
  if (!s) return false;
  // The state has the first claim on the key, Pause included. A key refused here goes on to the
  // base window class through CGameWnd::OnKeyDown().
  if (s->OnKeyDown(nKey, l)) return true;
  if (nKey == VK_PAUSE && g_bDebugSwitch) {
    g_bDebugPause = !g_bDebugPause;
    return true;
  }
  return false;
}

bool CGameMgr::OnPaint() {
  CAppWnd* wnd = GetWnd();
  if (!wnd) return false;
  // Drawing is left out in full screen and while the engine is busy, as during a screen switch. A
  // state that answers true has painted for itself; otherwise the sprites are drawn and flipped.
  if (g_Engine.IsValid() && !g_Engine.IsBusy() && g_Engine.IsWindowed()) {
    CState* s = g_StateMgr.GetCurrentState();
    if (!s || !s->OnPaint()) DrawSpritesAndFlip(false);
  }
  PAINTSTRUCT ps;
  // Needed even when nothing was drawn: it marks the window as up to date, and without it Windows
  // would keep sending paint messages.
  BeginPaint(wnd->GetHwnd(), &ps);
  EndPaint(wnd->GetHwnd(), &ps);
  return true;
}

// ---- CGameMgr: commands -------------------------------------------------------------

void CGameMgr::PostToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Posted, so it is handled later from the queue. Without a window the message is dropped.
  if (HWND w = GetGameMainWindow()) PostMessage(w, msg, wParam, lParam);
}

// Called from inside OnCommand(), so the current state's Frame() runs twice while a command is
// still being handled, before the state is replaced or covered.
void CGameMgr::TwoFrames() {
  Frame();
  Frame();
}

void CGameMgr::SetStateChecked(int nType) { g_StateMgr.SetState(nType, 0, 0, 0); }

bool CGameMgr::LoadGame() { return GetSaveFile().LoadGame(g_Engine.IsValid(), GetUserList()); }

// The current state sees the command first and can consume it. What it leaves is handled here, and
// ids unknown to this switch go to the game parts. Message boxes answer by a later command:
// kCmdMessageBoxClosed arrives with the reply id in lParam.
bool CGameMgr::OnCommand(int nNotifyCode, int nId, LPARAM lParam) {
  if (CState* s = g_StateMgr.GetCurrentState())
    if (s->OnCommand(nNotifyCode, nId, lParam)) return true;
  CShellDialogs& dialogs = GetShellDialogs();
  auto messageBox = [&](int nReply, const char* sHeader, const char* sBody, int b1, int b2) {
    dialogs.ShowMessageBox(nReply, sHeader, sBody, b1, b2);
  };
  auto okMessage = [&]() { dialogs.ShowOkMessage("ERROR_LOADGAME", false, kCmdReplyNone); };
  switch (nId) {
    case kCmdToTitleCheat:
    case kCmdToTitle: SetStateChecked(STATE_TITLE); return true;
    case kCmdExit:
      TwoFrames();
      // Only the play screen asks before closing; the answer comes back under
      // kCmdQuitConfirmReply. Other screens close at once.
      if (g_StateMgr.GetCurrentType() == STATE_PLAY)
        messageBox(kCmdQuitConfirmReply, "GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", "MSG_QUITCONFIRMATION_PLAY",
                   kCmdYes, kCmdNo);
      else
        PostToMainWindow(WM_CLOSE, 0, 0);
      return true;
    case kCmdStartGame: {
      TwoFrames();
      // Mode 1 has its own counter; other values count as mode 0, which keeps the index within the
      // two used here.
      int mode = GetGameMode() == 1 ? 1 : 0;
      ++m_Options.nNumModeRuns[mode];
      // The old checkpoint is dropped before the play state starts, so that a new game does not
      // resume from it.
      GetSaveFile().ClearCheckpoint();
      SetStateChecked(STATE_PLAY);
      return true;
    }
    case kCmdAbout: dialogs.ShowAboutBox(); return true;
    case kCmdToggleScreen:
      if (!ToggleScreen()) DebugPrintf("Toggle Screen failed!!!\n");
      return true;
    case kCmdSelectState:
      TwoFrames();
      SetStateChecked(STATE_SELECT);
      return true;
    case kCmdShowOptions: GetGameParts().ShowOptionsDialog(true); return true;
    case kCmdChangeState: SetStateChecked(static_cast<int>(lParam)); return true;
    case kCmdMessageBoxClosed: {
      // The clicked button is read from the dialogs, while lParam tells which question was asked.
      // Both must fit, so "yes" to some other box does nothing here.
      const bool bYes = dialogs.GetClickedCommand() == kCmdYes;
      if (lParam == kCmdQuitConfirmReply && bYes) PostToMainWindow(WM_CLOSE, 0, 0);
      if (lParam == kCmdResetRecordsReply && bYes) GetGameParts().ClearLocalHighScores();
      return true;
    }
    case kCmdShowMenu: g_StateMgr.PushState(STATE_MENU, 0, 0, 0); return true;
    case kCmdOptionsClosed:
      // Pressing the clear button in the options only leads to a question. The records are cleared
      // when its "yes" returns as kCmdResetRecordsReply.
      if (lParam == kCmdClearRecords) {
        if (CImageMgr* images = GetGameImageMgr())
          images->LoadFrame("GAME_MESSAGEBOXHEADERS_HIGHSCORES", 1, &g_RezMgr,
                            "GAME_IMAGES_MESSAGEBOXHEADERS_HIGHSCORES");
        messageBox(kCmdResetRecordsReply, "GAME_MESSAGEBOXHEADERS_HIGHSCORES", "MSG_RESETHOMERECORDSCONFIRMATON",
                   kCmdYes, kCmdNo);
      }
      return true;
    case kCmdPushOptions:
      TwoFrames();
      g_StateMgr.PushState(STATE_OPTIONS, 0, 0, 0);
      return true;
    case kCmdRedraw:
      if (CGameState* s = CurrentGameState()) s->Redraw(false);
      return true;
    case kCmdStringMessage:
    case kCmdStringMessageToo:
      dialogs.ShowMessageBoxStringId(kCmdReplyNone, "GAME_MESSAGEBOXHEADERS_DEFAULT", static_cast<int>(lParam), kCmdOk);
      return true;
    case kCmdShowScoreName:
      TwoFrames();
      g_StateMgr.PushState(STATE_SCORENAME, 0, 0, 0);
      return true;
    case kCmdShowScores:
      TwoFrames();
      SetStateChecked(STATE_SCORES);
      return true;
    case kCmdRedrawForPlatformWindow:
      // The window system draws over the picture directly; no GDI surface to flip to.
      if (CGameState* s = CurrentGameState()) s->Redraw(false);
      return true;
    case kCmdCantRunWindowed:
      // The text key was stored by ToggleScreen() or OnDisplayChange() just before they sent this
      // command.
      messageBox(kCmdReplyNone, "GAME_MESSAGEBOXHEADERS_BRELLINGHAUS", m_sCantRunWindowedKey, kCmdOk, 0);
      return true;
    case kCmdTitleUnlessThere:
      // A title that is already showing is left alone, not started again.
      if (g_StateMgr.GetCurrentType() != STATE_TITLE) SetStateChecked(STATE_TITLE);
      return true;
    case kCmdPostCapturedEmail: dialogs.PostCapturedEmail(lParam); return true;
    case kCmdOpenEmailCapture: dialogs.OpenEmailCapture(); return true;
    case kCmdMoreGames:
      TwoFrames();
      dialogs.OpenWebLink(m_Build.sMoreGamesUrl.c_str());
      return true;
    case kCmdWebLinkAfterNetCheck: dialogs.LaunchWebLinkAfterNetCheck(lParam); return true;
    case kCmdWebLink: dialogs.LaunchWebLink(lParam); return true;
    case kCmdPlay:
      TwoFrames();
      SetStateChecked(STATE_PLAY);
      return true;
    case kCmdContinueSaved:
      TwoFrames();
      if (LoadGame()) {
        SetStateChecked(STATE_PLAY);
      } else {
        if (GetGameMode() == 0) {
          // A failed load in mode 0 leads to the globe; other modes show an error and stay where
          // they are. The state change is posted, so the flag on the next line is set before the
          // command is handled.
          PostToMainWindow(WM_COMMAND, MAKEWPARAM(kCmdChangeState, 0), STATE_GLOBE);
          g_bGoToGlobe = true;
          LogPrintf("Load game data failure, going to globe screen...\n");
        } else {
          okMessage();
        }
      }
      return true;
    case kCmdLoadGameError: okMessage(); return true;
    case kCmdDownload:
      TwoFrames();
      g_StateMgr.PushState(STATE_DOWNLOAD, 0, 0, 0);
      return true;
    case kCmdTellFriendWorking:
      TwoFrames();
      g_StateMgr.PushState(STATE_WORKINGTELLAFRIEND, 0, 0, 0);
      return true;
    default: return GetGameParts().OnOtherCommand(nId, lParam);
  }
}

// ---- CGameMgr: screen switches, restoration, title and volumes ---------------------------

bool CGameMgr::ToggleScreen() {
  CState* cur = g_StateMgr.GetCurrentState();
  if (!g_Engine.IsValid() || !cur || cur->GetType() == STATE_LOGO || cur->GetType() == STATE_LOGO2) return false;
  const bool bToWindow = !g_Engine.IsWindowed();
  if (bToWindow && (m_nScreenHeight < 1024 || m_bPaletteDesktop)) {
    // When both conditions hold, the message about the height is the one shown.
    m_sCantRunWindowedKey = m_nScreenHeight < 1024 ? "CANTRUNWINDOWED" : "CANTRUNWINDOWED256";
    // Sent, not posted, so the command has been handled by the time the call returns.
    SendMessage(GetGameMainWindow(), WM_COMMAND, MAKEWPARAM(kCmdCantRunWindowed, 0), 0);
    return false;
  }
  // The busy flag keeps OnPaint() from drawing half-built pictures, and m_bToggling makes
  // OnDisplayChange() ignore the message that the switch itself causes. Each way out below has to
  // clear both.
  g_Engine.SetBusy(true);
  m_bToggling = true;
  bool ok = bToWindow ? g_Engine.SwitchToWindowed() : g_Engine.SwitchToFullScreen();
  if (!ok) {
    g_Engine.SetBusy(false);
    m_bToggling = false;
    return false;
  }
  SetWaitCursor();
  CImageMgr* images = GetGameImageMgr();
  if (images) images->SetTransparentColor(255, 0, 255);
  CRezDir* dir = g_RezMgr.GetDir("GAME_IMAGES");
  int n = images && dir ? images->ReloadImageSets(dir, "GAME", "_") : 0;
  // Only a negative count is a failure. Zero, as when the manager or the folder is missing, lets
  // the switch go on.
  if (n < 0) {
    DebugPrintf("Unable to recreate global game image sets after screen change\n");
    g_Engine.SetBusy(false);
    m_bToggling = false;
    SetArrowCursor();
    return false;
  }
  DebugPrintf("%i global game image sets recreated due to screen change\n", n);
  GetShellDialogs().ResetScreenCopies(&g_Engine);
  // The covered state is told before the one lying over it, and the redraw waits until the busy
  // flag is off again.
  if (CGameState* covered = CoveredGameState()) covered->OnScreenChange();
  if (CGameState* s = CurrentGameState()) s->OnScreenChange();
  g_Engine.SetBusy(false);
  m_bToggling = false;
  if (CGameState* s = CurrentGameState()) s->Redraw(false);
  SetArrowCursor();
  return true;
}

bool CGameMgr::OnDisplayChange() {
  // A desktop change matters only to a windowed game. Changes that come from the game's own switch
  // or restoration are ignored.
  if (!g_Engine.IsValid() || !g_Engine.IsWindowed() || m_bRestoring || m_bToggling) return true;
  SetScreenMetrics(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   qwin::GetDesktopMode().bitsPerPixel <= 8);
  if (m_nScreenHeight < 1024 || m_bPaletteDesktop) {
    // The window no longer fits: the message first, then full screen, so the
    // engine never believes in a mode that it does not show.
    m_sCantRunWindowedKey = m_nScreenHeight < 1024 ? "CANTRUNWINDOWED" : "CANTRUNWINDOWED256";
    SendMessage(GetGameMainWindow(), WM_COMMAND, MAKEWPARAM(kCmdCantRunWindowed, 0), 0);
    // The engine is windowed at this point, so this call goes to full screen and is not stopped by
    // the size check inside.
    ToggleScreen();
    return false;
  }
  // The logo takes no switch; its window stays as it is.
  CState* cur = g_StateMgr.GetCurrentState();
  if (!cur || cur->GetType() == STATE_LOGO || cur->GetType() == STATE_LOGO2) return false;
  // One switch builds the window again for the new desktop.
  g_Engine.ClearWindowedFlag();
  return ToggleScreen();
}

void CGameMgr::OnInitMenu() {
  if (HWND w = GetGameMainWindow()) GetMenu(w);
}

void CGameMgr::UpdateWindowTitle() {
  char title[101];
  GetLocalString("GAME_TITLE", title, sizeof title, "Tessarine");
  if (HWND w = GetGameMainWindow()) SetWindowText(w, title);
  // On the title screen a return to the title is posted, which sets that state again after the new
  // window text.
  if (g_StateMgr.GetCurrentType() == STATE_TITLE) PostToMainWindow(WM_COMMAND, MAKEWPARAM(kCmdToTitle, 0), 0);
}

// Clamps both values, so 130 becomes 100 and -5 becomes 0, and updates the running copies together
// with the options. Changing one copy alone would let the next save write a different volume from
// the one heard.
void CGameMgr::SetVolumes(int nEffects, int nMusic) {
  nEffects = std::clamp(nEffects, 0, 100);
  nMusic = std::clamp(nMusic, 0, 100);
  g_nSoundVolume = nEffects;
  m_Options.nEffectsVolume = nEffects;
  m_nMusicVolume = nMusic;
  m_Options.nMusicVolume = nMusic;
  // Sound group 2 follows the music volume, not the effects volume.
  if (CSoundMgr* sounds = GetGameSoundMgr()) sounds->SetGroupVolume(2, nMusic);
  SetMusicVolume(nMusic);
  GetAmbientPlayer().SetVolume(nMusic);
}

// Called by the engine through RestorationHandler() to bring back lost surfaces. It works from the
// bottom up: display pages, global pictures, dialog copies, the covered state, the current state.
// Returns 1 on success and 0 when nothing was done or a step failed.
int CGameMgr::RestoreSurfaces() {
  LogPrintf("RestorationHandler() - ENTER\n");
  CImageMgr* images = GetGameImageMgr();
  if (!images || !g_StateMgr.GetCurrentState() || !m_bRestorationArmed) return 0;
  // Cleared for the duration, so that a call arriving during the work returns 0 at the check above
  // and does not start a second restoration.
  m_bRestorationArmed = false;
  LogPrintf("RestorationHandler() - BEGIN\n");
  // Makes OnDisplayChange() ignore desktop messages until the end.
  m_bRestoring = true;
  auto fail = [&]() {
    SetArrowCursor();
    m_bRestoring = false;
    PostToMainWindow(WM_COMMAND, MAKEWPARAM(kCmdRedraw, 0), 0);
    return 0;
  };
  LogPrintf("RestorationHandler() - Restore the pages...\n");
  SetWaitCursor();
  CDisplay* display = g_Engine.GetDisplay();
  // The pages come first; when they can't be had, nothing further is tried.
  if (!display || !display->CheckSurfaces()) {
    LogPrintf("RestorationHandler() - Page restoration failed\n");
    return fail();
  }
  LogPrintf("RestorationHandler() - Restore global images\n");
  CRezDir* dir = g_RezMgr.GetDir("GAME_IMAGES");
  DebugPrintf("Restored %i global game image sets\n", dir ? images->RestoreImageSets(dir, "GAME", "_") : 0);
  LogPrintf("RestorationHandler() - Restore message box draw statics\n");
  GetShellDialogs().RestoreScreenCopies();
  if (CGameState* covered = CoveredGameState()) {
    LogPrintf("RestorationHandler() - Restore saved state\n");
    if (!covered->OnRestore()) return fail();
  }
  LogPrintf("RestorationHandler() - Restore current game state\n");
  CGameState* cur = CurrentGameState();
  // Having no CGameState to restore counts as success. The redraw is posted, so it runs after the
  // flags below are set back.
  if (!cur || cur->OnRestore()) {
    PostToMainWindow(WM_COMMAND, MAKEWPARAM(kCmdRedraw, 0), 0);
    SetArrowCursor();
    m_bRestorationArmed = true;
    m_bRestoring = false;
    LogPrintf("RestorationHandler() - SUCCESS\n");
    return 1;
  }
  LogPrintf("RestorationHandler() - pState->OnRestore() failed! (%s)\n", cur->GetStateName());
  return fail();
}

// A plain function that the engine can hold as its handler; it leads to the one static manager.
int RestorationHandler() { return g_GameMgr.RestoreSurfaces(); }

// ---- CGameWnd ---------------------------------------------------------------------

bool CGameWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    // Until the start is complete, the background is not painted by the game and the message is
    // left unhandled.
    case WM_ERASEBKGND: return g_GameMgr.IsStartupComplete() && OnPaint();
    case WM_DISPLAYCHANGE: g_GameMgr.OnDisplayChange(); return true;
    // Swallows the double click on the title bar, which would otherwise maximise the window.
    case WM_NCLBUTTONDBLCLK: return true;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits of this value internally, so they are masked off before
      // comparing: 0xF032 becomes 0xF030, which is SC_MAXIMIZE.
      UINT cmd = UINT(wParam) & 0xFFF0;
      bool windowed = g_Engine.IsValid() && g_Engine.IsWindowed();
      // In full screen the Alt key must not open the window menu.
      if (cmd == SC_KEYMENU && !windowed) return true;
      if (cmd == SC_MAXIMIZE && windowed) {
        // Maximising a windowed game is turned into the switch to full screen, through the same
        // command as Alt+Enter.
        if (m_hWnd) PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(kCmdToggleScreen, 0), 0);
        return true;
      }
      return false;
    }
    case WM_INITMENU: g_GameMgr.OnInitMenu(); return true;
    default: return false;
  }
}

bool CGameWnd::OnKeyDown(WPARAM nKey, LPARAM l) {
  // What neither the state nor the manager consumes goes to the base window. The mouse handlers
  // below have no such second step and answer false without a manager.
  if (m_pGameMgr && m_pGameMgr->OnKeyDown(nKey, l)) return true;
  return CAppWnd::OnKeyDown(nKey, l);
}
bool CGameWnd::OnMouseMove(WPARAM k, int x, int y) { return m_pGameMgr && m_pGameMgr->OnMouseMove(k, x, y); }
bool CGameWnd::OnLButtonDown(WPARAM k, int x, int y) { return m_pGameMgr && m_pGameMgr->OnLButtonDown(k, x, y); }
bool CGameWnd::OnRButtonDown(WPARAM k, int x, int y) { return m_pGameMgr && m_pGameMgr->OnRButtonDown(k, x, y); }
bool CGameWnd::OnLButtonUp(WPARAM k, int x, int y) { return m_pGameMgr && m_pGameMgr->OnLButtonUp(k, x, y); }
bool CGameWnd::OnRButtonUp(WPARAM k, int x, int y) { return m_pGameMgr && m_pGameMgr->OnRButtonUp(k, x, y); }
bool CGameWnd::OnClose() { return CAppWnd::OnClose(); }
bool CGameWnd::OnActivateApp(WPARAM wParam, LPARAM lParam) {
  // A zero wParam means that the application is losing the focus. The cursor is set free so that
  // it is not confined while another program is in front.
  if (wParam == 0) ClipCursor(nullptr);
  return CAppWnd::OnActivateApp(wParam, lParam);
}

// ---- CGameApp ---------------------------------------------------------------------

CGameApp::~CGameApp() { Term(); }
// This and the next function hand out static objects. The caller must not delete them, which is
// why the two delete functions below only end the object and forget the pointer.
CAppWnd* CGameApp::CreateWnd() { return &g_GameWnd; }
CGameMgrBase* CGameApp::CreateGameMgr() { return &g_GameMgr; }
void CGameApp::DeleteWnd() {
  // Destroys the window itself, while the C++ object lives on. Clearing the pointer makes a second
  // call harmless.
  if (m_pWnd) m_pWnd->Destroy();
  m_pWnd = nullptr;
}
void CGameApp::DeleteGameMgr() {
  if (m_pGameMgr) m_pGameMgr->Term();
  m_pGameMgr = nullptr;
}
