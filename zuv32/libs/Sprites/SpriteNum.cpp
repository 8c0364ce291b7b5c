/*
 * Draws numbers, money amounts and clock times as a parent sprite with a fixed row of digit
 * children. Create stores the value and passes the new object to Build, which prepares the logics
 * and children, lays out the digits and adds the sprite to an engine's manager. From then on
 * NumParentLogic calls UpdateDigits, which turns the text of the virtual MakeText into frames and
 * positions, so a changed value appears at the next running update. The main engine must be set
 * before creation; the currency is shared by the counters of both widths.
 */
#include "zuv32/libs/Sprites/SpriteNum.h"

#include <cinttypes>
#include <cstdio>

#include "zuv32/libs/Sprites/SpriteMgr.h"

namespace {

CEngineLinks* g_pMainEngine = nullptr;
SpriteNumCurrency g_Currency;

// The first call only moves the state from new to running; digits are refreshed from the second
// call on, before the children's logics run.
int NumParentLogic(CSprite* p) {
  auto* pNum = dynamic_cast<CSpriteNum*>(p);
  if (!pNum) return 0;
  if (pNum->m_Logic.m_nState == LOGIC_STATE_NEW) {
    pNum->m_Logic.m_nState = LOGIC_STATE_RUNNING;
    pNum->m_dwDisplayFlags |= NUM_FLAG_STARTED;
  } else if (pNum->m_Logic.m_nState == LOGIC_STATE_RUNNING) {
    pNum->UpdateDigits();
    pNum->RunChildLogics();
  }
  return 0;
}

// Digits need no behaviour of their own, because UpdateDigits sets their place, frame and
// visibility from the parent.
int NumDigitLogic(CSprite*) { return 0; }

}  // namespace

// Each kind has its own pending target, so creating one kind does not use up the target set for
// another.
CEngineLinks* CSpriteNum::s_pTarget = nullptr;
CEngineLinks* CSpriteNum64::s_pTarget64 = nullptr;
CEngineLinks* CSpriteTimeNum::s_pTargetTime = nullptr;

void CSpriteNum::SetMainEngine(CEngineLinks* pEngine) { g_pMainEngine = pEngine; }
void CSpriteNum::SetCurrency(const SpriteNumCurrency& c) { g_Currency = c; }
const SpriteNumCurrency& CSpriteNum::GetCurrency() { return g_Currency; }

const CSpriteNum::Kind& CSpriteNum::GetKind() const {
  static const Kind k = {"SpriteNumParentLogic", "SpriteNumDigitLogic", 16, true};
  return k;
}
const CSpriteNum::Kind& CSpriteNum64::GetKind() const {
  static const Kind k = {"SpriteNum64ParentLogic", "SpriteNum64DigitLogic", 18, true};
  return k;
}
const CSpriteNum::Kind& CSpriteTimeNum::GetKind() const {
  // The longest clock text from a 32-bit millisecond value is "596:31:23", 9 characters, which
  // fits the 12 children.
  static const Kind k = {"SpriteTimeNumParentLogic", "SpriteTimeNumDigitLogic", 12, false};
  return k;
}

