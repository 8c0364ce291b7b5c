// The level signs' boards: the base that composes a board picture (header,
// the mayor's text, a picture) and the four kinds over it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/wintypes.h"
#include "shell/gamemgr/CommandIds.h"
#include "shell/gameutil/GameUtilText.h"

class CImageFrame;
class CImageSet;
struct TalkLine;

// Sprites of a sign.
constexpr int32_t kSignBoardId = 5801;
constexpr int32_t kSignPersonId = 5802;
constexpr int32_t kSignBlinkId = 5803;
constexpr int32_t kSignConfettiId = 5806;
constexpr int kSignBoardZ = 9000;
constexpr int kSignPersonZ = 9010;
constexpr int kSignBlinkZ = 9011;
constexpr int kSignButtonZ = 9020;
constexpr int kSignConfettiZ = 8000;
// Where a board rests, and its buttons' line below its centre.
constexpr int kSignRestX = 512;
constexpr int kSignRestY = 307;
constexpr int kSignButtonDy = 235;

class CSignBase {
 public:
  virtual ~CSignBase() = default;

  bool Init();
  void Term();
  void Reset();
  virtual int GetKind() const = 0;
  CImageSet* GetBoardImageSet() const;
  CImageFrame* GetBoardImage() const;
  virtual bool CreateButtons();
  bool ClearBoard();
  virtual bool Compose();
  bool DrawHeader();
  bool DrawPicture(const char* sSet, int nFrame);
  virtual bool SetTalkText(const char* sTalk);
  virtual bool DrawImage(const char* sSet, int nFrame, int x, int y, bool bKeyed);
  bool DrawText(const char* sText, const RECT& rc, int nFontAdjust);
  bool DrawBodyText(const char* sText, int nFontAdjust);
  RECT GetTextRect() const;
  TextStyle GetTextStyle() const;
  bool OnRestore();
  bool OnScreenChange();
  virtual void PlayAppearSound();
  bool AddButton(int nCommand, int x, int y, const char* sSet);

 protected:
  // The line of a talk this sign says: the talk's next line the first time,
  // the same one whenever the board is composed again (a screen change).
  // bSearch looks the talk up in every book (FindNextLine's order).
  const TalkLine* ChosenLine(const char* sTalk, bool bSearch = false);

 private:
  std::vector<std::pair<std::string, const TalkLine*>> m_Chosen;
};

class CSignIntro : public CSignBase {
 public:
  int GetKind() const override { return 1; }
  bool CreateButtons() override;
  bool Compose() override;
};

class CSignFail : public CSignBase {
 public:
  int GetKind() const override { return 2; }
  bool CreateButtons() override;
  bool Compose() override;
  void PlayAppearSound() override;
};

class CSignPass : public CSignBase {
 public:
  int GetKind() const override { return 3; }
  bool CreateButtons() override;
  bool Compose() override;
  void PlayAppearSound() override;
};

class CSignGift : public CSignBase {
 public:
  int GetKind() const override { return 4; }
  bool CreateButtons() override;
  bool Compose() override;
};

// Null outside 1-4.
std::unique_ptr<CSignBase> MakeSign(int nKind);

// The casual pass sign's time sentence for an elapsed level time, e.g.
// "You finished this town in 1 hour, 2 minutes and 3 seconds." (capitals in
// English). Built from localised pieces through the safe formatter.
bool MakePassTimeSentence(uint32_t nElapsedMs, char* sOut, size_t nSize);
