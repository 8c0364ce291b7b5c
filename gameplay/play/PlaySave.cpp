// The saved game body: the model's blocks in a fixed order and the play
// state's trailer. Loading reads the whole body into spare records first and
// touches the live game only once every block has read.
#include "gameplay/play/PlaySave.h"

#include <cstring>
#include <memory>

#include "gameplay/bar/Bar.h"
#include "gameplay/core/PlayStats.h"
#include "gameplay/core/SaveBlock.h"
#include "gameplay/goals/GoalMgr.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/mail/MailMgr.h"
#include "gameplay/map/MapEngine.h"
#include "gameplay/map/MapMgr.h"
#include "gameplay/market/MarketEvents.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "gameplay/play/PlayState.h"
#include "gameplay/resources/PlayerResources.h"
#include "gameplay/tutorial/Tutorial.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/CheatCodes.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/log/LogSystem.h"

namespace {

// The values of the trailer, in their saved order.
struct Trailer {
  // Zero-filled, so a slot that is not set is written as 0.
  int32_t v[CPlayState::kTrailerValues] = {};
};

// The numbers are both the index into v and the position in the saved body, so inserting or moving
// a name changes the format. The game id takes slots 20 to 35, which is 16 values of 4 bytes for
// its 64 characters, and TR_TIME_REMAINING goes on at 36.
enum ETrailer {
  TR_LEVEL = 0,
  TR_ADJUST,
  TR_RESERVED,
  TR_START_LEVEL,
  TR_LEVEL_STARTED,
  TR_LEVEL_START_TIME,
  TR_CHEATED,
  TR_DEBUG,
  TR_NO_AUTOSAVE,
  TR_FIRST_FRAME,
  TR_LEFT_DOWN,
  TR_RIGHT_DOWN,
  TR_KEY_DOWN,
  TR_LEVEL_ENDED,
  TR_CLICK_DEADLINE,
  TR_DEBUG_B,
  TR_TO_GLOBE,
  TR_KEEP_GAME,
  TR_START_LOW,
  TR_START_HIGH,
  TR_GAME_ID,  // 16 values
  TR_TIME_REMAINING = 36,
  TR_LEVEL_TIME,
  TR_MUSIC,
  TR_SUB,
  TR_MS_IN_SUB,
  TR_DELAYED_SUB,
  TR_DELAYED_SUB_DUE,
  TR_DELAYED_CMD,
  TR_DELAYED_CMD_DUE,
  TR_PENDING,  // 3 values
  TR_TIP = 48  // 5 values
};
// Ties the enum to the class constant: 48 + 5 makes 53 values, and a change to one side alone
// stops the build.
static_assert(TR_TIP + 5 == CPlayState::kTrailerValues, "trailer layout");

// Writes a run of integers as one block and hands on what Finish returns, so that it fits the
// null-checked chain in WritePlayBody.
BYTE* PutInts(BYTE* p, BYTE* pEnd, std::initializer_list<int32_t> values) {
  CSaveOut out(p, pEnd);
  for (int32_t n : values) out.PutInt(n);
  return out.Finish();
}

// The value is stored before Finish tells whether the read succeeded, so callers must look at the
// returned pointer before they use n.
const BYTE* GetInt(const BYTE* p, const BYTE* pEnd, int32_t& n) {
  CSaveIn in(p, pEnd);
  n = in.GetInt();
  return in.Finish();
}

BYTE* SaveAmbient(BYTE* p, BYTE* pEnd) {
  // The ambient player takes a size instead of an end pointer. Without the order test a negative
  // difference would turn into a huge size_t.
  if (!p || pEnd < p) return nullptr;
  return GetAmbientPlayer().Save(p, static_cast<size_t>(pEnd - p));
}

}  // namespace

CCheatCodes& GetPlayDebugCodes() {
  // Created at the first call and kept until the program ends, so the codes outlive a single play
  // state; CPlayState::Init and Term decide when they are reset.
  static CCheatCodes s_Codes;
  return s_Codes;
}

