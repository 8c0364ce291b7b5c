// A talking person at the edge of the screen with a speech bubble: the
// level's mayor and the worker on the play screen, the agent on the globe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

class CSprite;
class CTalk;

enum EPersonKind {
  PERSON_NONE = 0,
  PERSON_MAYOR_FIRST = 1,
  PERSON_MAYOR_LAST = 8,
  PERSON_AGENT = 9,
  PERSON_WORKER = 10
};

// Figure, blink and bubble depths.
constexpr int kPersonFigureZ = 2500;
constexpr int kPersonBlinkZ = 2501;
constexpr int kPersonBubbleZ = 2502;
// A line this long or longer (end less start) is sticky: clicks never skip it.
constexpr int kPersonStickyMs = 1999999;
constexpr int kPersonStickyTestMs = 1899999;

struct PersonSpriteIds {
  int32_t nFigure, nBlink, nBubble;
};

struct PersonBubbleKind {
  const char* sImageSet;
  POINT pos;
  RECT rcText;
  int nBaseSize;
};

class CPerson {
 public:
  static constexpr size_t kSavedSize = 643;
  static constexpr size_t kMaxTalkName = 63;
  static constexpr size_t kMaxText = 511;

  // Finds a talk by name; the talk library unless replaced.
  using TalkFinder = CTalk* (*)(const char* sName);
  static void SetTalkFinder(TalkFinder pfn);
  // Draws the current line into the bubble picture; the real drawing unless replaced.
  using BubbleDrawer = bool (*)(const CPerson& person);
  static void SetBubbleDrawer(BubbleDrawer pfn);

  // False for kinds outside 1-10; resets, sets the kind, shows the figure when asked.
  bool SetKind(int nKind, bool bShow);
  void Reset();
  // The named talk's next line after nDelay ms; false while a line shows,
  // for an unknown or used-up talk, or when the bubble cannot be drawn.
  bool Say(const char* sTalkName, int nDelay, bool bSticky);
  // Once per frame with the game clock and its frame delta.
  void Tick(int32_t nNow, int32_t nDelta);
  void Tick();
  void SkipLine();
  void ShortenLine(int nExtraMs);
  bool EndLine();
  bool SetMood(int nMood);
  bool RedrawBubble();

  std::string GetImageSet() const;
  POINT GetBlinkOffset() const;
  POINT GetFigurePos() const;
  PersonSpriteIds GetSpriteIds() const;
  const PersonBubbleKind& GetBubbleKind() const;
  bool ShowSprite();
  void RemoveSprites();
  // The bubble sprite is fading out.
  bool IsBubbleFadingOut() const;
  bool IsSticky() const { return m_nLineEnd - m_nLineStart >= kPersonStickyTestMs; }

  // The 643-byte block; null when it does not fit or does not read.
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);
  // Reads a block into r without side effects; advances p. False when it
  // does not fit or names no kind.
  static bool ReadBlock(const BYTE*& p, const BYTE* pEnd, CPerson& r);
  // Becomes the loaded record: sprites of the old kind go, the new ones come.
  void TakeLoaded(const CPerson& r);

  int32_t m_nKind = PERSON_NONE;
  int32_t m_nMood = 0;
  int32_t m_nMoodTime = 0;
  int32_t m_nIdleTime = 0;
  int32_t m_nLinesSaid = 0;
  bool m_bShowing = false;
  char m_sTalkName[65] = {};
  int32_t m_nLineStart = 0;
  int32_t m_nLineEnd = 0;
  int32_t m_nLineMood = 0;
  int32_t m_nBubbleKind = 0;
  int32_t m_nFontColor = 0;
  bool m_bVisible = false;
  bool m_bPinned = false;
  int32_t m_nAppearTime = 0;
  int32_t m_nLeaveTime = 0;
  char m_sLineText[512] = {};
  int32_t m_nLineFontAdjust = 0;

 private:
  bool DrawBubble() const;
  bool SayLine(CTalk* pTalk, int nNow, int nDelay, bool bSticky);
};

// The play screen's two persons; the globe's agent uses the mayor.
CPerson& GetMayor();
CPerson& GetWorker();
// The play screen's per-frame update, reset and saved blocks of both: the
// mayor's block, then the worker's. Loading takes neither unless both fit.
void TickPeople();
void ResetPeople();
BYTE* SavePeople(BYTE* p, BYTE* pEnd);
const BYTE* LoadPeople(const BYTE* p, const BYTE* pEnd);

// The real bubble drawing: frame 0 of the kind's set copied into frame 1 and
// the line drawn into it.
bool DrawPersonBubble(const CPerson& person);
// The same into the given set (frames 0 and 1 needed).
bool DrawPersonBubbleInSet(const CPerson& person, class CImageSet* pSet);

int PersonLogic(CSprite* pSprite);
int PersonBlinkLogic(CSprite* pSprite);
int PersonBubbleLogic(CSprite* pSprite);
