// The missing-item audit over the global content: the archive folders the
// game manager loads at start-up, looked up the way the shell's dialogs,
// cues, music and logics look them up; and the headless game itself.
#include "zuv32/libs/Util/Audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/EmbeddedResources.h"
#include "platform/core/backend.h"
#include "platform/core/resources.h"
#include "tests/support/Guards.h"
#include "tests/support/RezBuilder.h"
#include "tests/support/SoundHost.h"
#include "tests/support/SurfacePage.h"
#include "zuv32/libs/Ani/Ani.h"
#include "zuv32/libs/DDrawMgr/Ddrawmgr.h"
#include "zuv32/libs/ImageMgr/ImageLoaders.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/QorText/QorFontFace.h"
#include "zuv32/libs/QorText/QorText.h"
#include "zuv32/libs/Qxm/Qxm.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Rez/RezMgr.h"
#include "zuv32/libs/SoundMgr/SoundMgr.h"
#include "zuv32/libs/Util/QorLog.h"

namespace fs = std::filesystem;

namespace {

// Collects the debugger channel's MISSING lines.
struct AuditSink : CQorLogSink {
  // Held for each append, so lines written by several threads at once cannot corrupt the list.
  std::mutex lock;
  std::vector<std::string> missing;
  void Write(const char* sText) override {
    std::lock_guard<std::mutex> hold(lock);
    // With a start position of 0, rfind can match only at the beginning, so a line that merely
    // contains the word further on is not collected. The line is kept with its newline, which the
    // expected texts include.
    if (std::string(sText).rfind("MISSING ", 0) == 0) missing.push_back(sText);
  }
};

// Image sets the dialogs, controls and number sprites use, with their frames.
struct SetFrames {
  const char* sName;
  // Both ends are included: 0 to 12 checks thirteen frames. A set whose frames have a gap takes
  // one row for each run, as QUITCONFIRMATION does for frames 1 and 16.
  int nFirst, nLast;
};
const SetFrames kGlobalSets[] = {{"GAME_BUTTONS_OK", 1, 4},
                                 {"GAME_BUTTONS_CANCEL", 1, 4},
                                 {"GAME_BUTTONS_YES", 1, 4},
                                 {"GAME_BUTTONS_NO", 1, 4},
                                 {"GAME_BUTTONS_NEXT", 1, 4},
                                 {"GAME_BUTTONS_BACK", 1, 4},
                                 {"GAME_BUTTONS_DLGNOTHANKS", 1, 4},
                                 {"GAME_BUTTONS_DLGSUBMIT", 1, 4},
                                 {"GAME_BUTTONS_SEND", 1, 4},
                                 {"GAME_BUTTONS_CONTINUEGAME", 1, 4},
                                 {"GAME_BUTTONS_NEWGAME", 1, 4},
                                 {"GAME_CHECKBOXES", 1, 4},
                                 {"GAME_SLIDERKNOB", 1, 2},
                                 {"GAME_MESSAGEBOXHEADERS_DEFAULT", 1, 1},
                                 {"GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", 1, 1},
                                 {"GAME_MESSAGEBOXHEADERS_QUITCONFIRMATION", 16, 16},
                                 {"GAME_MESSAGEBOXHEADERS_BRELLINGHAUS", 1, 1},
                                 {"GAME_MESSAGEBOXHEADERS_ENDCONFIRMATION", 16, 16},
                                 {"GAME_MESSAGEBOXHEADERS_ENDCONFIRMATION", 1, 1},
                                 {"GAME_NUMBERS_GOLD", 0, 12},
                                 {"GAME_NUMBERS_RED", 0, 12},
                                 {"GAME_NUMBERS_WHITE", 0, 12},
                                 {"GAME_NUMBERS_GREEN", 0, 12},
                                 {"GAME_NUMBERS_CLOCK", 0, 12},
                                 {"GAME_CURSORS", 1, 2},
                                 {"GAME_POPUPS_SIGN", 0, 1},
                                 {"GAME_POPUPS_BUTTONS_OK", 1, 4},
                                 {"GAME_POPUPS_BUTTONS_DISABLE", 1, 4},
                                 {"GAME_POPUPTIPS_BUTTONS_RESUMEGAME", 1, 4},
                                 {"GAME_POPUPTIPS_BUTTONS_DISABLETIPS", 1, 4},
                                 {"GAME_POPUPS_ARROWS_DIR1", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR2", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR3", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR4", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR6", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR7", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR8", 1, 1},
                                 {"GAME_POPUPS_ARROWS_DIR9", 1, 1}};

// Frames loaded on first use, from their own archive folders.
struct OnDemand {
  const char* sSet;
  int nFrame;
  // Passed to LoadFrame with the set name and the frame number, since these frames are fetched one
  // by one from the archive and not looked up in a loaded set.
  const char* sFolder;
};
const OnDemand kOnDemand[] = {{"GAME_MESSAGEBOXES", 1, "GAME_IMAGES_MESSAGEBOXES"},
                              {"GAME_MESSAGEBOXHEADERS_HIGHSCORES", 1, "GAME_IMAGES_MESSAGEBOXHEADERS_HIGHSCORES"}};

// The global sounds: the cues, the button sounds and those with replay limits.
const char* const kSounds[] = {"GAME_BUTTONCLICK",
                               "GAME_BUTTONGROW",
                               "GAME_DIALOGPOPUP",
                               "GAME_A_SHORT_SOUND",
                               "GAME_TICK",
                               "GAME_HOUSE_COLLECTRENT1",
                               "GAME_HOUSE_COLLECTRENT2",
                               "GAME_BAR_GOALCHECK",
                               "GAME_BAR_GOALUNCHECK",
                               "GAME_HOUSE_DAMAGEAPPEAR",
                               "GAME_BADCLICK",
                               "GAME_GAMEPLAYTIP",
                               "GAME_GAMEPLAYTIPNEXT",
                               "GAME_POPUPTIP",
                               "GAME_CHEAT",
                               "GAME_BONUSSIGNUP",
                               "GAME_BONUSSIGNDOWN",
                               "GAME_LEVELENDSLIDEINSTOP",
                               "GAME_LEVELENDSIGNFADEOUT",
                               "GAME_LEVELENDSIGNDISMISSWITHSTARS",
                               "GAME_LEVELENDSIGNDISMISS",
                               "GAME_LEVELENDBONUSSIGNZOOMIN",
                               "GAME_LEVELENDBONUSSIGNAWARD",
                               "GAME_GAMEOVERSLIDEIN",
                               "GAME_GAMEOVERSLIDEINSTOP",
                               "GAME_GAMEOVERSLIDEOUT",
                               "GAME_GAMEOVERFADEEOUT",
                               "GAME_POPUPTIPSIGNSLIDEIN",
                               "GAME_POPUPTIPSIGNSLIDESTOP",
                               "GAME_POPUPTIPSIGNFADEOUT",
                               "GAME_WORKINGDIALOG",
                               "GAME_LEVELPASS",
                               "GAME_LEVELFAIL",
                               "GAME_BUBBLEAPPEAR",
                               "GAME_BUBBLELEAVE",
                               "GAME_BUBBLEDISMISS",
                               "GAME_PERSONAPPEAR",
                               "GAME_PERSONLEAVE",
                               "GAME_BADBARBUTTONCLICK",
                               "GAME_SIGNFALLSTART",
                               "GAME_SIGNFALL",
                               "GAME_SIGNDOCK",
                               "GAME_SIGNCONFETTIAPPEAR",
                               "GAME_GLOBEBUTTONAPPEAR",
                               "GAME_GLOBECITYNAMEAPPEAR",
                               "GAME_GLOBEGIFTAPPEAR",
                               "GAME_GLOBEAWARDAPPEAR",
                               "GAME_JOBDRIVESTART",
                               "GAME_JOBWORKERARRIVE",
                               "GAME_MONEYADD",
                               "GAME_GOALSCOMPLETED"};
// Each name serves twice: as the item's path in the archive and as the name the sound is added
// under.
const char* const kMusic[] = {"MUSIC_TITLE", "MUSIC_GLOBE", "MUSIC_PLAY1", "MUSIC_PLAY2"};
const char* const kAnimations[] = {"GAME_CYCLE100", "GAME_CYCLE50", "GAME_FORWARD100", "GAME_NULL"};
const char* const kFonts[] = {"Arial", "Primary", "Title", "Comic Sans MS"};

// Turns an extension without its dot, such as "OGG", into the type number that GetItem and the
// archive builder use to tell items of the same name apart.
uint32_t Type(const char* sExt) {
  uint32_t t = 0;
  CRezMgr::ExtensionToType(sExt, std::strlen(sExt), &t);
  return t;
}

// An archive built from a staging folder, leaving out the paths given.
RezBuilder::Dir DirFromFolder(const fs::path& folder, const std::string& rel, const std::set<std::string>& skip) {
  RezBuilder::Dir d;
  d.name = rel.empty() ? "" : fs::path(rel).filename().string();
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
  // A directory iterator gives its entries in no fixed order; sorting them makes the built archive
  // the same on every run.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    const std::string r = rel.empty() ? p.filename().string() : rel + "/" + p.filename().string();
    // Tested before the descent, so naming a folder leaves out everything below it:
    // "GAME/IMAGES/BUTTONS/OK" drops all frames of that button, "GAME/IMAGES/CHECKBOXES/4.PNG" a
    // single one.
    if (skip.count(r)) continue;
    if (fs::is_directory(p)) {
      d.dirs.push_back(DirFromFolder(p, r, skip));
    } else {
      std::ifstream in(p, std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Drops the leading dot. Every staged file needs an extension, because substr(1) on an empty
      // string throws.
      const std::string ext = p.extension().string().substr(1);
      // The extension becomes the type and leaves the name: 4.PNG is stored as item "4" of type
      // PNG.
      d.items.emplace_back(p.stem().string(), Type(ext.c_str()), data);
    }
  }
  return d;
}

// Holds the managers that the content is loaded into, wired together but still empty after SetUp.
// A test first opens an archive with OpenEmbedded or OpenStagedWithout, then calls InitText or
// LoadAndLookUp, and at last compares Missing() with the lines it expects.
class GlobalContent : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TESSARINE_AUDIT", "1", 1);
    // The audit writes one line per kind and name, so what an earlier test in the same process
    // reported has to be forgotten, or the same item would stay unreported here.
    QorAuditReset();
    QorSetDebugSink(&sink);
    ASSERT_TRUE(testpage::StartImages(ddm, images, &engine));
    ASSERT_TRUE(images.SetTransparentColor(255, 0, 255));
    host.now = 100000;
    ASSERT_TRUE(StartTestSounds(device, sounds, host));
    ASSERT_TRUE(sounds.RegisterDecoder(&ogg));
    anis.SetSoundMgr(&sounds);
    g_bSoundOn = true;
    // Captioned pictures are QXM scripts, built as they load.
    saveAlpha = QxmAlphaEnabled;
    QxmAlphaEnabled = true;
    // Only the links are made here: rez is not yet open and text not yet initialised. Both must be
    // ready before the first captioned picture is loaded.
    files.SetMgr(&rez);
    qxm.SetFileSource(&files);
    qxm.SetText(&text);
    // Taken before the QXM decoder is registered, and released in TearDown only after images has
    // been terminated.
    decoderGuard.emplace(GetImageLoaderDecoder, SetImageLoaderDecoder, GetImageLoaderDecoder());
    ASSERT_TRUE(images.RegisterDecoder(&qxm));
  }
  // Runs after a fatal failure in SetUp as well, so the managers may be only partly started when
  // they are shut down here.
  void TearDown() override {
    text.Term();
    anis.Term();
    sounds.Clear();
    images.Term();
    ddm.Term(true);
    decoderGuard.reset();
    QxmAlphaEnabled = saveAlpha;
    // The sink is a member of the fixture, so the global pointer to it must be gone before the
    // fixture is destroyed.
    QorSetDebugSink(nullptr);
    unsetenv("TESSARINE_AUDIT");
    qwin::ClearResources();
  }

  bool OpenEmbedded() {
    TessInstallEmbeddedResources();
    return rez.Open(reinterpret_cast<HINSTANCE>(uintptr_t(1)), "MAIN");
  }
  bool OpenStagedWithout(const std::set<std::string>& skip) {
    // The archive is built into a member and not a local, so the memory handed to rez stays valid
    // as long as rez itself.
    bytes = RezBuilder().Build(DirFromFolder(fs::path(TESS_BINARY_DIR) / "assets/stage/MAIN", "", skip), "MAIN");
    return rez.OpenMemory(bytes.data(), bytes.size());
  }

  // The text system with the config file's fonts and the language file's
  // texts (sLanguage: the language file's path in the archive, or empty).
  void InitText(const char* sLanguage = "INFO/LANG-ENGLISH.QXF") {
    ASSERT_TRUE(info.Load("INFO/CONFIG.QXF", &files));
    // With an empty path only the config file is loaded: fonts are known but caption texts are
    // not, which is the state MissingCaptionTextIsReported needs.
    if (*sLanguage) {
      ASSERT_TRUE(info.Load(sLanguage, &files));
    }
    ASSERT_TRUE(QorTextInitFreeType());
    ASSERT_TRUE(text.Init(&info, &files, "/usr/share/fonts/", true));
  }

  // Start-up loading and every lookup of the global content.
  void LoadAndLookUp() {
    InitText();
    // Names are built from the prefix, the separator and the path below the folder, so
    // GAME/IMAGES/BUTTONS/OK becomes the set GAME_BUTTONS_OK.
    EXPECT_GT(images.AddImageSetsFromDir(rez.GetDir("GAME_IMAGES"), "GAME", "_"), 0);
    EXPECT_GT(sounds.AddSoundsFromDir(rez.GetDir("GAME_SOUNDS"), "GAME", "_"), 0);
    EXPECT_GT(anis.AddAnisFromDir(rez.GetDir("GAME_ANIS"), "GAME", "_"), 0);
    for (const SetFrames& s : kGlobalSets) {
      CImageSet* set = images.FindSet(s.sName);
      // A set that was not found has no frames checked: without GAME_BUTTONS_OK there is one image
      // line and not four frame lines after it. A set that exists gets a line for each frame it
      // lacks.
      for (int f = s.nFirst; set && f <= s.nLast; ++f)
        if (!set->GetFrame(f)) QorAuditMissingFrame(s.sName, f);
    }
    for (const OnDemand& d : kOnDemand) images.LoadFrame(d.sSet, d.nFrame, &rez, d.sFolder);
    // The results of this and of the animation lookup are not used: the lookup itself reports a
    // name it cannot find.
    for (const char* s : kSounds) sounds.PlayByName(s);
    for (const char* m : kMusic) {
      // As the ambient player loads a track: WAV, else OGG.
      CRezItem* item = rez.GetItem(m, Type("WAV"));
      if (!item) item = rez.GetItem(m, Type("OGG"));
      // One line covers both cases, a track found in neither format and a track the sound manager
      // does not accept.
      if (!item || !sounds.AddSound(m, item)) QorAuditMissing("sound", m);
    }
    for (const char* a : kAnimations) anis.FindAni(a);
    // A plain archive lookup reports nothing by itself, as the WAV attempt for an OGG track shows,
    // so these items need an explicit report.
    if (!rez.GetItem("LOADING_SCREENS_LOADING", Type("JPG"))) QorAuditMissing("image", "LOADING_SCREENS_LOADING");
    if (!rez.GetItem("ICON_TESSARINE", Type("PNG"))) QorAuditMissing("image", "ICON_TESSARINE");
    // Fonts as the text system maps them from the config file.
    for (const char* f : kFonts) text.FindFont(f);
  }

  // Joins the lines in the order they came, so a comparison checks order and repeats as well as
  // names.
  std::string Missing() {
    std::string all;
    for (const std::string& m : sink.missing) all += m;
    return all;
  }

  AuditSink sink;
  CDirectDrawMgr ddm;
  CEngineLinks engine;
  CImageMgr images;
  CSoundDevice device;
  TestSoundHost host;
  COggVorbisDecoder ogg;
  CSoundMgr sounds;
  CAniMgr anis;
  CQorInfo info;
  CQorText text;
  // Declared before rez and therefore destroyed after it, as rez may be opened over this memory.
  std::string bytes;
  CRezMgr rez;
  CRezFileSource files;
  CQxmDecoder qxm;
  bool saveAlpha = false;
  // Optional, so that SetUp can choose when the guard begins and TearDown when it ends, instead of
  // the fixture's lifetime deciding both.
  std::optional<HostGuard<CImageDecoder>> decoderGuard;
};