// A chain in which every step runs only while p is not null, so the first block that does not fit
// ends the writing. The order of the blocks is the format: ParseBody and LoadGameData must read
// them in the same one.
BYTE* WritePlayBody(const CPlayState& play, BYTE* p, BYTE* pEnd, BYTE** apBlockEnds) {
  if (!p) return nullptr;
  int nBlock = 0;
  // Passes the pointer through and notes it as the end of the current block. The counter moves on
  // even without an array, and the bound keeps a further block from writing past the caller's
  // entries.
  auto mark = [&](BYTE* q) {
    if (apBlockEnds && nBlock < kPlayBodyBlocks) apBlockEnds[nBlock] = q;
    ++nBlock;
    return q;
  };
  const PlayGame& g = GetPlayGame();
  p = mark(PutInts(p, pEnd, {static_cast<int32_t>(GetGameTime())}));
  if (p) p = mark(PutInts(p, pEnd, {g.nTotalPlayTime}));
  if (p) p = mark(GetLevelMgr().Save(p, pEnd));
  if (p) p = mark(GetPlayDebugCodes().Save(p, pEnd));
  if (p) p = mark(GetGameStats().Save(p, pEnd));
  if (p) p = mark(GetLevelStats().Save(p, pEnd));
  if (p) p = mark(GetMapMgr().Save(p, pEnd));
  if (p) p = mark(GetPlayerResources().Save(p, pEnd));
  if (p) p = mark(GetMayor().Save(p, pEnd));
  if (p) p = mark(GetWorker().Save(p, pEnd));
  if (p) p = mark(GetBar().Save(p, pEnd));
  if (p) p = mark(GetMarketEvents().Save(p, pEnd));
  if (p) p = mark(GetGoalMgr().Save(p, pEnd));
  if (p) p = mark(GetTalkLibrary().Save(p, pEnd));
  if (p) p = mark(GetTutorial().Save(p, pEnd));
  // The empty block is still marked so that the later indices hold: entry 15 equals entry 14, and
  // the trailer stays the nineteenth block.
  if (p) p = mark(p);  // the signs write nothing
  if (p) p = mark(SaveAmbient(p, pEnd));
  if (p) p = mark(GetMailMgr().Save(p, pEnd));
  if (!p) return nullptr;

  Trailer t;
  int32_t* v = t.v;
  v[TR_LEVEL] = g.nLevel;
  v[TR_ADJUST] = g.nAdjust;
  v[TR_RESERVED] = g.nReservedTrailer;
  v[TR_START_LEVEL] = g.nStartLevel;
  v[TR_LEVEL_STARTED] = g.nLevelStarted;
  v[TR_LEVEL_START_TIME] = g.nLevelStartTime;
  v[TR_CHEATED] = g.bCheated;
  v[TR_DEBUG] = GetDebugSwitch();
  v[TR_NO_AUTOSAVE] = g.bNoAutoSave;
  v[TR_FIRST_FRAME] = g.bFirstFrame;
  v[TR_LEFT_DOWN] = g.bLeftDown;
  v[TR_RIGHT_DOWN] = g.bRightDown;
  v[TR_KEY_DOWN] = g.bKeyDown;
  v[TR_LEVEL_ENDED] = g.bLevelEnded;
  // An expired deadline is written as none.
  v[TR_CLICK_DEADLINE] = AreMapClicksBlocked() ? static_cast<int32_t>(GetMapClickBlockDeadline()) : 0;
  v[TR_DEBUG_B] = g.bDebugToggleB;
  v[TR_TO_GLOBE] = g.bReturnToGlobe;
  v[TR_KEEP_GAME] = g.bKeepGame;
  // The 64-bit start time is saved as two 32-bit halves, low half first; LoadGameData joins them
  // again.
  v[TR_START_LOW] = static_cast<int32_t>(g.nGameStartTime & 0xFFFFFFFFu);
  v[TR_START_HIGH] = static_cast<int32_t>(g.nGameStartTime >> 32);
  std::memcpy(&v[TR_GAME_ID], g.sGameId, sizeof(g.sGameId));
  v[TR_TIME_REMAINING] = g.nTimeRemaining;
  v[TR_LEVEL_TIME] = g.nLevelTime;
  v[TR_MUSIC] = GetMusicTrack();
  v[TR_SUB] = play.GetSub();
  v[TR_MS_IN_SUB] = play.GetMsInSub();
  v[TR_DELAYED_SUB] = play.GetDelayedSub();
  v[TR_DELAYED_SUB_DUE] = play.GetDelayedSubDue();
  v[TR_DELAYED_CMD] = play.GetDelayedCommand();
  v[TR_DELAYED_CMD_DUE] = play.GetDelayedCommandDue();
  for (int i = 0; i < 3; ++i) v[TR_PENDING + i] = play.GetReservedPending(i);
  for (int i = 0; i < 5; ++i) v[TR_TIP + i] = play.GetReservedTip(i);
  CSaveOut out(p, pEnd);
  // The trailer goes out in three runs: 20 integers, the 64 bytes of the id, then the 17 integers
  // from slot 36 to 52. ReadTrailer follows the same split.
  for (int i = 0; i < TR_GAME_ID; ++i) out.PutInt(v[i]);
  // The game id as its 64 bytes.
  out.PutText(g.sGameId, sizeof(g.sGameId));
  for (int i = TR_TIME_REMAINING; i < CPlayState::kTrailerValues; ++i) out.PutInt(v[i]);
  return mark(out.Finish());
}

