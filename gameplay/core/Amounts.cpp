/*
 * Changes amounts in place within their limits; a refused request leaves the value as it was.
 */
#include "gameplay/core/Amounts.h"

template <class T>
static T AddCappedT(T& nValue, T nAmount, T nCap) {
  if (nAmount <= 0 || nValue >= nCap) return 0;
  // Working with the room left avoids a sum that could overflow: 95 plus 10 under cap 99 adds 4.
  T nRoom = nCap - nValue;
  T nAdd = nAmount < nRoom ? nAmount : nRoom;
  nValue += nAdd;
  return nAdd;
}

int32_t AddCapped(int32_t& nValue, int32_t nAmount, int32_t nCap) { return AddCappedT(nValue, nAmount, nCap); }
int64_t AddCapped64(int64_t& nValue, int64_t nAmount, int64_t nCap) { return AddCappedT(nValue, nAmount, nCap); }

bool SpendAmount(int32_t& nValue, int32_t nAmount) {
  if (nAmount < 0 || nValue < nAmount) return false;
  nValue -= nAmount;
  return true;
}