CSpriteNum* CSpriteNum::Build(CSpriteNum* pNew, CEngineLinks*& pTarget, int32_t nId, const char* sDigitSet, int x,
                              int y, int z, int nFieldWidth, int nSpacing, DWORD dwFlags) {
  // Takes ownership at once, so every early return below deletes the sprite.
  std::unique_ptr<CSpriteNum> p(pNew);
  CEngineLinks* pEngine = pTarget ? pTarget : g_pMainEngine;
  // pTarget refers to the kind's static pointer. Clearing it before the checks means that a failed
  // creation uses up the target too.
  pTarget = nullptr;
  // The main engine is required even with a target engine, since the logics are looked up in its
  // registry.
  if (!sDigitSet || !pEngine || !g_pMainEngine) return nullptr;
  const Kind& kind = p->GetKind();
  p->m_pEngine = pEngine;
  p->m_nFieldWidth = nFieldWidth;
  p->m_nSpacing = nSpacing;
  // The side of the currency sign is fixed here at creation, while MakeText reads the multiplier
  // and divisor afresh. A later SetCurrency therefore changes the amounts of existing sprites but
  // not the side of their sign.
  if (kind.bMoney && (dwFlags & NUM_FLAG_MONEY)) dwFlags |= g_Currency.bSignAfter ? NUM_FLAG_SUFFIX : NUM_FLAG_PREFIX;
  p->m_dwDisplayFlags = dwFlags;

  // The kind's logics, registered in the main engine's registry on first use.
  CLogicMgr* pLogics = g_pMainEngine->GetLogicMgr();
  if (!pLogics) return nullptr;
  if (!pLogics->FindLogic(kind.sParentLogic)) pLogics->RegisterLogic(NumParentLogic, kind.sParentLogic, 0);
  if (!pLogics->FindLogic(kind.sDigitLogic)) pLogics->RegisterLogic(NumDigitLogic, kind.sDigitLogic, 0);

  CSpriteFrameSet* pSet = pEngine->FindFrameSet(sDigitSet);
  if (!pSet) return nullptr;
  const CLogic* pParentDef = pLogics->FindLogic(kind.sParentLogic);
  const CLogic* pDigitDef = pLogics->FindLogic(kind.sDigitLogic);
  // The call names CSprite because the static Create of this class hides the inherited one.
  if (!pParentDef || !pDigitDef || !p->CSprite::Create(x, y, z, pParentDef)) return nullptr;
  p->SetImageFromSet(pSet, pSet->GetFirstIndex());
  p->m_nId = nId;
  for (int i = 0; i < kind.nChildren; ++i) {
    CSprite* c = p->CreateChild(kSpriteNumChildId, x, y, z, pDigitDef, 0);
    if (!c) return nullptr;
    c->SetHidden(true);
  }
  // Needs the value stored by Create and the children made above; the digits are laid out before
  // the manager receives the sprite.
  p->UpdateDigits();
  CSpriteMgr* pMgr = pEngine->GetSpriteMgr();
  if (!pMgr || !pMgr->AddSprite(p.get())) return nullptr;
  // Ownership leaves the unique_ptr only once AddSprite has succeeded.
  return p.release();
}

CSpriteNum* CSpriteNum::Create(int32_t nId, int32_t nValue, const char* sDigitSet, int x, int y, int z, int nFieldWidth,
                               int nSpacing, DWORD dwFlags) {
  auto* p = new CSpriteNum();
  p->m_nValue = nValue;
  return Build(p, s_pTarget, nId, sDigitSet, x, y, z, nFieldWidth, nSpacing, dwFlags);
}

CSpriteNum64* CSpriteNum64::Create(int32_t nId, uint32_t nLow, int32_t nHigh, const char* sDigitSet, int x, int y,
                                   int z, int nFieldWidth, int nSpacing, DWORD dwFlags) {
  auto* p = new CSpriteNum64();
  // The value arrives in halves: high 1 and low 5 make 4294967301, and high -1 with low 0xFFFFFFFF
  // makes -1.
  p->SetValue(nLow, nHigh);
  return static_cast<CSpriteNum64*>(Build(p, s_pTarget64, nId, sDigitSet, x, y, z, nFieldWidth, nSpacing, dwFlags));
}

CSpriteTimeNum* CSpriteTimeNum::Create(int32_t nId, int32_t nTimeMs, const char* sDigitSet, int x, int y, int z,
                                       int nFieldWidth, int nSpacing, DWORD dwFlags) {
  auto* p = new CSpriteTimeNum();
  p->m_nValue = nTimeMs;
  return static_cast<CSpriteTimeNum*>(Build(p, s_pTargetTime, nId, sDigitSet, x, y, z, nFieldWidth, nSpacing, dwFlags));
}

