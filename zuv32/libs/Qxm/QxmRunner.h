// Inside the QXM interpreter: the tokens of one line with their argument
// readers, and the runner that holds the target and the commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/imagekit/QorImage.h"

class CQorText;
class CQorInfoBlock;
class CRezFileSource;

namespace qxm {

// A rectangle in script co-ordinates (rows from the top), edges inclusive.
struct Rect {
  long left = 0, top = 0, right = 0, bottom = 0;
};

// C atoi rules: leading blanks, a sign, digits; anything else reads 0. Saturates.
int ParseInt(const std::string& s);
bool EqualNoCase(const std::string& a, const char* b);

// Splits one line into tokens: blanks and tabs separate, a backslash takes the
// next character literally, double quotes group.
std::vector<std::string> Tokenize(const std::string& line);

// The font fit's search: the first step of 0..nSteps at which bStop answers
// true (nSteps when none does). Long searches, or ones that start above a
// few hundred pixels, take bStop to hold from some step on and measure
// mostly near the small end.
int FindFitStep(int nSteps, int nStartSize, const std::function<bool(int)>& bStop);

class Args {
 public:
  explicit Args(std::vector<std::string> tokens) : m_tokens(std::move(tokens)) {}
  size_t Remaining() const { return m_tokens.size() - m_next; }
  bool Has() const { return Remaining() > 0; }
  const std::string& Next() { return m_tokens[m_next++]; }

  // Required forms answer false when the line has run out.
  bool Int(int* pValue);
  bool Colour(QorRGBA* pColour);  // three integers, each clamped to 0..255
  // Optional forms: missing tokens keep the default; a partial group is used up.
  void OptInt(int* pValue);
  void OptColour(QorRGBA* pColour);
  void OptBool(bool* pValue);  // "true"/"false"; any other token is used up
  // A keyword from a table of names (index + 1 is the value); unknown keeps the default.
  void OptKeyword(const char* const* names, int count, int* pValue);
  // Four integers ordered and clamped to width x height, else the whole image
  // (the tokens are used up).
  void OptRect(long width, long height, Rect* pRect);
  bool ReqRect(long width, long height, Rect* pRect);

 private:
  std::vector<std::string> m_tokens;
  size_t m_next = 0;
};

class Runner {
 public:
  Runner(CRezFileSource* pRez, CQorImage* pTarget, int nType, int nBpp, CQorText* pText)
      : m_pRez(pRez), m_img(*pTarget), m_nType(nType), m_nBpp(nBpp), m_pText(pText) {}

  int Run(const char* pScript, int nSize);

  // Reads and decodes a named picture; false when it cannot be found, read or decoded.
  bool LoadImage(const std::string& sName, CQorImage* pOut);

  // Commands. Each answers whether it did its work.
  bool StartSize(Args& a);
  bool StartImage(Args& a);
  bool Draw(Args& a);
  bool DrawTrans(Args& a);
  bool DrawAltMask(Args& a);
  bool Fill(Args& a);
  bool SetIfColor(Args& a);
  bool SetIfNotColor(Args& a);
  bool SetIfColorAndOnEdge(Args& a);
  bool SetIfColorAndNearColor(Args& a);
  bool RotateLeft(Args& a);
  bool RotateRight(Args& a);
  bool Rotate180(Args& a);
  bool Flip(Args& a);
  bool Mirror(Args& a);
  bool FlipInRegion(Args& a);
  bool MirrorInRegion(Args& a);
  bool Text(Args& a);
  bool TextAllImg(Args& a);
  bool TextRaw(Args& a);
  bool TextAllImgRaw(Args& a);
  bool RecolorRange(Args& a);
  bool Resample(Args& a);
  bool ResamplePercent(Args& a);
  bool Translate(Args& a);
  bool Rotate(Args& a);
  bool CreateMask(Args& a);
  bool FillMask(Args& a);
  bool SetMaskIfColor(Args& a);
  bool ComputeMaskFromColor(Args& a);
  bool Light(Args& a);
  bool Gamma(Args& a);

 private:
  enum class DrawKind { Plain, Trans, AltMask };
  bool DrawImage(Args& a, DrawKind kind);
  enum class SetIfMode { Equal, NotEqual, EqualOnEdge };
  bool SetIf(Args& a, SetIfMode mode);
  // The text commands: by id (per-text settings) or raw, in a given rect or the whole image moved.
  bool DrawTextCommand(Args& a, bool bRaw, bool bWholeImage);
  bool DrawTextImageKey(const CQorInfoBlock& block, const Rect& rc, DWORD dwFlags);
  bool AlphaOn() const { return m_img.AlphaIsValid() && AlphaSwitch(); }
  static bool AlphaSwitch();

  // Script co-ordinates (rows from the top) onto the kit's bottom-up rows.
  long W() const { return m_img.GetWidth(); }
  long H() const { return m_img.GetHeight(); }
  QorRGBA Get(long x, long y) const { return m_img.GetPixelColor(x, H() - 1 - y, true); }
  void Set(long x, long y, QorRGBA c, bool bAlpha = false) { m_img.SetPixelColor(x, H() - 1 - y, c, bAlpha); }
  void SetRgbKeepAlpha(long x, long y, QorRGBA c) { Set(x, y, c, false); }

  CRezFileSource* m_pRez;
  CQorImage& m_img;
  int m_nType;
  int m_nBpp;
  CQorText* m_pText;
  std::vector<uint8_t> m_shared;  // read buffer of the small pictures
};

bool SameRgb(QorRGBA a, QorRGBA b);

}  // namespace qxm
