/*
 * Opens one FreeType face from a path, a memory block or a read callback and keeps a 256-entry
 * gamma table beside it. Each opener closes the old face, checks its arguments, gets the shared
 * library and hands FreeType's result to Finish, which marks the face open and fills the table. A
 * callback font also needs a heap-held stream record that lives until Close has released the face.
 */
#include "zuv32/libs/QorText/QorFontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "zuv32/libs/Util/QorLog.h"

namespace {
FT_Library g_ftLibrary = nullptr;
}

bool QorTextInitFreeType() {
  if (g_ftLibrary) return true;
  return FT_Init_FreeType(&g_ftLibrary) == 0;
}

// Close every face first: FT_Done_FreeType also destroys the faces still open, and a later Close
// would release them again.
void QorTextTermFreeType() {
  if (!g_ftLibrary) return;
  FT_Done_FreeType(g_ftLibrary);
  g_ftLibrary = nullptr;
}

FT_Library QorTextGetFreeType() {
  if (!g_ftLibrary) QorTextInitFreeType();
  return g_ftLibrary;
}

bool CQorFontFace::OpenFile(const char* sPath, int nIndex, int nGamma) {
  Close();
  if (!sPath || nGamma == 0 || nIndex < 0) return false;
  FT_Library lib = QorTextGetFreeType();
  if (!lib) return false;
  return Finish(FT_New_Face(lib, sPath, nIndex, &m_face), nGamma);
}

bool CQorFontFace::OpenMemory(const BYTE* pData, long nSize, int nIndex, int nGamma) {
  Close();
  if (!pData || nSize <= 0 || nGamma == 0 || nIndex < 0) return false;
  FT_Library lib = QorTextGetFreeType();
  if (!lib) return false;
  return Finish(FT_New_Memory_Face(lib, pData, nSize, nIndex, &m_face), nGamma);
}

struct CQorFontFace::Reader {
  FT_StreamRec stream;
  ReadFn pfnRead;
  void* pContext;
};

namespace {

unsigned long ReadFontStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* r = static_cast<CQorFontFace::Reader*>(stream->descriptor.pointer);
  // A count of 0 is a seek: 0 answers that the place exists.
  if (count == 0) return offset <= stream->size ? 0 : 1;
  return r->pfnRead(r->pContext, offset, buffer, count);
}

// Nothing to release here: the stream record sits inside the Reader, which Close deletes after
// FT_Done_Face has finished with it.
void CloseFontStream(FT_Stream) {}

}  // namespace

bool CQorFontFace::OpenReader(unsigned long nSize, ReadFn pfnRead, void* pContext, int nIndex, int nGamma) {
  Close();
  if (!pfnRead || nSize == 0 || nGamma == 0 || nIndex < 0) return false;
  FT_Library lib = QorTextGetFreeType();
  if (!lib) return false;
  m_pReader = new Reader{};
  m_pReader->pfnRead = pfnRead;
  m_pReader->pContext = pContext;
  FT_StreamRec& st = m_pReader->stream;
  st.size = nSize;
  st.descriptor.pointer = m_pReader;
  st.read = ReadFontStream;
  st.close = CloseFontStream;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = &st;
  const bool ok = Finish(FT_Open_Face(lib, &args, nIndex, &m_face), nGamma);
  // Finish clears only the face on failure, so Close is needed to free the Reader.
  if (!ok) Close();
  return ok;
}

bool CQorFontFace::Finish(int err, int nGamma) {
  if (err) {
    m_face = nullptr;
    return false;
  }
  m_bOpen = true;
  SetGamma(nGamma);
  if (m_pLog) {
    m_pLog->Printf("Load font family = %s xMin=%i yMin=%i xMax=%i yMax=%i maxAdvance=%i\n",
                   m_face->family_name ? m_face->family_name : "", (int)m_face->bbox.xMin, (int)m_face->bbox.yMin,
                   (int)m_face->bbox.xMax, (int)m_face->bbox.yMax, (int)m_face->max_advance_width);
  }
  return true;
}

void CQorFontFace::Close() {
  if (m_face) FT_Done_Face(m_face);
  m_face = nullptr;
  delete m_pReader;
  m_pReader = nullptr;
  m_bOpen = false;
}

// Zero is ignored, as 1 / gamma would divide by it, and the old table stays. The cast drops the
// fraction: at 3000 the exponent is 1/3, so entry 32 comes to 127.67 and is stored as 127.
void CQorFontFace::SetGamma(int nPerMille) {
  if (nPerMille == 0) return;
  m_dGamma = nPerMille / 1000.0;
  double exponent = 1.0 / m_dGamma;
  for (int i = 0; i < 256; ++i) {
    double v = 255.0 * std::pow(i / 255.0, exponent);
    if (!(v >= 0.0)) v = 0.0;  // NaN from a negative gamma
    if (v > 255.0) v = 255.0;
    m_gammaTable[i] = (BYTE)v;
  }
}
