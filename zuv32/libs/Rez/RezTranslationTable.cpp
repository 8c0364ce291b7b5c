// The translation table's file form, read through the archive file source.
#include "zuv32/libs/Rez/RezFileSource.h"
#include "zuv32/libs/Util/QorTranslationTable.h"

bool CTranslationTable::Load(CRezFileSource* pRez, const char* sFileName) {
  if (!pRez || !sFileName || !*sFileName) return false;
  void* pData = nullptr;
  int nSize = -1;
  if (!pRez->Load(sFileName, &pData, &nSize)) return false;
  bool bOk = pData && nSize > 0 && LoadFromBuffer(static_cast<const char*>(pData), size_t(nSize));
  CRezFileSource::FreeBuffer(pData);
  return bOk;
}
