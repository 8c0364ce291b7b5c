// Localised texts by key from the language's string table, and the number,
// money and time formats that the language file can adjust.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CQorInfo;
class CRezFileSource;

// The main info object (holding the [string] blocks) and the archive file
// source the lookups use; set once at start-up.
void SetLocalTextSources(CQorInfo* pInfo, CRezFileSource* pRez);
CQorInfo* GetLocalTextInfo();
// The language meta file in use ("" for none), and whether it was found
// loose beside the program rather than in the archives.
void SetLocalMetaFile(const char* sMetaName, bool bLoose);

struct LocalNumberFormat {
  char thousandsSeparator[64] = ",";
  char currencySymbol[64] = "$";
  bool symbolAtEnd = false;
  int currencyMultiplier = 1;  // 1..100000
  int currencyDivisor = 1;     // 1..100000
};
LocalNumberFormat& GetLocalNumberFormat();
// Reads THOUSANDS_SEPARATOR, CURRENCY_SYMBOL, CURRENCY_MULTIPLIER,
// CURRENCY_DIVISOR and CURRENCY_SYMBOL_AT_END from the string table.
void ReadLocalNumberFormats();

// The `val` of the [string] block whose `id` is sKey, else sDefault (or
// empty), cut to nSize - 1 characters. Returns the length now in sOut; 0
// without a buffer, with nSize < 1, without a key, or for a missing key
// without default.
int GetLocalString(const char* sKey, char* sOut, int nSize, const char* sDefault = nullptr);
// The key's text (at most 255 characters, empty when missing) copied into
// sOut; null without buffer or key.
char* CopyLocalString(char* sOut, size_t nSize, const char* sKey);
template <size_t N>
char* CopyLocalString(char (&sOut)[N], const char* sKey) {
  return CopyLocalString(sOut, N, sKey);
}
// The entry of the first block of sType in the main info object (sDefault
// when missing), copied with at most nSize - 1 characters; returns it. Null
// for a missing buffer or a negative size.
const char* GetInfoValue(char* sOut, int nSize, const char* sType, const char* sEntry, const char* sDefault);
// Loads the language's part of the meta file in use (when there is one)
// and then the file itself from the archives into info; the result of the
// second load.
bool LoadInfoFileLocalized(CQorInfo& info, const char* sPath);

// Argument kinds a localised format may consume, in the order passed.
enum class LocalArg : uint8_t { Int, Int64, Double, String, Pointer };
// Formats the key's text (at most 255 characters, empty when missing) with
// the arguments, which must already be in their canonical types (int, long
// long, double, const char*, const void*) as kinds describes. A text whose
// conversions do not match the arguments is shown without expanding, and
// the mismatch is reported once per key. Returns the length written.
int FormatLocalStringV(char* sOut, size_t nSize, const char* sKey, const LocalArg* pKinds, size_t nKinds, ...);

namespace localtext_detail {
template <class T>
constexpr LocalArg Kind() {
  using U = std::decay_t<T>;
  if constexpr (std::is_floating_point_v<U>)
    return LocalArg::Double;
  else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
    return sizeof(U) > 4 ? LocalArg::Int64 : LocalArg::Int;
  else if constexpr (std::is_same_v<U, char*> || std::is_same_v<U, const char*>)
    return LocalArg::String;
  else {
    static_assert(std::is_pointer_v<U> || std::is_null_pointer_v<U>, "unsupported argument of a localised text");
    return LocalArg::Pointer;
  }
}
template <class T>
auto Canonical(T v) {
  constexpr LocalArg k = Kind<T>();
  if constexpr (k == LocalArg::Double)
    return static_cast<double>(v);
  else if constexpr (k == LocalArg::Int64)
    return static_cast<long long>(v);
  else if constexpr (k == LocalArg::Int)
    return static_cast<int>(v);
  else if constexpr (k == LocalArg::String)
    return static_cast<const char*>(v);
  else
    return static_cast<const void*>(v);
}
}  // namespace localtext_detail

template <class... Args>
int FormatLocalStringN(char* sOut, size_t nSize, const char* sKey, Args... args) {
  static constexpr LocalArg kinds[sizeof...(Args) + 1] = {localtext_detail::Kind<Args>()..., LocalArg::Int};
  return FormatLocalStringV(sOut, nSize, sKey, kinds, sizeof...(Args), localtext_detail::Canonical(args)...);
}
template <size_t N, class... Args>
int FormatLocalString(char (&sOut)[N], const char* sKey, Args... args) {
  return FormatLocalStringN(sOut, N, sKey, args...);
}

// Checks a printf format against the argument kinds; on success writes the
// format with "I64" length prefixes turned into "ll" to sPortable.
bool CheckLocalFormat(const char* sFormat, const LocalArg* pKinds, size_t nKinds, char* sPortable,
                      size_t nPortableSize);

// Digits grouped in threes from 1000 up, with the given separator or the
// language's; other values (negatives too) as plain numbers. False without
// a buffer or when the text does not fit.
bool FormatThousands(char* sOut, size_t nSize, int nValue, const char* sSeparator = nullptr);
bool FormatThousands64(char* sOut, size_t nSize, int64_t nValue, const char* sSeparator = nullptr);
// Amount x multiplier / divisor (64-bit), grouped, with the currency symbol
// before it or, when the language says so, after it.
bool FormatMoney(char* sOut, size_t nSize, int nAmount);
// "%02i:%02i" (minutes, seconds) below an hour, else "%i:%02i:%02i".
bool FormatTimeMs(char* sOut, size_t nSize, uint32_t nMs);
template <size_t N>
bool FormatThousands(char (&sOut)[N], int nValue, const char* sSeparator = nullptr) {
  return FormatThousands(sOut, N, nValue, sSeparator);
}
template <size_t N>
bool FormatThousands64(char (&sOut)[N], int64_t nValue, const char* sSeparator = nullptr) {
  return FormatThousands64(sOut, N, nValue, sSeparator);
}
template <size_t N>
bool FormatMoney(char (&sOut)[N], int nAmount) {
  return FormatMoney(sOut, N, nAmount);
}
template <size_t N>
bool FormatTimeMs(char (&sOut)[N], uint32_t nMs) {
  return FormatTimeMs(sOut, N, nMs);
}

// Whole seconds = ms / 1000; each output is optional.
void SplitMsToHms(uint32_t nMs, int* pHours, int* pMinutes, int* pSeconds);
void SplitMsToMinSec(uint32_t nMs, int* pMinutes, int* pSeconds);
