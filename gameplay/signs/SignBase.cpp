/*
 * Builds the picture of a level sign by drawing into a shared image frame, and adds the sign's
 * buttons to the play view. A Compose first copies the clean frame 0 over the working frame 1,
 * then draws header, text and pictures on top, so clearing has to come first. The base class
 * supplies the drawing steps and remembers the talk lines it picked; the derived kinds choose
 * content, buttons and sound. Since a restore or screen change just composes again, Compose must
 * be repeatable.
 */
#include "gameplay/signs/SignBase.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "gameplay/core/PlayPorts.h"
#include "gameplay/levels/LevelMgr.h"
#include "gameplay/people/Person.h"
#include "gameplay/people/Talks.h"
#include "shell/cues/SoundCues.h"
#include "shell/gamemgr/GameObjects.h"
#include "shell/gameutil/GameUtil.h"
#include "shell/gameutil/GameUtilImages.h"
#include "shell/gameutil/GameUtilSprites.h"
#include "shell/text/LocalText.h"
#include "zuv32/libs/ImageMgr/ImageMgr.h"
#include "zuv32/libs/QorGui/QorGui.h"
#include "zuv32/libs/QorGui/QorGuiImage.h"

namespace {

constexpr const char* kBoardSet = "GAME_SIGNS_MAYORMESSAGE";
constexpr DWORD kSignButtonFlags = QORGUI_HOVERABLE | QORGUI_STICKY_HOVER;

CImageSet* FindSet(const char* sName) {
  CImageMgr* images = GetGameImageMgr();
  return images && sName ? images->FindSet(sName) : nullptr;
}

bool IsCasual() { return GetLevelMgr().GetMode() == 1; }

// The talk's next line, or its first once they are used up.
const TalkLine* TalkLineOf(CTalk* pTalk) {
  if (!pTalk) return nullptr;
  const TalkLine* p = pTalk->NextLine();
  return p ? p : pTalk->FirstLine();
}

}  // namespace

bool CSignBase::Init() {
  Term();
  return true;
}
// The chosen talk lines are not cleared here; they last as long as the sign object.
void CSignBase::Term() { Reset(); }
void CSignBase::Reset() {}

CImageSet* CSignBase::GetBoardImageSet() const { return FindSet(kBoardSet); }

// Frame 1 is returned only if the clean frame 0 exists too: without it the board could not be
// wiped and drawings would pile up.
CImageFrame* CSignBase::GetBoardImage() const {
  CImageSet* set = GetBoardImageSet();
  if (!set || !set->GetFrame(0)) return nullptr;
  return set->GetFrame(1);
}

bool CSignBase::CreateButtons() { return true; }

bool CSignBase::ClearBoard() {
  CImageSet* set = GetBoardImageSet();
  CImageFrame* clean = set ? set->GetFrame(0) : nullptr;
  CImageFrame* board = GetBoardImage();
  if (!clean || !board) return false;
  // The smaller width and height keep the copy inside both frames: a 500x400 clean frame and a
  // 480x420 board give 480x400.
  const RECT rc = {0, 0, std::min(clean->GetWidth(), board->GetWidth()),
                   std::min(clean->GetHeight(), board->GetHeight())};
  return BlitFrameRect(board, rc, clean, rc);
}

bool CSignBase::Compose() {
  ClearBoard();
  return DrawHeader();
}

// The header frame equals the sign's kind, except that a pass sign (3) on a tutorial level outside
// casual mode uses frame 5.
bool CSignBase::DrawHeader() {
  int nFrame = GetKind();
  if (nFrame == 3 && !IsCasual() && GetLevelMgr().IsTutorialLevel()) nFrame = 5;
  return DrawImage("GAME_SIGNS_HEADERS", nFrame, 335, 69, false);
}

bool CSignBase::DrawPicture(const char* sSet, int nFrame) { return DrawImage(sSet, nFrame, 335, 410, false); }

// The talk name alone is the key, so the first call for a name settles its line whatever bSearch
// says later. A failed lookup is not stored and is tried again next time. The pointers lead into
// the talk library, whose lines must outlive the sign.
const TalkLine* CSignBase::ChosenLine(const char* sTalk, bool bSearch) {
  for (const auto& [name, line] : m_Chosen)
    if (name == sTalk) return line;
  const TalkLine* pLine = bSearch ? GetTalkLibrary().FindNextLine(sTalk) : TalkLineOf(GetTalkLibrary().FindTalk(sTalk));
  if (pLine) m_Chosen.emplace_back(sTalk, pLine);
  return pLine;
}

bool CSignBase::SetTalkText(const char* sTalk) {
  CTalk* pTalk = GetTalkLibrary().FindTalk(sTalk);
  const TalkLine* pLine = ChosenLine(sTalk);
  if (!pTalk || !pLine) return false;
  if (!DrawBodyText(pLine->text.c_str(), pLine->fontAdjust)) return false;
  // The mood belongs to the talk, not the line, and changes only once the text is drawn; a failure
  // leaves the mayor as he was.
  GetMayor().SetMood(pTalk->m_nMood);
  return true;
}