void CSpriteNum::Term() {
  CParentSprite::Term();
  m_Logic.Term();
  m_nValue = 0;
  m_nFieldWidth = m_nSpacing = 0;
  m_dwDisplayFlags = 0;
  // Back to the class defaults rather than zero, since frame 0 is the digit 0.
  m_nSeparatorFrame = 11;
  m_nSuffixFrame = 10;
  m_nPrefixFrame = 12;
}

// Acts on the digit children only; nAlpha is ignored when switching off.
void CSpriteNum::SetTranslucency(bool bOn, uint8_t nAlpha) {
  for (auto& c : m_Children) {
    if (bOn) {
      c->m_dwDrawFlags |= DRAW_FLAG_TRANSLUCENT;
      c->m_nTranslucency = nAlpha;
    } else {
      c->m_dwDrawFlags &= ~DRAW_FLAG_TRANSLUCENT;
    }
  }
}

// As the shell's FormatThousands: values below 1000, negative ones included,
// stay plain; larger ones are grouped in threes.
std::string SpriteNumFormatThousands(int64_t v, const char* sSeparator) {
  std::string digits = std::to_string(v), out;
  if (v < 1000) return digits;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where a multiple of three digits remains: 1234567 gets one before
    // indexes 1 and 4, giving 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) out += sSeparator;
    out += digits[i];
  }
  return out;
}

std::string CSpriteNum::FormatInteger(int64_t v, DWORD dwFlags, int nFieldWidth) {
  char buf[64];
  std::string s;
  // Grouping takes precedence over padding, so the field width has no effect on grouped numbers.
  if (dwFlags & NUM_FLAG_THOUSANDS) {
    s = SpriteNumFormatThousands(v, ",");
  } else if ((dwFlags & NUM_FLAG_PAD) && nFieldWidth > 0) {
    // Pads with blanks on the left, which UpdateDigits draws as zeros: 42 in a width of 5 appears
    // as 00042. The limit of 40 keeps the text within buf.
    std::snprintf(buf, sizeof(buf), "%*" PRId64, std::min(nFieldWidth, 40), v);
    s = buf;
  } else {
    s = std::to_string(v);
  }
  // S and P are placeholders that UpdateDigits maps to the sign frames. They are added after
  // padding, so a prefix stands before the blanks.
  if (dwFlags & NUM_FLAG_SUFFIX) s += "S";
  if (dwFlags & NUM_FLAG_PREFIX) s = "P" + s;
  return s;
}

std::string CSpriteNum::MakeText() const {
  int64_t v = static_cast<int32_t>(m_nValue);
  // A zero divisor leaves the amount unconverted. The division drops the fraction: 7 with
  // multiplier 3 and divisor 2 gives 10.
  if ((m_dwDisplayFlags & NUM_FLAG_MONEY) && g_Currency.nDivisor != 0)
    v = v * g_Currency.nMultiplier / g_Currency.nDivisor;  // 64-bit intermediate
  return FormatInteger(v, m_dwDisplayFlags, m_nFieldWidth);
}

std::string CSpriteNum64::MakeText() const {
  int64_t v = m_nValue;
  if ((m_dwDisplayFlags & NUM_FLAG_MONEY) && g_Currency.nDivisor != 0) {
    // Wide enough for the career totals times any multiplier.
    const __int128 w = static_cast<__int128>(v) * g_Currency.nMultiplier / g_Currency.nDivisor;
    // Results beyond 64 bits stop at the nearest limit instead of wrapping in the cast.
    v = w > INT64_MAX ? INT64_MAX : w < INT64_MIN ? INT64_MIN : static_cast<int64_t>(w);
  }
  return FormatInteger(v, m_dwDisplayFlags, m_nFieldWidth);
}

std::string CSpriteTimeNum::FormatTimeMs(int64_t nMs) {
  // Negative times show as zero, and parts of a second are dropped: 3725999 ms is 3725 s, giving
  // "1:02:05", while 65000 ms gives "01:05".
  if (nMs < 0) nMs = 0;
  const int64_t s = nMs / 1000, h = s / 3600, m = (s / 60) % 60, sec = s % 60;
  char buf[48];
  if (h == 0)
    std::snprintf(buf, sizeof(buf), "%02i:%02i", int(m), int(sec));
  else
    std::snprintf(buf, sizeof(buf), "%" PRId64 ":%02i:%02i", h, int(m), int(sec));
  return buf;
}

