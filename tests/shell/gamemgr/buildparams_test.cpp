// Build parameters, version string, number formats, edition check and display flags.
#include <gtest/gtest.h>

#include <string>

#include "shell/gamemgr/GameMgr.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

namespace {

// Can be called repeatedly on one CQorInfo to layer blocks. A failed ASSERT leaves just this
// helper, not the test that called it.
void LoadText(CQorInfo& info, const std::string& text) {
  ASSERT_TRUE(info.LoadFromBuffer(text.data(), int(text.size())));
}

TEST(BuildParams, DefaultsWithoutAnyBlock) {
  CQorInfo info;
  // An unrelated block gives the parser valid input while leaving every build setting at its
  // default.
  LoadText(info, "[other]\nx=1\n");
  BuildParams p;
  // The second argument says whether the language is English; it flips the default of
  // bEnableImeOnlyInTextDialogs, as the second read with false shows.
  ReadBuildParams(info, true, p);
  EXPECT_EQ(p.sRegistryFolder, "Software\\Quorvane\\Tessarine");
  EXPECT_EQ(p.sVersionSuffix, "unl");
  EXPECT_EQ(p.sExternalTitleScreen, "title.jpg");
  EXPECT_TRUE(p.bDoTitleLogo2);
  EXPECT_EQ(p.nTitleLogo2X, 114);
  EXPECT_EQ(p.nTitleLogo2Y, 715);
  EXPECT_EQ(p.nEnableImeMinVersion, 1500);
  EXPECT_FALSE(p.bEnableImeOnlyInTextDialogs);  // English
  BuildParams q;
  ReadBuildParams(info, false, q);
  EXPECT_TRUE(q.bEnableImeOnlyInTextDialogs);
  EXPECT_EQ(MakeVersionString(p), "v1.3.unl");
}

TEST(BuildParams, PartnerOverridesBuildAndSkipLogoForcesLogo2Off) {
  struct Case {
    const char* partner;
    bool skip, logo2;
  } cases[] = {
      {"[PARTNER]\nSKIP_LOGO_1=true\nDO_LOGO_2=true\n", true, false},
      {"[PARTNER]\nSKIP_LOGO_1=true\n", true, false},
      {"[PARTNER]\nDO_LOGO_2=false\n", false, false},
      {"[PARTNER]\nTITLE_LOGO2_X=7\n", false, true},
  };
  for (const Case& c : cases) {
    CQorInfo info;
    LoadText(info, "[BUILD]\nDO_LOGO_2=true\nTITLE_LOGO2_X=50\nEXTERNAL_TITLE_SCREEN=b.jpg\n");
    // The second load adds to the first: b.jpg from the build block is still expected afterwards.
    LoadText(info, c.partner);
    BuildParams p;
    ReadBuildParams(info, true, p);
    EXPECT_EQ(p.bSkipLogo1, c.skip) << c.partner;
    EXPECT_EQ(p.bDoLogo2, c.logo2) << c.partner;
    EXPECT_EQ(p.sExternalTitleScreen, "b.jpg") << c.partner;
  }
  CQorInfo info;
  // Here both blocks arrive in one buffer, and the partner's 7 beats the build's 50.
  LoadText(info, "[BUILD]\nTITLE_LOGO2_X=50\n[PARTNER]\nTITLE_LOGO2_X=7\nEXTERNAL_LOADING_SCREEN=p.jpg\n");
  BuildParams p;
  ReadBuildParams(info, true, p);
  EXPECT_EQ(p.nTitleLogo2X, 7);
  EXPECT_EQ(p.sExternalLoadingScreen, "p.jpg");
}

TEST(BuildParams, VersionStringTakesTheSuffixesInOrder) {
  struct Case {
    const char *partner, *build, *localize, *expected;
  } cases[] = {
      {"", "", "", "v1.3"},           {"", "unl", "", "v1.3.unl"}, {"pt", "unl", "de", "v1.3.pt.unl.de"},
      {"pt", "", "de", "v1.3.pt.de"}, {"", "", "fr", "v1.3.fr"},
  };
  for (const Case& c : cases) {
    BuildParams p;
    p.sPartnerVersionSuffix = c.partner;
    // Must be assigned even when empty, since ReadBuildParams falls back to "unl" and the first
    // row expects no suffix at all.
    p.sVersionSuffix = c.build;
    p.sLocalizeVersionSuffix = c.localize;
    EXPECT_EQ(MakeVersionString(p), c.expected);
  }
  CQorInfo info;
  LoadText(
      info,
      "[BUILD]\nVERSION_SUFFIX=abc\n[PARTNER]\nPARTNER_VERSION_SUFFIX=p1\n[LOCALIZE]\nLOCALIZE_VERSION_SUFFIX=l1\n");
  BuildParams p;
  ReadBuildParams(info, true, p);
  EXPECT_EQ(MakeVersionString(p), "v1.3.p1.abc.l1");
}

TEST(BuildParams, LongTextsAreCut) {
  CQorInfo info;
  // 3000 characters exceed the limit, and the result must be exactly kMaxBuildText long, not empty
  // or rejected.
  LoadText(info, "[BUILD]\nSURVEY_LINK=" + std::string(3000, 'a') + "\n");
  BuildParams p;
  ReadBuildParams(info, true, p);
  EXPECT_EQ(p.sSurveyLink.size(), kMaxBuildText);
}

TEST(BuildParams, CurrencyMultiplierOutsideItsRangeGivesOne) {
  struct Case {
    const char* value;
    int expected;
  } cases[] = {{"0", 1}, {"200000", 1}, {"100000", 100000}, {"3", 3}, {"", 1}, {"abc", 1}};
  // 100000 is accepted and 200000 is not; zero, empty and non-numeric text also fall back to 1
  // rather than being clamped to the nearest limit.
  for (const Case& c : cases) {
    CQorInfo info;
    LoadText(info, std::string("[string]\nID=CURRENCY_MULTIPLIER\nVAL=") + c.value + "\n");
    SetLocalTextSources(&info, nullptr);
    // The number format is global, so it is reset to defaults to keep the previous row's
    // multiplier from passing as this row's result.
    GetLocalNumberFormat() = LocalNumberFormat();
    ReadLocalNumberFormats();
    EXPECT_EQ(GetLocalNumberFormat().currencyMultiplier, c.expected) << c.value;
    // Detaches the text source before info, a local of this loop body, is destroyed; otherwise a
    // dangling pointer would remain.
    SetLocalTextSources(nullptr, nullptr);
  }
}

// Profiles are discarded when both names are set, differ without regard to case, and neither is
// "int" or "qor". So "abc" against "xyz" is discarded, but "abc" against "qor" is kept.
TEST(EditionCheck, Table) {
  struct Case {
    const char *stored, *build;
    bool discard;
  } cases[] = {
      {"", "unl", false},    {"unl", "unl", false}, {"UNL", "unl", false}, {"abc", "unl", true},
      {"int", "unl", false}, {"unl", "int", false}, {"qor", "unl", false}, {"abc", "qor", false},
      {"abc", "xyz", true},  {"QOR", "abc", false}, {"Int", "abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProfilesBelongToOtherEdition(c.stored, c.build), c.discard) << c.stored << " / " << c.build;
}

TEST(DisplayFlags, FromTheOptions) {
  // Against this first row, a false first argument adds 0x200 and a true second one removes 0x400.
  // The last row does both and adds 0x800 for the third: 0x1480 + 0x200 - 0x400 + 0x800 = 0x1A80.
  EXPECT_EQ(ComputeDisplayFlags(true, false, false), 0x1480u);
  EXPECT_EQ(ComputeDisplayFlags(false, false, false), 0x1680u);
  EXPECT_EQ(ComputeDisplayFlags(true, true, false), 0x1080u);
  EXPECT_EQ(ComputeDisplayFlags(false, true, true), 0x1A80u);
}

TEST(BuildTime, LooksLikeTheRuntimeDate) {
  std::string t = GetBuildTimeText();
  // Has to be an ASSERT, because the indexing below needs the length. The positions follow the C
  // asctime layout, such as "Mon Jan  1 12:34:56 2001", which is 24 characters without its
  // newline.
  ASSERT_GE(t.size(), 24u);
  EXPECT_EQ(t[3], ' ');
  EXPECT_EQ(t[13], ':');
  EXPECT_EQ(t[16], ':');
}

// Overlaps the EditionCheck table and adds pairs such as "abc" stored with an "int" build, and
// "INT" stored in full capitals.
TEST(Edition, OtherEditionsProfilesAreDiscarded) {
  struct Case {
    const char* stored;
    const char* build;
    bool discard;
  } cases[] = {
      {"abc", "unl", true},  {"int", "unl", false}, {"", "unl", false},    {"UNL", "unl", false},
      {"qor", "unl", false}, {"abc", "qor", false}, {"abc", "int", false}, {"INT", "abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProfilesBelongToOtherEdition(c.stored, c.build), c.discard) << c.stored << "/" << c.build;
}

}  // namespace
