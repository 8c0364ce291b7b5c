/*
 * Looks up texts by key in the language's string table and formats messages, numbers, money and
 * times. One shared state holds the info object, the archive source, the meta file and the number
 * format. SetLocalTextSources must run before ReadLocalNumberFormats, because without an info
 * object the lookups find nothing. A localised format is looked up, checked against the argument
 * kinds and rewritten by CheckLocalFormat, and only then given to vsnprintf. Numbers from 1000 up
 * go through Group, and money adds the symbol to the result.
 */
#include "shell/text/LocalText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Util/Audit.h"
#include "zuv32/libs/Util/QorLog.h"
#include "zuv32/libs/Util/QorStrings.h"

namespace {

struct LocalTextState {
  CQorInfo* pInfo = nullptr;
  CRezFileSource* pRez = nullptr;
  std::string sMetaName;
  bool bMetaLoose = false;
  LocalNumberFormat format;
  std::set<std::string> reportedKeys;
};

LocalTextState& State() {
  static LocalTextState state;
  return state;
}

// Longest text a key gives to the format and copy helpers.
constexpr size_t kMaxLocalText = 255;

const char* LookUp(const char* sKey) {
  CQorInfo* pInfo = State().pInfo;
  const char* sText = pInfo && sKey ? pInfo->GetString("string", "id", sKey, "val", nullptr, true) : nullptr;
  if (!sText) QorAuditMissing("text", sKey);
  return sText;
}

bool FitsCopy(char* sOut, size_t nSize, const std::string& s) {
  // The cut text is copied either way; false tells that it was cut. Four characters need nSize 5
  // because of the terminator.
  QorCopyCut(sOut, nSize, s.c_str());
  return s.size() < nSize;
}

std::string Group(const std::string& digits, const char* sSeparator) {
  std::string out;
  // The first group takes the odd digits, or three when there are none, so no separator leads:
  // "1234567" gives 1,234,567 and "123456" gives 123,456.
  size_t nFirst = digits.size() % 3 ? digits.size() % 3 : 3;
  out.append(digits, 0, nFirst);
  for (size_t i = nFirst; i < digits.size(); i += 3) {
    out += sSeparator;
    out.append(digits, i, 3);
  }
  return out;
}

}  // namespace

void SetLocalTextSources(CQorInfo* pInfo, CRezFileSource* pRez) {
  State().pInfo = pInfo;
  State().pRez = pRez;
}

CQorInfo* GetLocalTextInfo() { return State().pInfo; }

void SetLocalMetaFile(const char* sMetaName, bool bLoose) {
  State().sMetaName = sMetaName ? sMetaName : "";
  State().bMetaLoose = bLoose;
}

LocalNumberFormat& GetLocalNumberFormat() { return State().format; }

void ReadLocalNumberFormats() {
  LocalNumberFormat& f = State().format;
  GetLocalString("THOUSANDS_SEPARATOR", f.thousandsSeparator, sizeof(f.thousandsSeparator), ",");
  GetLocalString("CURRENCY_SYMBOL", f.currencySymbol, sizeof(f.currencySymbol), "$");
  for (auto [sKey, pValue] :
       {std::pair{"CURRENCY_MULTIPLIER", &f.currencyMultiplier}, std::pair{"CURRENCY_DIVISOR", &f.currencyDivisor}}) {
    char sText[64];
    if (GetLocalString(sKey, sText, sizeof(sText)) == 0) continue;  // empty keeps the value
    int v = 0;
    // Unreadable or out of range text becomes 1, which also keeps zero out of the divisor.
    if (!CQorInfo::ParseInt(sText, &v) || v < 1 || v > 100000) v = 1;
    *pValue = v;
  }
  CQorInfo* pInfo = State().pInfo;
  f.symbolAtEnd = pInfo && pInfo->GetBool("string", "ID", "CURRENCY_SYMBOL_AT_END", "VAL", false, true);
}

int GetLocalString(const char* sKey, char* sOut, int nSize, const char* sDefault) {
  if (!sOut || nSize < 1) return 0;
  // The default goes in first, so a missing key leaves it standing. With a null key it is copied
  // too, but the result is 0.
  QorCopyCut(sOut, size_t(nSize), sDefault);
  if (!sKey) return 0;
  const char* sText = LookUp(sKey);
  if (sText) QorCopyCut(sOut, size_t(nSize), sText);
  return sText || sDefault ? int(std::strlen(sOut)) : 0;
}

