// The info-file paths a mail file goes through: a part of a meta file picked
// by name, then every block of every type looked up by key and read as text,
// number and switch, with the selection by a key's value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzBytesRez.h"
#include "zuv32/libs/QorInfo/QorInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static CFuzzBytesRez s_Rez;
  s_Rez.p = pData;
  s_Rez.n = nSize;
  for (const char* sMeta : {static_cast<const char*>(nullptr), "MAIL/MAIL.QXF"}) {
    CQorInfo info;
    if (!info.Load("MAIL/LEVEL01.QXF", &s_Rez, sMeta)) continue;
    for (size_t t = 0; t < info.GetTypeCount(); ++t) {
      CQorInfoType* pType = info.GetType(t);
      const char* sType = pType->GetName();
      for (size_t b = 0; b < pType->GetBlockCount(); ++b) {
        CQorInfoBlock* pBlock = pType->GetBlock(b);
        const char* sId = pBlock->GetString("id", "");
        pBlock->GetString("subject", "");
        pBlock->GetString("text", "");
        pBlock->GetInt("level", 0);
        pBlock->GetInt("trigger", -1);
        pBlock->GetBool("once", false);
        // The block found again by its id.
        if (*sId) info.FindBlock(sType, "id", sId, true);
      }
      info.GetString(sType, "level", "1", "text", "", false);
      info.GetInt(sType, nullptr, nullptr, "count", 0, true);
    }
    info.ReplaceCharacters(nullptr, "text", 'X', " ");
  }
  return 0;
}
