// Info-file parser: arbitrary bytes, with and without a wanted meta part.
#include <cstdint>
#include <vector>

#include "zuv32/libs/QorInfo/QorInfo.h"
#include "zuv32/libs/Util/QorLog.h"

namespace {

// Parses the input after its first byte as info text, looks up each entry found as an integer and
// a boolean, then dumps the result and replaces characters in it. The first byte only picks the
// options of the run.
struct NullLog : CQorLogSink {
  void Write(const char*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 22)) return 0;
  static const char* const kWanted[] = {nullptr, "", "a", "info\\x.qxf"};
  std::vector<uint8_t> text(data + 1, data + size);  // exact size, so over-reads show
  NullLog log;
  CQorInfo info;
  if (data[0] & 4) info.SetLog(&log);
  // Bits 0 and 1 pick the wanted name and bit 2 the early log: a first byte of 6 loads with the
  // log set and "a" wanted.
  info.LoadFromBuffer(text.data(), int(text.size()), kWanted[data[0] & 3]);
  for (size_t t = 0; t < info.GetTypeCount(); ++t) {
    CQorInfoType* pType = info.GetType(t);
    for (size_t b = 0; b < pType->GetBlockCount(); ++b) {
      CQorInfoBlock* pBlock = pType->GetBlock(b);
      for (size_t e = 0; e < pBlock->GetEntryCount(); ++e) {
        CQorInfoEntry* pEntry = pBlock->GetEntry(e);
        info.GetInt(pType->GetName(), pEntry->GetName(), pEntry->GetValue(), pEntry->GetName(), 0);
        info.GetBool(pType->GetName(), pEntry->GetName(), 0);
      }
    }
  }
  info.SetLog(&log);
  info.DumpToLog();
  info.ReplaceCharacters(nullptr, nullptr, '*', " ");
  return 0;
}
