/*
 * Pins the first five draws of QorRand after seeding with 1.
 */
#include <gtest/gtest.h>

#include "zuv32/libs/Util/QorRand.h"

TEST(QorRand, SeedOneGivesTheClassicSequence) {
  QorSrand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int v : expected) EXPECT_EQ(QorRand(), v);
}
