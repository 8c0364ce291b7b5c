// Masked alpha blitters for 32, 24 and 16-bit (555, 565) pixels, the blit
// level with processor detection, and the 16-bit blend tables.
#pragma once

#include "platform/core/wintypes.h"

// One masked blit: the destination rectangle, the source's first pixel and
// the mask byte of that pixel (mask rows are nMaskSkip bytes longer than the
// rectangle).
struct BlitJob {
  BYTE* pDst = nullptr;
  const BYTE* pSrc = nullptr;
  RECT rcDst = {};
  int nSrcRow = 0;         // source rectangle's top row
  int nSrcByteOffset = 0;  // source rectangle's left edge in bytes
  int nDstPitch = 0;
  int nSrcPitch = 0;
  const BYTE* pMask = nullptr;
  int nMaskSkip = 0;
  BYTE* pRowBufDst = nullptr;
  BYTE* pRowBufSrc = nullptr;
  int nWeight = 255;
  const WORD* pRedTable = nullptr;
  const WORD* pGreenTable = nullptr;
  const WORD* pBlueTable = nullptr;
};

class CBlitter {
 public:
  virtual ~CBlitter() = default;
  virtual bool SupportsDualWrite(int nBits);
  virtual void AlphaGlobal32(const BlitJob& job);
  virtual void Alpha32(const BlitJob& job);
  virtual void AlphaGlobal24(const BlitJob& job);
  virtual void Alpha24(const BlitJob& job);
  virtual void AlphaGlobal555(const BlitJob& job);
  virtual void Alpha555(const BlitJob& job);
  virtual void AlphaGlobal565(const BlitJob& job);
  virtual void Alpha565(const BlitJob& job);
  virtual const char* Name() const { return "386"; }
};

// The vector classes share one set of row loops (SSE2 here).
class CBlitterMMX : public CBlitter {
 public:
  void AlphaGlobal32(const BlitJob& job) override;
  void Alpha32(const BlitJob& job) override;
  const char* Name() const override { return "MMX"; }
};
class CBlitterSSE : public CBlitterMMX {
 public:
  const char* Name() const override { return "SSE CMOVE"; }
};
class CBlitterSSE2 : public CBlitterMMX {
 public:
  const char* Name() const override { return "SSE2"; }
};

// Blit levels: -3 automatic, -2 keep the choice, -1 detected level,
// 0 plain, 1-2 MMX, 3 SSE, 4+ SSE2.
#define BLITLEVEL_AUTO (-3)
#define BLITLEVEL_KEEP (-2)
#define BLITLEVEL_DETECT (-1)

void SetBlitMode(int nLevel);
int GetBlitLevel();
const char* GetBlitLevelName(int nLevel);
CBlitter* GetBlitter();
bool BlitterSupportsDualWrite();
// Processor level 0-5, detected once until ResetBlitter forgets it.
int DetectProcessorLevel();
// Called by the DirectDraw manager's Term: level back to automatic, blitter deleted.
void ResetBlitter();
// Tests pretend a processor of a given level (-1 = detect for real).
void SetProcessorLevelForTests(int nLevel);

// The 16-bit blend tables: 33 levels x 32 destination x 32 source values.
#define BLEND_TABLE_SIZE (33 * 1024)
const WORD* GetBlendTableRed();
const WORD* GetBlendTableGreen();
const WORD* GetBlendTableBlue();
void RebuildBlendTables();

// Scalar forms of the vector arithmetic (the vector loops' reference and tails).
void VectorAlpha32Pixel(BYTE* d, const BYTE* s, int m);
void VectorAlphaGlobal32Pixel(BYTE* d, const BYTE* s, int m, int w);