bool CSignBase::DrawImage(const char* sSet, int nFrame, int x, int y, bool bKeyed) {
  CImageFrame* board = GetBoardImage();
  CImageSet* set = FindSet(sSet);
  CImageFrame* src = set ? set->GetFrame(nFrame) : nullptr;
  if (!board || !src) return false;
  return bKeyed ? BlitFrameKeyed(board, src, x, y) : BlitFrame(board, src, x, y);
}

bool CSignBase::DrawText(const char* sText, const RECT& rc, int nFontAdjust) {
  CImageFrame* board = GetBoardImage();
  if (!board || !sText) return false;
  TextStyle style = GetTextStyle();
  // The adjustment is added to the base height of 850, so -100 draws at 750.
  style.nSizeY += nFontAdjust;
  return DrawTextIntoFrame(board, sText, rc, &style, 0);
}

bool CSignBase::DrawBodyText(const char* sText, int nFontAdjust) { return DrawText(sText, GetTextRect(), nFontAdjust); }

RECT CSignBase::GetTextRect() const { return RECT{59, 134, 478, 309}; }

TextStyle CSignBase::GetTextStyle() const {
  TextStyle s;
  std::snprintf(s.sFont, sizeof s.sFont, "%s", "Comic");
  s.nSizeX = 0;
  s.nSizeY = 850;
  s.colour = 0xFFFFFF;
  s.nOpacity = 255;
  s.nShadowX = 1;
  s.nShadowY = 1;
  s.shadowColour = 0;
  s.nShadowOpacity = 128;
  s.dwFlags = 0x800;
  return s;
}

bool CSignBase::OnRestore() { return Compose(); }
bool CSignBase::OnScreenChange() { return Compose(); }

void CSignBase::PlayAppearSound() { PlayNamedSound("GAME_SIGNFALLSTART"); }

// The command number doubles as the control's id. The button is deleted here if it cannot be set
// up or added, as no list holds it then.
bool CSignBase::AddButton(int nCommand, int x, int y, const char* sSet) {
  CQorGuiMgr* gui = GetPlayView().GetGuiList();
  if (!gui) return false;
  auto* b = new CQorGuiSpriteButton();
  if (!b->InitSpriteWithLogic(nCommand, x, y, kSignButtonZ, nCommand, GetGameEngine(), sSet, "SignButtonLogic",
                              kSignButtonFlags) ||
      !gui->Add(b, true)) {
    delete b;
    return false;
  }
  return true;
}

// ---- The kinds ----

bool CSignIntro::CreateButtons() {
  return AddButton(kCmdSignIntroContinue, 512, kSignRestY + kSignButtonDy, "GAME_BUTTONS_CONTINUE");
}

// Results of the single steps are ignored, so a missing picture or talk still leaves a sign with
// the rest on it.
bool CSignIntro::Compose() {
  ClearBoard();
  DrawHeader();
  SetTalkText("Intro");
  DrawPicture("GAME_SIGNS_GOALS", GetLevelMgr().GetLevel());
  return true;
}

bool CSignFail::CreateButtons() {
  // Both buttons are attempted before the results are combined; joining the calls with && would
  // skip the second when the first fails.
  const bool a = AddButton(kCmdSignFailRetry, 412, kSignRestY + kSignButtonDy, "GAME_BUTTONS_RETRY");
  const bool b = AddButton(kCmdSignFailQuit, 612, kSignRestY + kSignButtonDy, "GAME_BUTTONS_QUIT");
  return a && b;
}

bool CSignFail::Compose() {
  ClearBoard();
  DrawHeader();
  SetTalkText("Fail");
  return true;
}

void CSignFail::PlayAppearSound() { PlayNamedSound("GAME_LEVELFAIL"); }

bool CSignPass::CreateButtons() {
  const int y = kSignRestY + kSignButtonDy;
  // A single centred button, unless the clock reports a return to the globe and the city has
  // levels left; then two stand 100 to either side of the centre.
  if (!GetPlayClock().IsReturnToGlobe() || GetLevelMgr().IsLastLevelOfCity())
    return AddButton(kCmdSignPassContinue, 512, y, "GAME_BUTTONS_CONTINUE");
  const bool a = AddButton(kCmdSignPassContinue, 412, y, "GAME_BUTTONS_CONTINUE");
  const bool b = AddButton(kCmdSignPassGlobe, 612, y, "GAME_BUTTONS_GLOBE");
  return a && b;
}

