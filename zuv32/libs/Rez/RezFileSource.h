// Load-by-path over the archive manager, with "*" and "?" patterns.
#pragma once

#include <cstdint>

class CRezMgr;

class CRezFileSource {
 public:
  explicit CRezFileSource(CRezMgr* pMgr = nullptr) : m_pMgr(pMgr) {}
  virtual ~CRezFileSource() = default;
  void SetMgr(CRezMgr* pMgr) { m_pMgr = pMgr; }
  CRezMgr* GetMgr() const { return m_pMgr; }

  // Finds the item at sPath (e.g. "INFO/GAME.QXF" or "GAME/IMAGES/*.PNG") and
  // optionally reads it. Every out-argument may be null.
  //  - ppData null, or an empty item: only *pnSize receives the item size.
  //  - *ppData null: a buffer is allocated (free it with FreeBuffer) of the
  //    item size, or of *pnSize when that is 0 or more and smaller; it is
  //    filled from the item's start and zero-terminated one byte past the
  //    data. *pnSize receives the count.
  //  - *ppData a caller buffer of *pnSize bytes: that many at most are read
  //    (false without a size or with a negative one).
  //  - *pnSize 0 on entry reads nothing and returns true.
  //  - psFoundName receives the path (for a pattern the directory part, "/"
  //    and the matched NAME.EXT): allocated when *psFoundName is null (its
  //    size in *pnFoundNameSize), else cut to fit the caller's buffer.
  virtual bool Load(const char* sPath, void** ppData, int* pnSize, char** psFoundName = nullptr,
                    int* pnFoundNameSize = nullptr);

  static void FreeBuffer(void* pData);

 private:
  CRezMgr* m_pMgr;
};