std::string CSpriteTimeNum::MakeText() const { return FormatTimeMs(static_cast<int32_t>(m_nValue)); }

void CSpriteNum::UpdateDigits() {
  // Hides all children first, so that digits left from a longer text disappear.
  for (auto& c : m_Children) c->SetHidden(true);
  const std::string text = MakeText();
  CSpriteFrameSet* pSet = m_pImageSet;
  const char cSep = dynamic_cast<const CSpriteTimeNum*>(this) ? ':' : ',';
  // Frame of a character, or -1 for one that shows nothing.
  auto frameOf = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == ' ') return 0;
    if (c == cSep) return m_nSeparatorFrame;
    if (c == 'S') return m_nSuffixFrame;
    if (c == 'P') return m_nPrefixFrame;
    return -1;
  };
  const bool bHaveZero = pSet && pSet->GetFrameAt(0) != nullptr;
  auto widthOf = [&](char c) -> int {
    // Without a frame 0 every width is zero, spacing included, and all digits fall on the same x.
    if (!bHaveZero) return 0;
    int n = frameOf(c);
    // A character without a frame, such as the minus sign, is measured as a 0 and so keeps its
    // place in the row.
    if (n < 0) n = 0;
    CSpriteFrame* f = n >= pSet->GetFirstIndex() && n <= pSet->GetLastIndex() ? pSet->GetFrameAt(n) : nullptr;
    return (f ? f->GetWidth() : 0) + m_nSpacing;
  };
  int nTotal = 0;
  for (char c : text) nTotal += widthOf(c);
  int x = m_nX;
  if (!text.empty()) {
    // x is the centre of the first character. With three characters 10 wide, centring starts at
    // m_nX - 10 and right alignment at m_nX - 20, which puts the last one on m_nX; otherwise the
    // first one stands on m_nX.
    if (m_dwDisplayFlags & NUM_FLAG_CENTRED)
      x = m_nX + widthOf(text.front()) / 2 - nTotal / 2;
    else if (m_dwDisplayFlags & NUM_FLAG_RIGHT)
      x = m_nX - nTotal + widthOf(text.back());
  }
  const bool bShowZeros = (m_dwDisplayFlags & NUM_FLAG_PAD) || m_nValue == 0;
  bool bSeenOther = false;
  // Text beyond the number of children is not drawn, though its width still counts in the
  // alignment.
  const size_t n = std::min(text.size(), m_Children.size());
  for (m_nCursor = 0; m_nCursor < n; ++m_nCursor) {
    CSprite* c = m_Children[m_nCursor].get();
    char ch = text[m_nCursor];
    c->m_nX = x;
    c->m_nY = m_nY;
    c->m_rcClip = m_rcClip;
    const int wThis = widthOf(ch), wNext = m_nCursor + 1 < text.size() ? widthOf(text[m_nCursor + 1]) : 0;
    // Centres lie half of this width plus half of the next apart, so characters of different
    // widths do not overlap.
    x += wThis / 2 + wNext / 2;
    if (ch == ' ') ch = '0';
    const int nFrame = frameOf(ch);
    c->SetImageFromSet(pSet, nFrame < 0 ? INT32_MIN : nFrame);
    bool bShow = true;
    // Leading zeros are hidden but keep their space: a clock text "01:05" shows as 1:05. Any other
    // character, a separator or sign included, ends the leading run.
    if (ch == '0' && !bSeenOther && !bShowZeros) bShow = false;
    if (ch != '0') bSeenOther = true;
    if (m_dwDisplayFlags & NUM_FLAG_ALL_HIDDEN) bShow = false;
    c->SetHidden(!bShow);
  }
}
