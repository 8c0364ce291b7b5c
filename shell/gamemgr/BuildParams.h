// The build's own values read from the info files, and the version texts
// made from them.
#pragma once

#include <cstddef>
#include <string>

class CQorInfo;

// ---- Build parameters ----

struct BuildParams {
  std::string sMoreGamesUrl;
  bool bMoreGamesButton = false;
  bool bQuorvaneButton = false;
  bool bDoEmailCapture = false;
  bool bRedundantEmailPost = false;
  std::string sEmailServer;
  std::string sEmailFile;
  std::string sEmailPostString;
  bool bSkipLogo1 = false;
  bool bDoLogo2 = false;
  bool bDoQuorvaneLogoUrl = false;
  int nMoreGamesButtonX = 0;
  int nMoreGamesButtonY = 0;
  std::string sRegistryFolder = "Software\\Quorvane\\Tessarine";
  std::string sVersionSuffix = "unl";
  std::string sChannelId;
  bool bDisableTitleScreenVersionDisplay = false;
  bool bForceDisableInternetHighScores = false;
  bool bRemoveInternetHighScoreTabs = false;
  bool bTellFriendButton = false;
  std::string sExternalLoadingScreen = "loading.jpg";
  std::string sExternalTitleScreen = "title.jpg";
  std::string sExternalLogo2Screen = "logo2.jpg";
  std::string sExternalTitleLogo2 = "titlelogo2.jpg";
  bool bDoSurveyLink = false;
  std::string sSurveyLink;
  bool bDoTitleLogo2 = true;
  int nTitleLogo2X = 114;
  int nTitleLogo2Y = 715;
  bool bEnableImeOnlyInTextDialogs = true;
  int nEnableImeMinVersion = 1500;
  std::string sPartnerVersionSuffix;
  std::string sLocalizeVersionSuffix;
};

// Text build values keep at most this many characters.
constexpr size_t kMaxBuildText = 1023;

// [BUILD], then the [PARTNER] and [LOCALIZE] overrides, each defaulting to
// the value already held. The IME default depends on the language.
void ReadBuildParams(const CQorInfo& info, bool bIsEnglish, BuildParams& p);
// "v1.3" and a "." + value for each non-empty partner, build and localise suffix.
std::string MakeVersionString(const BuildParams& p);
// The build's date and time as the C runtime prints a date ("Mon Jan  2 15:04:05 2006").
std::string GetBuildTimeText();
// True when profiles stored by the edition sStored must be discarded by the
// edition sBuild.
bool ProfilesBelongToOtherEdition(const std::string& sStored, const std::string& sBuild);
