/*
 * Checks the body of a saved game: its layout in blocks, the round trip, and the refusal of bodies
 * that are cut, out of range or too big for their buffer. WritePlayBody reports where each block
 * ends, and the tests use those ends to measure blocks, to name a differing one and to choose
 * where to cut. Much of what is saved is shared game state rather than part of CPlayState, so
 * loading into a second play state also changes the town, money and clock that the first one sees.
 */
#include "gameplay/play/PlaySave.h"
#include "shell/saves/SaveGame.h"
#include "tests/gameplay/play/PlayTestSupport.h"

namespace {

// Measures a component by letting it save alone into a scratch buffer; a refused save counts as 0
// bytes.
template <class T>
size_t WrittenBy(const T& o) {
  std::vector<BYTE> b(200000);
  BYTE* e = o.Save(b.data(), b.data() + b.size());
  return e ? static_cast<size_t>(e - b.data()) : 0;
}

}  // namespace

TEST_F(PlayTest, EveryBlockOfTheBodyHasItsSize) {
  std::vector<BYTE> buf(200000);
  BYTE* ends[kPlayBodyBlocks] = {};
  BYTE* e = WritePlayBody(play, buf.data(), buf.data() + buf.size(), ends);
  ASSERT_NE(e, nullptr);
  // The fixed sizes; the blocks that are "as written" measure what their
  // component writes on its own.
  const size_t kSizes[kPlayBodyBlocks] = {4,
                                          4,
                                          640,
                                          4,
                                          188,
                                          188,
                                          10648,
                                          152,
                                          CPerson::kSavedSize,
                                          CPerson::kSavedSize,
                                          WrittenBy(GetBar()),
                                          140,
                                          WrittenBy(GetGoalMgr()),
                                          WrittenBy(GetTalkLibrary()),
                                          WrittenBy(GetTutorial()),
                                          0,
                                          CAmbientPlayer::kSaveSize,
                                          WrittenBy(GetMailMgr()),
                                          212};
  // Each size is the distance from the previous block's end, so the first block ends at 4 and the
  // third at 4 + 4 + 640 = 648. The sixteenth is empty and ends where the fifteenth does.
  BYTE* prev = buf.data();
  for (int i = 0; i < kPlayBodyBlocks; ++i) {
    ASSERT_NE(ends[i], nullptr) << "block " << i + 1;
    EXPECT_EQ(static_cast<size_t>(ends[i] - prev), kSizes[i]) << "block " << i + 1;
    prev = ends[i];
  }
  // Nothing may follow the last block.
  EXPECT_EQ(prev, e);
}

TEST_F(PlayTest, SaveLoadSaveGivesTheSameBytes) {
  play.RestoreSubStates(PLAYSUB_RUN, 1234, 0, 0, 0, 0, std::vector<int32_t>(3).data(), std::vector<int32_t>(5).data());
  GetPlayGame().nLevelTime = 77000;
  GetPlayGame().nTimeRemaining = 523000;
  const std::vector<BYTE> a = Save(play);
  // Change the live game, then restore it in another play state.
  Res().AddMoney(999);
  // These values differ from the saved ones, so the checks after the load can't pass on leftovers.
  map.GetPlot(1)->SetState(PLOT_NORMAL);
  GetPlayGame().nLevelTime = 5;
  SetGameTime(1);
  CPlayState other;
  ASSERT_EQ(other.LoadGameData(a.data(), a.data() + a.size()), a.data() + a.size());
  EXPECT_EQ(GetGameTime(), 50000u);  // the clock comes first
  // The load replaces the money instead of adding to it; the 999 is gone.
  EXPECT_EQ(Res().GetMoney(), 12345);
  EXPECT_EQ(map.GetPlot(1)->m_nState, PLOT_FORSALE);
  EXPECT_EQ(GetPlayGame().nLevelTime, 77000);
  EXPECT_STREQ(GetPlayGame().sGameId, "{0123-4567}");
  EXPECT_TRUE(GetPlayGame().bRestored);
  const std::vector<BYTE> b = Save(other);
  // The sizes must agree before the comparison, since this form of mismatch reads as many bytes
  // from b as a has.
  ASSERT_EQ(b.size(), a.size());
  const auto diff = std::mismatch(a.begin(), a.end(), b.begin());
  if (diff.first != a.end()) {
    // Name the block that differs.
    std::vector<BYTE> buf(200000);
    BYTE* ends[kPlayBodyBlocks] = {};
    WritePlayBody(other, buf.data(), buf.data() + buf.size(), ends);
    // Counts the blocks that end at or before the differing byte, so numbering starts at 0: byte 5
    // lies past the first end, 4, but not the second, 8, and gives 1.
    int block = 0;
    while (block < kPlayBodyBlocks && ends[block] && ends[block] - buf.data() <= diff.first - a.begin()) ++block;
    ADD_FAILURE() << "first difference at byte " << (diff.first - a.begin()) << ", in block " << block;
  }
}

