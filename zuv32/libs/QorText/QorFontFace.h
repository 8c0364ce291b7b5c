// One FreeType face with its gamma table, opened from a file or from memory.
#pragma once

#include "platform/core/wintypes.h"

// FreeType's handles, declared here so that its headers stay inside the text library.
struct FT_LibraryRec_;
struct FT_FaceRec_;

class CQorLogSink;

// The FreeType library is shared by the whole program: made on first use,
// released once at shut-down.
bool QorTextInitFreeType();
void QorTextTermFreeType();
FT_LibraryRec_* QorTextGetFreeType();

class CQorFontFace {
 public:
  explicit CQorFontFace(CQorLogSink* pLog = nullptr) : m_pLog(pLog) {}
  ~CQorFontFace() { Close(); }
  CQorFontFace(const CQorFontFace&) = delete;
  CQorFontFace& operator=(const CQorFontFace&) = delete;

  bool OpenFile(const char* sPath, int nIndex, int nGamma);
  // The bytes must stay alive as long as the face is open.
  bool OpenMemory(const BYTE* pData, long nSize, int nIndex, int nGamma);
  // A font of nSize bytes read piece by piece as the face needs them: read
  // copies nCount bytes from nOffset and answers how many it copied. The
  // reader's context must stay alive as long as the face is open.
  using ReadFn = unsigned long (*)(void* pContext, unsigned long nOffset, BYTE* pBuffer, unsigned long nCount);
  struct Reader;
  bool OpenReader(unsigned long nSize, ReadFn pfnRead, void* pContext, int nIndex, int nGamma);
  void Close();
  // Gamma in per mille: table[i] = 255 * (i / 255) ^ (1 / gamma).
  void SetGamma(int nPerMille);

  bool IsOpen() const { return m_bOpen; }
  FT_FaceRec_* GetFace() const { return m_face; }
  double GetGamma() const { return m_dGamma; }
  const BYTE* GetGammaTable() const { return m_gammaTable; }

 private:
  bool Finish(int nError, int nGamma);

  bool m_bOpen = false;
  FT_FaceRec_* m_face = nullptr;
  Reader* m_pReader = nullptr;
  double m_dGamma = 1.0;
  BYTE m_gammaTable[256] = {};
  CQorLogSink* m_pLog;
};
