// The letters of a mode's mail file and which one arrives next.
#pragma once

#include <memory>
#include <vector>

#include "gameplay/mail/Mail.h"
#include "platform/core/wintypes.h"

class CQorInfo;

// The mail files of the two modes.
constexpr const char* kCareerMailFile = "Mail\\CareerMail.qxf";
constexpr const char* kCasualMailFile = "Mail\\EndlessMail.qxf";

class CMailMgr {
 public:
  static constexpr int kMaxLetters = 200;

  CMailMgr();
  ~CMailMgr();

  // The mail file of the game mode (0 career, 1 casual); false when it
  // cannot be read (the list is then empty).
  bool Load(int nMode);
  // A letter per block of an info store, up to the limit; returns how many were added.
  int AddFromInfo(const CQorInfo& info);
  CMail* Add(const char* sText, int nMoney, int nMinLevel, int nMaxLevel, int nFontAdjust);
  void Clear();
  CMail* PickForLevel(int nLevel);
  CMail* FindTriggered(int nLevel);
  CMail* Next();
  CMail* First();
  int GetCount() const { return static_cast<int>(m_letters.size()); }
  CMail* Get(int i) const { return i >= 0 && i < GetCount() ? m_letters[i].get() : nullptr; }
  int GetCursor() const { return m_nCursor; }

  // Null when it does not fit; Load leaves the list as it was on bad data.
  BYTE* Save(BYTE* p, BYTE* pEnd) const;
  const BYTE* Load(const BYTE* p, const BYTE* pEnd);

 private:
  std::vector<std::unique_ptr<CMail>> m_letters;
  int32_t m_nCursor = 0;
};

CMailMgr& GetMailMgr();