TEST_F(GlobalContent, NothingIsMissing) {
  ASSERT_TRUE(OpenEmbedded());
  LoadAndLookUp();
  EXPECT_EQ(Missing(), "");
}

// The same content taken from the staging folder, less what the test removes.
TEST_F(GlobalContent, RemovedItemsAreReported) {
  // Covers a whole image set, one frame of a set that otherwise stays, a sound, a music track, an
  // animation and a folder loaded on demand, so that each way of reporting is exercised.
  ASSERT_TRUE(
      OpenStagedWithout({"GAME/IMAGES/BUTTONS/OK", "GAME/IMAGES/CHECKBOXES/4.PNG", "GAME/SOUNDS/BUTTONCLICK.OGG",
                         "MUSIC/GLOBE.OGG", "GAME/ANIS/NULL.ANI", "GAME/IMAGES/MESSAGEBOXES"}));
  LoadAndLookUp();
  // GAME_CHECKBOXES still has frames 1 to 3, so it gets a frame line, while GAME_BUTTONS_OK is
  // gone as a whole and gets an image line.
  EXPECT_EQ(Missing(),
            "MISSING image GAME_BUTTONS_OK\n"
            "MISSING frame GAME_CHECKBOXES 4\n"
            "MISSING image GAME_MESSAGEBOXES\n"
            "MISSING sound GAME_BUTTONCLICK\n"
            "MISSING sound MUSIC_GLOBE\n"
            "MISSING animation GAME_NULL\n");
}