char* CopyLocalString(char* sOut, size_t nSize, const char* sKey) {
  if (!sOut || !sKey || nSize == 0) return nullptr;
  char sText[kMaxLocalText + 1];
  QorCopyCut(sText, sizeof(sText), LookUp(sKey));
  QorCopyCut(sOut, nSize, sText);
  return sOut;
}

const char* GetInfoValue(char* sOut, int nSize, const char* sType, const char* sEntry, const char* sDefault) {
  if (!sOut || nSize < 0) return nullptr;
  CQorInfo* pInfo = State().pInfo;
  const char* sValue = pInfo ? pInfo->GetString(sType, sEntry, sDefault) : sDefault;
  if (nSize > 0) QorCopyCut(sOut, size_t(nSize), sValue);
  // Returns the whole value, not the copy in sOut, which may be shorter; with nSize 0 nothing is
  // copied.
  return sValue;
}

bool LoadInfoFileLocalized(CQorInfo& info, const char* sPath) {
  LocalTextState& s = State();
  // The result of this load is dropped, so a file without a part for the language does not make
  // the call fail.
  if (!s.sMetaName.empty()) info.Load(sPath, s.bMetaLoose ? nullptr : s.pRez, s.sMetaName.c_str());
  return info.Load(sPath, s.pRez);
}

bool CheckLocalFormat(const char* sFormat, const LocalArg* pKinds, size_t nKinds, char* sPortable,
                      size_t nPortableSize) {
  if (!sFormat || !sPortable || nPortableSize == 0) return false;
  std::string out;
  size_t nArg = 0;
  // Takes the next argument kind in order; false when none is left or it differs.
  auto take = [&](LocalArg kind) { return nArg < nKinds && pKinds[nArg++] == kind; };
  for (const char* p = sFormat; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    out += *p++;
    if (*p == '%') {
      out += *p++;
      continue;
    }
    while (*p && std::strchr("-+ #0", *p)) out += *p++;
    if (*p == '*') {
      // A star width consumes an int argument of its own before the value, so "%*d" needs the
      // kinds Int, Int.
      if (!take(LocalArg::Int)) return false;
      out += *p++;
    } else {
      while (*p >= '0' && *p <= '9') out += *p++;
      if (*p == '$') return false;  // positional arguments
    }
    if (*p == '.') {
      out += *p++;
      if (*p == '*') {
        if (!take(LocalArg::Int)) return false;
        out += *p++;
      } else {
        while (*p >= '0' && *p <= '9') out += *p++;
      }
    }
    // Wide prefixes are left out here and written as "ll" once an integer conversion follows,
    // since Canonical passes such arguments as long long: "%-5I64d" becomes "%-5lld".
    bool bWide = false, bShort = false;
    if (std::strncmp(p, "I64", 3) == 0) {
      bWide = true;
      p += 3;
    } else if (std::strncmp(p, "ll", 2) == 0) {
      bWide = true;
      p += 2;
    } else if (*p == 'l' || *p == 'j' || *p == 'z' || *p == 't') {
      bWide = true;
      ++p;
    } else if (std::strncmp(p, "hh", 2) == 0) {
      bShort = true;
      out += "hh";
      p += 2;
    } else if (*p == 'h') {
      bShort = true;
      out += *p++;
    }
    char c = *p;
    if (!c) return false;
    ++p;
    if (std::strchr("diouxX", c)) {
      if (!take(bWide ? LocalArg::Int64 : LocalArg::Int)) return false;
      if (bWide) out += "ll";
    } else if (bShort) {
      return false;
    } else if (std::strchr("fFeEgGaA", c) && !bWide) {
      // "%lf" does not get here: a wide prefix is accepted for integers alone.
      if (!take(LocalArg::Double)) return false;
    } else if (c == 'c' && !bWide) {
      if (!take(LocalArg::Int)) return false;
    } else if (c == 's' && !bWide) {
      if (!take(LocalArg::String)) return false;
    } else if (c == 'p' && !bWide) {
      if (!take(LocalArg::Pointer)) return false;
    } else {
      return false;  // %n and everything unknown
    }
    out += c;
  }
  // Arguments left over are accepted, as printf ignores them; the size test keeps room for the
  // terminator.
  if (out.size() >= nPortableSize) return false;
  std::memcpy(sPortable, out.c_str(), out.size() + 1);
  return true;
}