BYTE* CPlayState::SaveGameData(BYTE* p, BYTE* pEnd) const { return WritePlayBody(*this, p, pEnd, nullptr); }

namespace {

// Everything a body holds, read into spare records.
struct ParsedBody {
  // These are objects of its own, apart from the ones behind the Get functions, so a body can be
  // tried in full before the running game is changed.
  int32_t nGameTime = 0;
  int32_t nTotalPlayTime = 0;
  CLevelMgr level;
  CCheatCodes codes;
  CPlayStats gameStats, levelStats;
  std::unique_ptr<CMapMgr> map = std::make_unique<CMapMgr>();
  CPlayerResources res;
  CPerson mayor, worker;
  CBar bar;
  CMarketEvents events;
  std::unique_ptr<CGoalMgr> goals = std::make_unique<CGoalMgr>();
  CTalkLibrary talks;
  CTutorial tutorial;
  CMailMgr mail;
  int32_t t[CPlayState::kTrailerValues] = {};
  char sGameId[64] = {};
};

// Reads the trailer and refuses values the game could not go on with. It serves both passes of
// LoadGameData, so the same limits hold for the trial and for the live load.
const BYTE* ReadTrailer(const BYTE* p, const BYTE* pEnd, ParsedBody& b) {
  CSaveIn in(p, pEnd);
  for (int i = 0; i < TR_GAME_ID; ++i) b.t[i] = in.GetInt();
  in.GetText(b.sGameId, sizeof(b.sGameId));
  for (int i = TR_TIME_REMAINING; i < CPlayState::kTrailerValues; ++i) b.t[i] = in.GetInt();
  // The stream is tested before the ranges, so that they judge only values that were really read.
  if (!in.Ok()) return nullptr;
  const int32_t* v = b.t;
  // Ranges: levels, the sub-states, the times.
  auto levelOk = [](int32_t n) { return n >= 1 && n <= 9999; };
  // A level of 0 or 10000 is refused, as are negative times. The current sub-state must be a known
  // one, while the delayed one may also be 0, which stands for none waiting.
  if (!levelOk(v[TR_LEVEL]) || !levelOk(v[TR_START_LEVEL]) || !IsPlaySubState(v[TR_SUB]) ||
      !(v[TR_DELAYED_SUB] == 0 || IsPlaySubState(v[TR_DELAYED_SUB])) || v[TR_TIME_REMAINING] < 0 ||
      v[TR_LEVEL_TIME] < 0 || v[TR_MS_IN_SUB] < 0 || v[TR_ADJUST] < 0)
    return nullptr;
  for (int i = 0; i < 3; ++i)
    if (v[TR_PENDING + i] != 0 && i == 0 && !IsPlaySubState(v[TR_PENDING])) return nullptr;
  return in.Finish();
}

// Reads every block of the body into b; null at the first that does not read.
const BYTE* ParseBody(const BYTE* p, const BYTE* pEnd, ParsedBody& b) {
  p = GetInt(p, pEnd, b.nGameTime);
  if (p) p = GetInt(p, pEnd, b.nTotalPlayTime);
  if (p) p = b.level.Load(p, pEnd);
  if (p) p = b.codes.Load(p, pEnd);
  if (p) p = b.gameStats.Load(p, pEnd);
  if (p) p = b.levelStats.Load(p, pEnd);
  if (p) p = b.map->Load(p, pEnd);
  if (p) p = b.res.Load(p, pEnd);
  // ReadBlock reports success as a truth value, so a failure is turned into null here to stop the
  // chain like any other block.
  if (p && !CPerson::ReadBlock(p, pEnd, b.mayor)) p = nullptr;
  if (p && !CPerson::ReadBlock(p, pEnd, b.worker)) p = nullptr;
  if (p) p = b.bar.Load(p, pEnd);
  if (p) p = b.events.Load(p, pEnd);
  if (p) p = b.goals->Load(p, pEnd);
  if (p) {
    const LevelInfo& info = b.level.GetInfo();
    // The first call chooses the talks for the level, the second reads their saved state. The
    // level block must therefore have been read already, since the level number, hood and mayor
    // come from it.
    b.talks.Load(b.level.GetLevel(), info.hood, info.mayor);
    p = b.talks.Load(p, pEnd);
  }
  if (p) p = b.tutorial.Load(p, pEnd);
  // The ambient block has a fixed size and is stepped over here, not parsed. This pass only makes
  // sure that it fits.
  if (p && (pEnd < p || static_cast<size_t>(pEnd - p) < CAmbientPlayer::kSaveSize)) p = nullptr;
  if (p) p += CAmbientPlayer::kSaveSize;
  if (p) p = b.mail.Load(p, pEnd);
  if (p) p = ReadTrailer(p, pEnd, b);
  return p;
}

}  // namespace

