/*
 * Turns talk files into lines of speech and hands them out one at a time. Loading a library reads
 * six files into books, each block with a first text becoming a talk, and lookups then go through
 * the books from the level's own to the general one. Each talk keeps its own read position, so
 * asking for a line changes state that the save block must carry. Texts are not saved: the files
 * have to be loaded first, and the saved positions and shuffle seeds are then laid over them.
 */
#include "gameplay/people/Talks.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "gameplay/core/SaveBlock.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorRand.h"
#include "zuv32/libs/Util/QorShuffleBag.h"
#include "zuv32/libs/Util/QorUtil.h"

namespace {

bool EqualNoCase(const char* a, const char* b) { return CompareTrimmed(a, b, true) == 0; }

// The index in the table is the ETalkMood value, so the words must stay in the enum's order. A
// word that matches none gives the normal mood.
int ParseMood(const char* s) {
  static const char* const kMoods[] = {"normal", "looking", "happy", "concerned"};
  for (int i = 0; i < 4; ++i)
    if (EqualNoCase(s, kMoods[i])) return i;
  return TALKMOOD_NORMAL;
}

int ParseBubble(const char* s) {
  static const struct {
    const char* name;
    int kind;
  } kBubbles[] = {{"default", 0}, {"small", 0}, {"large", 1}, {"worker", 2}, {"glober", 3}};
  for (const auto& b : kBubbles)
    if (EqualNoCase(s, b.name)) return b.kind;
  return TALKBUBBLE_SMALL;
}

int ClampInt(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

}  // namespace

// ---- CTalk ----

bool CTalk::LoadFromBlock(const char* sName, const CQorInfoBlock& block, bool bUpperCase) {
  // Checked before any member is touched, so a rejected block leaves the talk as it was.
  if (!block.FindEntry("text1")) return false;
  m_sName = std::string(sName ? sName : "").substr(0, kMaxName);
  m_fileLines.clear();
  for (int i = 1; i <= kMaxLines; ++i) {
    char sKey[32];
    std::snprintf(sKey, sizeof(sKey), "FontAdj%i", i);
    int nAdjust = block.GetInt(sKey, 0);
    std::snprintf(sKey, sizeof(sKey), "text%i", i);
    const char* sText = block.GetString(sKey, nullptr);
    // The first missing number ends the talk: with text1, text2 and text4 present, only two lines
    // are kept.
    if (!sText) break;
    TalkLine line;
    line.text = std::string(sText).substr(0, kMaxText);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented characters can have where char is signed.
    if (bUpperCase)
      for (char& c : line.text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    line.fontAdjust = nAdjust;
    m_fileLines.push_back(std::move(line));
  }
  // m_fileLines keeps the file's order as the source for Shuffle, while m_lines is the order that
  // gets spoken.
  m_lines = m_fileLines;
  m_nLineCount = static_cast<int32_t>(m_lines.size());
  m_nNextLine = 0;
  m_nMood = ParseMood(block.GetString("Mood", ""));
  m_nBubbleKind = ParseBubble(block.GetString("BubbleSize", ""));
  m_nFontColor = EqualNoCase(block.GetString("FontColor", ""), "red") ? 1 : 0;
  m_bLoop = block.GetBool("Loop", false);
  m_bChain = block.GetBool("Chain", false);
  // Zero means not shuffled. The random seed below is positive, which is what loading a save tests
  // for before it shuffles again.
  m_nShuffleSeed = 0;
  if (block.GetBool("Randomize", false)) {
    m_nShuffleSeed = RandomInt(1000, 9999);
    Shuffle(m_nShuffleSeed);
  }
  return true;
}

// Both bounds matter, since a restored save can set m_nLineCount lower than the number of lines
// held.
const TalkLine* CTalk::GetLine(int i) const {
  return (i >= 0 && i < m_nLineCount && i < static_cast<int>(m_lines.size())) ? &m_lines[i] : nullptr;
}

const TalkLine* CTalk::NextLine() {
  const TalkLine* p = GetLine(m_nNextLine);
  if (!p) return nullptr;
  ++m_nNextLine;
  // A looping talk of three lines gives 0, 1, 2 and then 0 again. Without the loop the position
  // stops at 3 and further calls return null.
  if (m_bLoop && m_nNextLine >= m_nLineCount) m_nNextLine = 0;
  return p;
}

const TalkLine* CTalk::FirstLine() const { return GetLine(0); }

void CTalk::Shuffle(int nSeed) {
  int nCount = static_cast<int>(m_fileLines.size());
  // Only the first m_nLineCount lines take part. The order depends on this count as well as on the
  // seed, so both must match to get the same order back.
  if (m_nLineCount < nCount) nCount = m_nLineCount;
  if (nCount < 2) return;
  QorSrand(static_cast<unsigned int>(nSeed));
  CShuffleBag bag;
  bag.Init(0, nCount - 1);
  for (int j = 0; j < nCount; ++j) m_lines[j] = m_fileLines[bag.GetNext(j, false)];
}

// ---- CTalkBook ----

void CTalkBook::Clear() {
  m_sName.clear();
  m_talks.clear();
}

bool CTalkBook::Load(const char* sName, const char* sPath) {
  Clear();
  m_sName = std::string(sName ? sName : "").substr(0, kMaxName);
  CQorInfo info;
  if (!LoadInfoFileLocalized(info, sPath)) return false;
  const bool bUpper = IsGameEnglish();
  for (size_t t = 0; t < info.GetTypeCount(); ++t) {
    CQorInfoType* pType = info.GetType(t);
    for (size_t b = 0; b < pType->GetBlockCount(); ++b) {
      // A full book still counts as loaded; the remaining blocks are dropped.
      if (static_cast<int>(m_talks.size()) >= kMaxTalks) return true;
      CTalk talk;
      // The talk is named after the type, not the block, so several blocks of one type share a
      // name and FindTalk returns the first of them.
      if (talk.LoadFromBlock(pType->GetName(), *pType->GetBlock(b), bUpper)) m_talks.push_back(std::move(talk));
    }
  }
  return true;
}

CTalk* CTalkBook::FindTalk(const char* sName) {
  if (!sName) return nullptr;
  for (CTalk& t : m_talks)
    if (EqualNoCase(t.m_sName.c_str(), sName)) return &t;
  return nullptr;
}

// ---- CTalkLibrary ----

namespace {
// Most specific book first. Lookups go by book name, so this order is independent of the one in
// which the books are loaded.
const char* const kSearchOrder[] = {"Level", "Person", "Hood", "Worker", "Glober", "General"};
}

void CTalkLibrary::Clear() { m_books.clear(); }

bool CTalkLibrary::Load(int nLevel, int nHood, int nPerson) {
  Clear();
  char sLevel[64], sHood[64], sPerson[64];
  std::snprintf(sLevel, sizeof(sLevel), "Talks\\Levels\\Level%i.qxf", nLevel);
  std::snprintf(sHood, sizeof(sHood), "Talks\\Hoods\\Hood%i.qxf", nHood);
  std::snprintf(sPerson, sizeof(sPerson), "Talks\\People\\Person%i.qxf", nPerson);
  // Saved blocks are matched to books by position, so changing this order would give one book's
  // saved values to another.
  const struct {
    const char* name;
    const char* path;
  } kBooks[] = {{"General", "Talks\\General.qxf"},
                {"Worker", "Talks\\Worker.qxf"},
                {"Glober", "Talks\\Glober.qxf"},
                {"Level", sLevel},
                {"Hood", sHood},
                {"Person", sPerson}};
  for (const auto& b : kBooks) {
    CTalkBook book;
    if (!book.Load(b.name, b.path)) return false;
    m_books.push_back(std::move(book));
  }
  return true;
}

CTalkBook* CTalkLibrary::FindBook(const char* sName) {
  for (CTalkBook& b : m_books)
    if (EqualNoCase(b.m_sName.c_str(), sName)) return &b;
  return nullptr;
}

// Stops at the first book that has the talk, even if its lines are used up, unlike FindNextLine.
CTalk* CTalkLibrary::FindTalk(const char* sName) {
  for (const char* sBook : kSearchOrder) {
    CTalkBook* pBook = FindBook(sBook);
    CTalk* pTalk = pBook ? pBook->FindTalk(sName) : nullptr;
    if (pTalk) return pTalk;
  }
  return nullptr;
}

// A used-up talk does not end the search: the next book with a talk of that name supplies the
// line. The line's talk moves on by one.
const TalkLine* CTalkLibrary::FindNextLine(const char* sName) {
  for (const char* sBook : kSearchOrder) {
    CTalkBook* pBook = FindBook(sBook);
    CTalk* pTalk = pBook ? pBook->FindTalk(sName) : nullptr;
    const TalkLine* pLine = pTalk ? pTalk->NextLine() : nullptr;
    if (pLine) return pLine;
  }
  return nullptr;
}

int CTalkLibrary::GetDisplayTime(const char* sText) {
  int nLen = sText ? static_cast<int>(std::strlen(sText)) : 0;
  if (nLen < 32) return 4500;
  if (nLen > 256) return 10500;
  // Between the limits the time grows with the length: 80 characters is halfway from 32 to 128 and
  // gives 7500, halfway from 4500 to 10500.
  return LerpClamped(32, 128, 4500, 10500, nLen);
}

int CTalkLibrary::GetDisplayTime(const TalkLine* pLine) { return GetDisplayTime(pLine ? pLine->text.c_str() : ""); }

// The order and widths of the fields must match Load below. The 64 bytes for the name hold its 63
// characters and the terminator.
BYTE* CTalkLibrary::Save(BYTE* p, BYTE* pEnd) const {
  CSaveOut out(p, pEnd);
  out.PutInt(static_cast<int32_t>(m_books.size()));
  for (const CTalkBook& b : m_books) {
    out.PutText(b.m_sName.c_str(), 64);
    out.PutInt(static_cast<int32_t>(b.m_talks.size()));
    for (const CTalk& t : b.m_talks) {
      out.PutInt(t.m_nLineCount);
      out.PutInt(t.m_nNextLine);
      out.PutFlag(t.m_bLoop);
      out.PutInt(t.m_nShuffleSeed);
      out.PutInt(t.m_nBubbleKind);
      out.PutInt(t.m_nFontColor);
    }
  }
  return out.Finish();
}

const BYTE* CTalkLibrary::Load(const BYTE* p, const BYTE* pEnd) {
  struct SavedTalk {
    int32_t lineCount, nextLine, loop, seed, bubble, color;
  };
  struct SavedBook {
    char name[64];
    std::vector<SavedTalk> talks;
  };
  // The whole block is read into temporaries first, so a bad count or a short block returns null
  // with the library unchanged.
  CSaveIn in(p, pEnd);
  int32_t nBooks = in.GetInt();
  if (!in.Ok() || nBooks < 0 || nBooks > kMaxBooks) return nullptr;
  std::vector<SavedBook> saved(static_cast<size_t>(nBooks));
  for (SavedBook& b : saved) {
    in.GetText(b.name, sizeof(b.name));
    int32_t nTalks = in.GetInt();
    if (!in.Ok() || nTalks < 0 || nTalks > CTalkBook::kMaxTalks) return nullptr;
    b.talks.resize(static_cast<size_t>(nTalks));
    for (SavedTalk& t : b.talks) {
      t.lineCount = in.GetInt();
      t.nextLine = in.GetInt();
      t.loop = in.GetInt();
      t.seed = in.GetInt();
      t.bubble = in.GetInt();
      t.color = in.GetInt();
    }
  }
  if (!in.Ok()) return nullptr;

  // Only the books and talks loaded again from the files take the saved
  // values, position by position.
  size_t nApply = saved.size() < m_books.size() ? saved.size() : m_books.size();
  for (size_t i = 0; i < nApply; ++i) {
    CTalkBook& book = m_books[i];
    book.m_sName = saved[i].name;
    size_t nTalks = saved[i].talks.size() < book.m_talks.size() ? saved[i].talks.size() : book.m_talks.size();
    for (size_t j = 0; j < nTalks; ++j) {
      const SavedTalk& s = saved[i].talks[j];
      CTalk& t = book.m_talks[j];
      // Set before the shuffle below, which uses it. A saved count of 8 for a talk that now has 5
      // lines becomes 5.
      t.m_nLineCount = ClampInt(s.lineCount, 0, static_cast<int>(t.m_lines.size()));
      t.m_nNextLine = s.nextLine;
      t.m_bLoop = s.loop != 0;
      t.m_nShuffleSeed = s.seed;
      t.m_nBubbleKind = ClampInt(s.bubble, 0, 3);
      t.m_nFontColor = ClampInt(s.color, 0, 1);
      // Shuffle starts from the file's order, so the new order picked while loading the files has
      // no effect on the restored one.
      if (t.m_nShuffleSeed > 0) t.Shuffle(t.m_nShuffleSeed);
    }
  }
  return in.Finish();
}

CTalkLibrary& GetTalkLibrary() {
  static CTalkLibrary s;
  return s;
}