// A caption text left out of the language file: its pictures still load,
// without the caption, and the audit names the text.
TEST_F(GlobalContent, MissingCaptionTextIsReported) {
  ASSERT_TRUE(OpenEmbedded());
  InitText("");
  CRezItem* item = rez.GetItem("GAME_IMAGES_BUTTONS_OK_1", Type("QXM"));
  ASSERT_NE(item, nullptr);
  // The frame must exist although its caption is unknown: a missing text costs the caption only,
  // not the picture.
  EXPECT_NE(images.AddFrameFromItem(item, "GAME_BUTTONS_OK", 1, true), nullptr);
  EXPECT_EQ(Missing(), "MISSING text QXS_BUTTON_OK\n");
}

// A face whose file is missing falls back to its alternative without a word,
// so every file the [font] blocks name must be packed.
TEST_F(GlobalContent, EveryFontFileIsPacked) {
  ASSERT_TRUE(OpenEmbedded());
  ASSERT_TRUE(info.Load("INFO/CONFIG.QXF", &files));
  const CQorInfoType* fonts = info.FindType("font");
  ASSERT_NE(fonts, nullptr);
  for (size_t i = 0; i < fonts->GetBlockCount(); ++i)
    for (const char* key : {"file", "altfile"}) {
      const char* path = fonts->GetBlock(i)->GetString(key, nullptr);
      // A block may leave out either key; only a path that is given has to lead to a file.
      if (!path) continue;
      // Starts below any real size, so a load that never sets it also fails the size check.
      int size = -1;
      EXPECT_TRUE(files.Load(path, nullptr, &size)) << path;
      // The lower bound catches a file that is packed but empty or cut down to a stub.
      EXPECT_GT(size, 10000) << path;
    }
}

