/*
 * Each draw advances one shared, wrapping 32-bit state and returns its bits 16 to 30.
 */
#include "zuv32/libs/Util/QorRand.h"

#include <cstdint>

namespace {
uint32_t g_holdRand = 1;
}

void QorSrand(unsigned int seed) { g_holdRand = seed; }

int QorRand() {
  g_holdRand = g_holdRand * 214013u + 2531011u;
  return static_cast<int>((g_holdRand >> 16) & 0x7fff);
}
