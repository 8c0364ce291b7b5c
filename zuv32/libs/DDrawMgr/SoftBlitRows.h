// Row loops of the constant-translucency and additive blends.
#pragma once

#include "platform/core/wintypes.h"

// Each colour byte becomes (s x (255 - t) + old x (t + 1)) >> 8 (t 1..254); the
// fourth byte of the old pixel stays. Keyed source pixels are skipped.
void TranslucentRow32(BYTE* pDst, const BYTE* pOld, const BYTE* pSrc, int nCount, int t, bool bKeyed, DWORD nKey);
void TranslucentRow24(BYTE* pDst, const BYTE* pOld, const BYTE* pSrc, int nCount, int t, bool bKeyed, DWORD nKey);
// 16-bit through the blend tables at level (t + 1) >> 3 (t 8..247).
void TranslucentRow16(WORD* pDst, const WORD* pOld, const WORD* pSrc, int nCount, int t, bool b565, bool bKeyed,
                      WORD nKey);
// Saturating sums of the colour channels.
void AdditiveRowBytes(BYTE* pDst, const BYTE* pSrc, int nCount, int nBytesPerPixel);
void AdditiveRow16(WORD* pDst, const WORD* pSrc, int nCount, bool b565);