TEST_F(GlobalContent, StagedFolderMatchesTheArchive) {
  // With nothing left out, the staged content must pass the same lookups as the embedded archive.
  // This shows that the lines in RemovedItemsAreReported come from the removals and not from the
  // way the archive is built.
  ASSERT_TRUE(OpenStagedWithout({}));
  LoadAndLookUp();
  EXPECT_EQ(Missing(), "");
}

// The audit line itself: only with TESSARINE_AUDIT=1, once per kind and name.
TEST(Audit, OneLinePerMissingItem) {
  AuditSink sink;
  QorSetDebugSink(&sink);
  QorAuditReset();
  unsetenv("TESSARINE_AUDIT");
  // Reported once with the variable unset and once with it set to "0"; neither may leave a line,
  // so GAME_QUIET does not appear in the expected list.
  QorAuditMissing("sound", "GAME_QUIET");
  setenv("TESSARINE_AUDIT", "0", 1);
  QorAuditMissing("sound", "GAME_QUIET");
  setenv("TESSARINE_AUDIT", "1", 1);
  QorAuditMissing("sound", "GAME_LOUD");
  // The repeat is dropped, but the same name under another kind, in the next call, gets its own
  // line.
  QorAuditMissing("sound", "GAME_LOUD");
  QorAuditMissing("image", "GAME_LOUD");
  QorAuditMissingFrame("GAME_SET", 3);
  // The line break inside the name comes out as a space, which keeps the report to one line for
  // readers that go line by line.
  QorAuditMissing("text", "TWO\nLINES");
  // A null name is accepted and writes nothing: the expected list ends with the line before it.
  QorAuditMissing("text", nullptr);
  unsetenv("TESSARINE_AUDIT");
  // Detached before the check, because the sink is a local that the global pointer must not
  // outlive.
  QorSetDebugSink(nullptr);
  EXPECT_EQ(sink.missing, (std::vector<std::string>{"MISSING sound GAME_LOUD\n", "MISSING image GAME_LOUD\n",
                                                    "MISSING frame GAME_SET 3\n", "MISSING text TWO LINES\n"}));
}

