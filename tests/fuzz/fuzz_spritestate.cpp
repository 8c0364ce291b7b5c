// Saved sprite and logic state: any bytes load into a sprite (and a bare
// logic) or are refused, and what a loaded one saves loads and saves the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuv32/libs/Sprites/Logic.h"
#include "zuv32/libs/Sprites/LogicStream.h"
#include "zuv32/libs/Sprites/Sprite.h"

namespace {
int Noop(CSprite*) { return 0; }

template <class T>
void RoundTrip(const uint8_t* pData, size_t nSize, T& a, T& b, T& c) {
  CQorMemStream in(std::vector<uint8_t>(pData, pData + nSize));
  if (!a.HandleMessage(&in, LOGIC_MSG_LOAD, 0, 0)) return;
  CQorMemStream once;
  if (!a.HandleMessage(&once, LOGIC_MSG_SAVE, 0, 0)) __builtin_trap();
  CQorMemStream back(once.GetData());
  if (!b.HandleMessage(&back, LOGIC_MSG_LOAD, 0, 0) || back.GetRemaining() != 0) __builtin_trap();
  CQorMemStream twice;
  if (!b.HandleMessage(&twice, LOGIC_MSG_SAVE, 0, 0)) __builtin_trap();
  CQorMemStream third(twice.GetData());
  if (!c.HandleMessage(&third, LOGIC_MSG_LOAD, 0, 0)) __builtin_trap();
  CQorMemStream again;
  c.HandleMessage(&again, LOGIC_MSG_SAVE, 0, 0);
  if (again.GetData() != twice.GetData()) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  {
    CSprite a, b, c;
    RoundTrip(pData, nSize, a, b, c);
  }
  CLogic a, b, c;
  for (CLogic* l : {&a, &b, &c}) l->Init(Noop, 0);
  RoundTrip(pData, nSize, a, b, c);
  return 0;
}
