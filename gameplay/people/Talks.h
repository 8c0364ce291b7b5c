// What the talking people say: talk files loaded into books, looked up by
// talk name with a level's own file before the general ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CQorInfoBlock;

struct TalkLine {
  std::string text;  // at most 511 characters
  int32_t fontAdjust = 0;
};

enum ETalkMood { TALKMOOD_NORMAL = 0, TALKMOOD_LOOKING = 1, TALKMOOD_HAPPY = 2, TALKMOOD_CONCERNED = 3 };
enum ETalkBubble { TALKBUBBLE_SMALL = 0, TALKBUBBLE_LARGE = 1, TALKBUBBLE_WORKER = 2, TALKBUBBLE_GLOBE = 3 };

class CTalk {
 public:
  static constexpr int kMaxLines = 20;
  static constexpr size_t kMaxText = 511;
  static constexpr size_t kMaxName = 63;

  // Builds the talk from a talk-file block; false for a block without "text1".
  bool LoadFromBlock(const char* sName, const CQorInfoBlock& block, bool bUpperCase);

  // The next line (advancing), or null when the lines are used up.
  const TalkLine* NextLine();
  const TalkLine* FirstLine() const;
  // Puts the lines in the order the seed gives, starting from the file's
  // order (so a saved seed restores the same order). Reseeds the game's
  // random generator.
  void Shuffle(int nSeed);

  const std::string& GetName() const { return m_sName; }
  int GetLineCount() const { return m_nLineCount; }
  const TalkLine* GetLine(int i) const;

  std::string m_sName;
  std::vector<TalkLine> m_lines;
  int32_t m_nLineCount = 0;
  int32_t m_nNextLine = 0;
  bool m_bLoop = false;
  bool m_bChain = false;
  int32_t m_nMood = TALKMOOD_NORMAL;
  int32_t m_nShuffleSeed = 0;
  int32_t m_nBubbleKind = TALKBUBBLE_SMALL;
  int32_t m_nFontColor = 0;  // 0 normal, 1 red

 private:
  std::vector<TalkLine> m_fileLines;
};

class CTalkBook {
 public:
  static constexpr int kMaxTalks = 90;
  static constexpr size_t kMaxName = 63;

  void Clear();
  // Reads a talk file through the localised info-file loader.
  bool Load(const char* sName, const char* sPath);
  CTalk* FindTalk(const char* sName);

  std::string m_sName;
  std::vector<CTalk> m_talks;
};

class CTalkLibrary {
 public:
  static constexpr int kMaxBooks = 10;

  // The six books for a level, its neighbourhood and a person; false at the
  // first book that cannot be loaded (the earlier ones stay).
  bool Load(int nLevel, int nHood, int nPerson);
  void Clear();
  void Term() { Clear(); }

  CTalk* FindTalk(const char* sName);
  const TalkLine* FindNextLine(const char* sName);
  static int GetDisplayTime(const TalkLine* pLine);
  static int GetDisplayTime(const char* sText);

  int GetBookCount() const { return static_cast<int>(m_books.size()); }
  CTalkBook* FindBook(const char* sName);

  // The saved positions and shuffles; Load of the block runs after the
  // library has been loaded again for the same level.
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  std::vector<CTalkBook> m_books;
};

CTalkLibrary& GetTalkLibrary();