int FormatLocalStringV(char* sOut, size_t nSize, const char* sKey, const LocalArg* pKinds, size_t nKinds, ...) {
  if (!sOut || !sKey || nSize == 0) return 0;
  char sText[kMaxLocalText + 1];
  QorCopyCut(sText, sizeof(sText), LookUp(sKey));
  // "l" becomes "ll", so the portable text may grow a little.
  char sPortable[2 * kMaxLocalText + 2];
  if (!CheckLocalFormat(sText, pKinds, nKinds, sPortable, sizeof(sPortable))) {
    if (State().reportedKeys.insert(sKey).second)
      QorDebugPrintf("Localised text %s does not fit its arguments; shown as it is\n", sKey);
    // Copied without vsnprintf, so the percent signs show and no argument is read.
    QorCopyCut(sOut, nSize, sText);
    return int(std::strlen(sOut));
  }
  va_list args;
  va_start(args, nKinds);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(sOut, nSize, sPortable, args);
#pragma GCC diagnostic pop
  va_end(args);
  // Measures what is in sOut; the result of vsnprintf would be the length before cutting.
  return int(std::strlen(sOut));
}

bool FormatThousands64(char* sOut, size_t nSize, int64_t nValue, const char* sSeparator) {
  if (!sOut || nSize == 0) return false;
  // Negative values leave here too, so Group never meets a minus sign.
  if (nValue < 1000) return FitsCopy(sOut, nSize, std::to_string(nValue));
  return FitsCopy(sOut, nSize,
                  Group(std::to_string(nValue), sSeparator ? sSeparator : State().format.thousandsSeparator));
}

bool FormatThousands(char* sOut, size_t nSize, int nValue, const char* sSeparator) {
  return FormatThousands64(sOut, nSize, nValue, sSeparator);
}

bool FormatMoney(char* sOut, size_t nSize, int nAmount) {
  if (!sOut || nSize == 0) return false;
  const LocalNumberFormat& f = State().format;
  int64_t nDivisor = f.currencyDivisor > 0 ? f.currencyDivisor : 1;
  // Widened before the multiplication, as 2000000000 x 100000 is beyond int. The division drops
  // the fraction toward zero, so 5 x 3 / 2 gives 7.
  int64_t nScaled = int64_t(nAmount) * f.currencyMultiplier / nDivisor;
  char sNumber[32];
  FormatThousands64(sNumber, sizeof(sNumber), nScaled, f.thousandsSeparator);
  std::string s = f.symbolAtEnd ? std::string(sNumber) + f.currencySymbol : std::string(f.currencySymbol) + sNumber;
  return FitsCopy(sOut, nSize, s);
}

void SplitMsToHms(uint32_t nMs, int* pHours, int* pMinutes, int* pSeconds) {
  uint32_t nSec = nMs / 1000;
  if (pHours) *pHours = int(nSec / 3600);
  if (pMinutes) *pMinutes = int(nSec / 60 % 60);
  if (pSeconds) *pSeconds = int(nSec % 60);
}

void SplitMsToMinSec(uint32_t nMs, int* pMinutes, int* pSeconds) {
  uint32_t nSec = nMs / 1000;
  // Minutes run on past 59: 3725000 ms gives 62 and 5, which FormatTimeMs turns into "1:02:05".
  if (pMinutes) *pMinutes = int(nSec / 60);
  if (pSeconds) *pSeconds = int(nSec % 60);
}

bool FormatTimeMs(char* sOut, size_t nSize, uint32_t nMs) {
  if (!sOut || nSize == 0) return false;
  int m = 0, s = 0;
  SplitMsToMinSec(nMs, &m, &s);
  int n = m < 60 ? std::snprintf(sOut, nSize, "%02i:%02i", m, s)
                 : std::snprintf(sOut, nSize, "%i:%02i:%02i", m / 60, m % 60, s);
  // snprintf returns the full length, so a value of nSize or more means the text was cut.
  return n >= 0 && size_t(n) < nSize;
}
