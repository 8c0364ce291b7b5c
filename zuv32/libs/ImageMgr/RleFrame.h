// Run-length frames: the compact form of PID images whose header asks for it,
// kept in system memory and drawn by software onto 8-bit and 16-bit pages,
// plainly, mirrored on either axis, or through colour-table and blend modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ddraw/ddraw.h"

class CDirSurf;

// A table the draw modes index: bytes for the 8-bit modes (2-6), 16-bit
// pixels for the modes that write 16-bit pixels (7, 10, 11).
struct CRleModeTable {
  const void* pData = nullptr;
  size_t nSize = 0;  // in bytes
};

class CRleFrame {
 public:
  CRleFrame() = default;
  CRleFrame(const CRleFrame&) = delete;
  CRleFrame& operator=(const CRleFrame&) = delete;

  // From a whole PID file for a display of 8 or 16 bits. Refuses short data
  // and run data that does not cover exactly width x height.
  bool Create(const void* pPid, size_t nSize, int nDisplayDepth);
  void SetMode(int nMode, const CRleModeTable* pTable) {
    m_nMode = nMode;
    m_pTable = pTable;
  }
  void SetParameter(int nParam) { m_nParam = nParam; }
  // Both rectangles inclusive and of the same size; the source must lie
  // inside the frame. Writes outside the page are dropped.
  bool Draw(const RECT& dstRect, CDirSurf* pPage, const RECT& srcRect, bool bMirrorX, bool bMirrorY);
  // Draws into locked memory (rows top-down, pitch bytes apart) of a page of
  // the given size; the same rules as Draw.
  bool DrawToMemory(uint8_t* pBits, long nPitch, int nPageWidth, int nPageHeight, int nPageBits, bool b555,
                    const RECT& dstRect, const RECT& srcRect, bool bMirrorX, bool bMirrorY);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetMode() const { return m_nMode; }
  int GetParameter() const { return m_nParam; }
  LONG GetColorKey() const { return m_nColorKey; }
  int GetSrcBytesPerPixel() const { return m_nSrcBpp; }
  int GetDstBytesPerPixel() const { return m_nDstBpp; }
  const std::vector<uint8_t>& GetRunData() const { return m_runs; }

 private:
  // True when the runs of every row cover exactly the width; pUsed gets the
  // bytes the rows take.
  bool Validate(size_t* pUsed) const;

  DWORD m_nReserved = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint8_t> m_runs;
  int m_nMode = 1;
  int m_nParam = 128;
  const CRleModeTable* m_pTable = nullptr;
  LONG m_nColorKey = -1;
  int m_nSrcBpp = 1;
  int m_nDstBpp = 1;
};