TEST_F(PlayTest, GoalsMetResumesWithItsDelayedSubStateAndDueTime) {
  const int32_t pending[3] = {}, tip[5] = {};
  play.RestoreSubStates(PLAYSUB_GOALSMET, 900, PLAYSUB_EARNINGS, 52100, 0, 0, pending, tip);
  const std::vector<BYTE> a = Save(play);
  CPlayState other;
  ASSERT_NE(other.LoadGameData(a.data(), a.data() + a.size()), nullptr);
  EXPECT_EQ(other.GetSub(), PLAYSUB_GOALSMET);
  EXPECT_EQ(other.GetMsInSub(), 900);
  EXPECT_EQ(other.GetDelayedSub(), PLAYSUB_EARNINGS);
  // The due time is kept as the same clock value, not worked out anew from the time of loading.
  EXPECT_EQ(other.GetDelayedSubDue(), 52100);
}

TEST_F(PlayTest, AClickBlockDeadlineReadsAsExpired) {
  IgnoreMapClicksFor(5000);
  const std::vector<BYTE> a = Save(play);
  // Saving leaves the block in force; it is the load that ends it.
  ASSERT_TRUE(AreMapClicksBlocked());
  ASSERT_NE(play.LoadGameData(a.data(), a.data() + a.size()), nullptr);
  EXPECT_FALSE(AreMapClicksBlocked());
}

// Every refused body leaves the live game as it was: cut at every block
// end and short of it, and with values out of their ranges.
TEST_F(PlayTest, RefusedBodiesLeaveTheLiveGameUntouched) {
  const std::vector<BYTE> body = Save(play);
  BYTE* ends[kPlayBodyBlocks] = {};
  std::vector<BYTE> scratch(body.size());
  ASSERT_NE(WritePlayBody(play, scratch.data(), scratch.data() + scratch.size(), ends), nullptr);
  // Counted back from the end, because some blocks before the trailer vary in size.
  const size_t nTrailer = body.size() - CPlayState::kTrailerSize;
  struct Poke {
    size_t at;
    int32_t value;
  };
  // The first offset, 1028, is where the seventh block starts; the others are 4-byte fields of the
  // trailer, such as 39 * 4 = 156 bytes in.
  const Poke kPokes[] = {
      {8 + 640 + 4 + 188 + 188, 25},  // 25 plots
      {nTrailer + 0 * 4, 0},          // level 0
      {nTrailer + 39 * 4, 3},         // sub-state 3
      {nTrailer + 41 * 4, 4},         // delayed sub-state 4
      {nTrailer + 36 * 4, -1},        // time remaining below 0
  };
  std::vector<std::vector<BYTE>> bad;
  for (int i = 0; i < kPlayBodyBlocks; ++i) {
    const size_t end = static_cast<size_t>(ends[i] - scratch.data());
    // Each cut drops the last byte of a block, so the first body is 3 bytes long. The check keeps
    // end - 1 from wrapping round.
    if (end > 0) bad.emplace_back(body.begin(), body.begin() + static_cast<long>(end - 1));
  }
  for (const Poke& p : kPokes) {
    std::vector<BYTE> b = body;
    std::memcpy(b.data() + p.at, &p.value, 4);
    bad.push_back(b);
  }
  Res().AddMoney(1);  // the live game differs from the body
  const std::vector<BYTE> live = Save(play);
  for (size_t i = 0; i < bad.size(); ++i) {
    CPlayState other;
    EXPECT_EQ(other.LoadGameData(bad[i].data(), bad[i].data() + bad[i].size()), nullptr) << "body " << i;
    // A body applied even in part would show here: its money is one less than the live game's.
    EXPECT_EQ(Save(play), live) << "body " << i;
  }
}

TEST_F(PlayTest, AnOversizeBodyIsRefusedByItsWriter) {
  const std::vector<BYTE> a = Save(play);
  // One byte short is enough for a refusal, as is having no buffer at all.
  std::vector<BYTE> small(a.size() - 1);
  EXPECT_EQ(play.SaveGameData(small.data(), small.data() + small.size()), nullptr);
  EXPECT_EQ(play.SaveGameData(nullptr, nullptr), nullptr);
  EXPECT_LE(a.size(), CSaveFile::kMaxCheckpoint);
}