// Returns the position after the trailer, or null. A body that fails the trial pass leaves the
// running game as it was, and CPlayState::Init then leads the player to the globe or the title.
const BYTE* CPlayState::LoadGameData(const BYTE* p, const BYTE* pEnd) {
  if (!p || !pEnd || pEnd < p) return nullptr;
  // First every block into spare records, with the model quiet: nothing shows.
  {
    CQuietModelScope quiet;
    auto parsed = std::make_unique<ParsedBody>();
    if (!ParseBody(p, pEnd, *parsed)) {
      LogPrintf("CPlayState::LoadGameData() - The saved game does not read; nothing restored\n");
      return nullptr;
    }
  }
  // Then the live game: the clock first, so every later due time keeps its meaning.
  const BYTE* const pStart = p;
  int32_t n = 0;
  p = GetInt(p, pEnd, n);
  // Due times are kept on the game clock. A step due at 61500 in a game saved at 61000 still has
  // 500 ms to go once the clock is back at 61000.
  SetGameTime(static_cast<DWORD>(n));
  PlayGame& g = GetPlayGame();
  p = GetInt(p, pEnd, g.nTotalPlayTime);
  if (p) p = GetLevelMgr().Load(p, pEnd);
  if (p) p = GetPlayDebugCodes().Load(p, pEnd);
  if (p) p = GetGameStats().Load(p, pEnd);
  if (p) p = GetLevelStats().Load(p, pEnd);
  if (p) p = GetMapMgr().Load(p, pEnd);
  if (p) p = GetPlayerResources().Load(p, pEnd);
  // LoadPeople reads the mayor and the worker in one call, covering the two blocks that the trial
  // pass read one by one.
  if (p) p = LoadPeople(p, pEnd);
  if (p) p = GetBar().Load(p, pEnd);
  if (p) p = GetMarketEvents().Load(p, pEnd);
  if (p) p = GetGoalMgr().Load(p, pEnd);
  if (p) {
    const LevelInfo& info = GetLevelMgr().GetInfo();
    GetTalkLibrary().Load(GetLevelMgr().GetLevel(), info.hood, info.mayor);
    p = GetTalkLibrary().Load(p, pEnd);
  }
  if (p) p = GetTutorial().Load(p, pEnd);
  if (p) p = GetAmbientPlayer().Load(p, static_cast<size_t>(pEnd - p));
  if (p) p = GetMailMgr().Load(p, pEnd);
  // Only the trailer values and the game id of this record are used; its other members stay as
  // constructed.
  ParsedBody tail;
  if (p) p = ReadTrailer(p, pEnd, tail);
  if (!p) {
    // Only when a block reads differently the second time.
    LogPrintf("CPlayState::LoadGameData() - The saved game changed while loading (%i)\n", static_cast<int>(p - pStart));
    return nullptr;
  }
  // The play state's own fields are set only after the trailer has passed its checks. The saved
  // music track is not applied here: Init starts the track of the level's city.
  const int32_t* v = tail.t;
  g.nLevel = v[TR_LEVEL];
  g.nAdjust = v[TR_ADJUST];
  g.nReservedTrailer = v[TR_RESERVED];
  g.nStartLevel = v[TR_START_LEVEL];
  g.nLevelStarted = v[TR_LEVEL_STARTED];
  g.nLevelStartTime = v[TR_LEVEL_START_TIME];
  g.bCheated = v[TR_CHEATED] != 0;
  SetDebugSwitch(v[TR_DEBUG] != 0);
  g.bNoAutoSave = v[TR_NO_AUTOSAVE] != 0;
  g.bFirstFrame = v[TR_FIRST_FRAME] != 0;
  g.bLeftDown = v[TR_LEFT_DOWN] != 0;
  g.bRightDown = v[TR_RIGHT_DOWN] != 0;
  g.bKeyDown = v[TR_KEY_DOWN] != 0;
  g.bLevelEnded = v[TR_LEVEL_ENDED] != 0;
  // A tick count of another run means nothing here: the deadline has passed.
  ClearMapClickBlock();
  g.bDebugToggleB = v[TR_DEBUG_B] != 0;
  g.bReturnToGlobe = v[TR_TO_GLOBE] != 0;
  g.bKeepGame = v[TR_KEEP_GAME] != 0;
  // Both halves go through uint32_t first. A low half with its top bit set is a negative int32_t,
  // and widening it directly would fill the upper 32 bits with ones.
  g.nGameStartTime =
      (static_cast<uint64_t>(static_cast<uint32_t>(v[TR_START_HIGH])) << 32) | static_cast<uint32_t>(v[TR_START_LOW]);
  std::memcpy(g.sGameId, tail.sGameId, sizeof(g.sGameId));
  // The id comes from the file as 64 raw bytes, so the end mark is forced in case none was saved.
  g.sGameId[sizeof(g.sGameId) - 1] = 0;
  g.nTimeRemaining = v[TR_TIME_REMAINING];
  g.nLevelTime = v[TR_LEVEL_TIME];
  // This only copies the values. The step that belongs to the restored sub-state runs later, when
  // Init passes it to SetSub.
  RestoreSubStates(v[TR_SUB], v[TR_MS_IN_SUB], v[TR_DELAYED_SUB], v[TR_DELAYED_SUB_DUE], v[TR_DELAYED_CMD],
                   v[TR_DELAYED_CMD_DUE], &v[TR_PENDING], &v[TR_TIP]);
  g.nSubStateCopy = v[TR_SUB];
  // Must follow the level and time fields, because the timer sprite is created from the level time
  // and the sign pictures from the level.
  AfterLoad();
  g.bRestored = true;
  return p;
}
