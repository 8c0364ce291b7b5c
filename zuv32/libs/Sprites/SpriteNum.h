// Number sprites: counters, money and clocks drawn from digit image sets.
#pragma once

#include <cstdint>
#include <string>

#include "zuv32/libs/Sprites/Sprite.h"

// Display flags.
constexpr DWORD NUM_FLAG_STARTED = 0x1;
constexpr DWORD NUM_FLAG_RIGHT = 0x2;
constexpr DWORD NUM_FLAG_ALL_HIDDEN = 0x4;
constexpr DWORD NUM_FLAG_CENTRED = 0x8;
constexpr DWORD NUM_FLAG_PAD = 0x10;
constexpr DWORD NUM_FLAG_THOUSANDS = 0x20;
constexpr DWORD NUM_FLAG_SUFFIX = 0x40;
constexpr DWORD NUM_FLAG_PREFIX = 0x80;
constexpr DWORD NUM_FLAG_MONEY = 0x100;

constexpr int32_t kSpriteNumChildId = 89654;

// The localisation's currency: value x multiplier / divisor, sign after or before.
struct SpriteNumCurrency {
  int32_t nMultiplier = 1;
  int32_t nDivisor = 1;
  bool bSignAfter = false;
};

class CSpriteNum : public CParentSprite {
 public:
  // The engine whose logic registry and sprite manager number sprites use.
  static void SetMainEngine(CEngineLinks* pEngine);
  static void SetCurrency(const SpriteNumCurrency& c);
  static const SpriteNumCurrency& GetCurrency();
  // The next creation of this kind goes to this engine's sprite manager; cleared after it.
  static void SetTargetEngine(CEngineLinks* pEngine) { s_pTarget = pEngine; }

  static CSpriteNum* Create(int32_t nId, int32_t nValue, const char* sDigitSet, int x, int y, int z, int nFieldWidth,
                            int nSpacing, DWORD dwFlags);

  void Term() override;
  void SetValue(int32_t nValue) { m_nValue = nValue; }
  void SetTranslucency(bool bOn, uint8_t nAlpha);
  void UpdateDigits();
  // The text the digits show.
  virtual std::string MakeText() const;

  int64_t m_nValue = 0;
  int32_t m_nFieldWidth = 0;
  int32_t m_nSpacing = 0;
  DWORD m_dwDisplayFlags = 0;
  int32_t m_nSeparatorFrame = 11;
  int32_t m_nSuffixFrame = 10;
  int32_t m_nPrefixFrame = 12;
  size_t m_nCursor = 0;

 protected:
  struct Kind {
    const char* sParentLogic;
    const char* sDigitLogic;
    int nChildren;
    bool bMoney;
  };
  virtual const Kind& GetKind() const;
  // Builds a number sprite of any kind; null (and the sprite deleted) on failure.
  static CSpriteNum* Build(CSpriteNum* pNew, CEngineLinks*& pTarget, int32_t nId, const char* sDigitSet, int x, int y,
                           int z, int nFieldWidth, int nSpacing, DWORD dwFlags);
  static std::string FormatInteger(int64_t v, DWORD dwFlags, int nFieldWidth);

 private:
  static CEngineLinks* s_pTarget;
};

class CSpriteNum64 : public CSpriteNum {
 public:
  static void SetTargetEngine(CEngineLinks* pEngine) { s_pTarget64 = pEngine; }
  static CSpriteNum64* Create(int32_t nId, uint32_t nValueLow, int32_t nValueHigh, const char* sDigitSet, int x, int y,
                              int z, int nFieldWidth, int nSpacing, DWORD dwFlags);
  void SetValue(uint32_t nLow, int32_t nHigh) {
    m_nValue = static_cast<int64_t>((uint64_t(uint32_t(nHigh)) << 32) | nLow);
  }
  std::string MakeText() const override;

 protected:
  const Kind& GetKind() const override;

 private:
  static CEngineLinks* s_pTarget64;
};

class CSpriteTimeNum : public CSpriteNum {
 public:
  static void SetTargetEngine(CEngineLinks* pEngine) { s_pTargetTime = pEngine; }
  static CSpriteTimeNum* Create(int32_t nId, int32_t nTimeMs, const char* sDigitSet, int x, int y, int z,
                                int nFieldWidth, int nSpacing, DWORD dwFlags);
  std::string MakeText() const override;
  // "%02i:%02i" below an hour, else "%i:%02i:%02i".
  static std::string FormatTimeMs(int64_t nMs);

 protected:
  const Kind& GetKind() const override;

 private:
  static CEngineLinks* s_pTargetTime;
};

// Groups of three digits with the separator, e.g. "-1,234,567".
std::string SpriteNumFormatThousands(int64_t v, const char* sSeparator);