bool CSignPass::Compose() {
  ClearBoard();
  DrawHeader();
  // Clamped because it is cast to unsigned below, where -1 would read as more than 1193 hours.
  const int nElapsed = std::max(0, GetPlayClock().GetLevelTime());
  if (!IsCasual()) {
    SetTalkText("Pass");
    // Widened before multiplying, as a 32-bit product overflows above 2147483 seconds. An expert
    // time of 90 s gives 90000 ms, and finishing in exactly that still counts.
    const long long nExpertMs = static_cast<long long>(GetLevelMgr().GetInfo().LevelExpertTimeSecs) * 1000;
    if (nElapsed <= nExpertMs && !GetLevelMgr().IsTutorialLevel()) {
      DrawImage("GAME_SIGNS_PERFECT", 1, 335, 397, true);
      if (const TalkLine* p = ChosenLine("LevelPerfect", true))
        DrawText(p->text.c_str(), RECT{84, 330, 325, 460}, p->fontAdjust);
    }
  } else {
    // Draws the text directly instead of through SetTalkText, because the time sentence is
    // appended; the mayor's mood is therefore not set here. Without a talk line the sentence still
    // appears.
    const TalkLine* pLine = ChosenLine("PassEndless");
    char sSentence[512];
    MakePassTimeSentence(static_cast<uint32_t>(nElapsed), sSentence, sizeof sSentence);
    char sText[1200];
    std::snprintf(sText, sizeof sText, "%s\n\n%s", pLine ? pLine->text.c_str() : "", sSentence);
    DrawBodyText(sText, pLine ? pLine->fontAdjust : 0);
  }
  if (GetDebugSwitch()) {
    char sElapsed[32], sLeft[32], sText[300];
    FormatTimeMs(sElapsed, static_cast<uint32_t>(nElapsed));
    FormatTimeMs(sLeft, static_cast<uint32_t>(std::max(0, GetLevelTimeLeftMs())));
    // This call only tests whether the localised format exists; either branch then overwrites
    // sText.
    if (GetLocalString("QXS_COMPLETION_TIME_REMAINING_FORMAT", sText, 2, nullptr) == 0)
      std::snprintf(sText, sizeof sText, "completion time: %s (remaining: %s)", sElapsed, sLeft);
    else
      FormatLocalString(sText, "QXS_COMPLETION_TIME_REMAINING_FORMAT", static_cast<const char*>(sElapsed),
                        static_cast<const char*>(sLeft));
    DrawText(sText, RECT{59, 460, 478, 475}, -100);
  }
  return true;
}

void CSignPass::PlayAppearSound() { PlayNamedSound("GAME_LEVELPASS"); }

bool CSignGift::CreateButtons() {
  return AddButton(kCmdSignGiftContinue, 512, kSignRestY + kSignButtonDy, "GAME_BUTTONS_CONTINUE");
}

bool CSignGift::Compose() {
  ClearBoard();
  DrawHeader();
  SetTalkText("Gift");
  DrawPicture("GAME_SIGNS_GIFTS", GetLevelMgr().GetInfo().city);
  return true;
}

// These numbers must match each class's GetKind, which also picks the header frame.
std::unique_ptr<CSignBase> MakeSign(int nKind) {
  switch (nKind) {
    case 1: return std::make_unique<CSignIntro>();
    case 2: return std::make_unique<CSignFail>();
    case 3: return std::make_unique<CSignPass>();
    case 4: return std::make_unique<CSignGift>();
    default: return nullptr;
  }
}

// Joins the parts in a fixed order: 3723000 ms splits into 1, 2 and 3, giving hour, minutes, the
// "and" text, seconds. Hours are dropped at 0, but minutes and seconds are not.
bool MakePassTimeSentence(uint32_t nElapsedMs, char* sOut, size_t nSize) {
  if (!sOut || nSize == 0) return false;
  int h = 0, m = 0, s = 0;
  SplitMsToHms(nElapsedMs, &h, &m, &s);
  char sTime[400] = "", sPart[128];
  if (h > 0) {
    FormatLocalString(sPart, h >= 2 ? "QXS_HOURS" : "QXS_HOUR", h);
    std::snprintf(sTime, sizeof sTime, "%s, ", sPart);
  }
  FormatLocalString(sPart, m == 1 ? "QXS_MINUTE" : "QXS_MINUTES", m);
  // strncat's limit excludes the terminator, hence the extra -1.
  std::strncat(sTime, sPart, sizeof sTime - std::strlen(sTime) - 1);
  char sAnd[64];
  CopyLocalString(sAnd, "QXS_AND");
  const size_t n = std::strlen(sTime);
  std::snprintf(sTime + n, sizeof sTime - n, " %s ", sAnd);
  FormatLocalString(sPart, s == 1 ? "QXS_SECOND" : "QXS_SECONDS", s);
  std::strncat(sTime, sPart, sizeof sTime - std::strlen(sTime) - 1);
  FormatLocalStringN(sOut, nSize, "QXS_ENDLESS_LEVEL_TIME", static_cast<const char*>(sTime));
  // Works byte by byte, so it is limited to English. The unsigned char cast matters: toupper is
  // undefined for negative values other than EOF.
  if (IsGameEnglish())
    for (char* p = sOut; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  const size_t nLen = std::strlen(sOut);
  // The full stop needs room for itself and the terminator: with 512 bytes, a text of 510 gets one
  // and a text of 511 stays as it is.
  if (nLen + 1 < nSize) {
    sOut[nLen] = '.';
    sOut[nLen + 1] = 0;
  }
  return true;
}