// The game itself, headless, through the screens that exist.
TEST(GameRun, HeadlessRunReportsNothingMissing) {
  const fs::path exe = fs::path(TESS_BINARY_DIR) / "tessarine";
  if (!fs::exists(exe)) GTEST_SKIP() << "the game is not built";
  // The clock value in the name gives each run a folder of its own, so no profile or output of an
  // earlier run is picked up.
  const fs::path dir =
      fs::temp_directory_path() /
      ("tessarine-audit-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir / "data");
  const fs::path script = fs::path(TESS_SOURCE_DIR) / "tests/assets/audit_run.txt";
  // The shell changes into the new folder first, so err.txt and out.txt land there. The variables
  // are set for the game's process alone, and its data home lies inside the same folder, away from
  // the user's own files.
  const std::string cmd =
      "cd '" + dir.string() + "' && TESSARINE_AUDIT=1 TESSARINE_BACKEND=headless TESSARINE_SCRIPT='" + script.string() +
      "' TESSARINE_DATA_HOME='" + (dir / "data").string() + "' '" + exe.string() + "' 2> err.txt > out.txt";
  const int status = std::system(cmd.c_str());
  std::ifstream in(dir / "err.txt");
  std::string line, missing;
  // Only lines that begin with one of the words count, so other output on the error stream does no
  // harm. Text that overflows or overlaps fails the run just as a missing item does.
  while (std::getline(in, line))
    for (const char* word : {"MISSING ", "OVERFLOW ", "OVERLAP "})
      if (line.rfind(word, 0) == 0) missing += line + "\n";
  // Removed once the lines are in memory and before the checks, so a failing run leaves no folder
  // behind.
  fs::remove_all(dir);
  // Zero means that the shell changed folder, started the game and saw it exit with 0; a crash or
  // a failed start gives another value.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(missing, "");
}

}  // namespace
