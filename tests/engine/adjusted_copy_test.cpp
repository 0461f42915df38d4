/*
 * Checks that a piece with oblique ends becomes a square-cut copy whose added length covers the
 * slanted kerf, and that the sharper end sets that slant.
 */
#include <gtest/gtest.h>

#include "adjusted_copy.h"
#include "engine.h"

namespace segra {
namespace {

TEST(BuildAdjustedCopy, AddsTheObliqueCutsExtraMaterialRoundedUp) {
  struct Case {
    const char* name;
    double a1, a2;
    int saw;
    double allowance;
    // Growth beyond the ordinary kerf: 2 / sin 60 = 2.31 goes up to 3, less the saw's own 2,
    // leaves 1. An allowance of 2.5 adds just 2.
    int extra;
  };
  const Case cases[] = {
      {"45/90 kerf 3: 3/cos45 = 4.24 -> 5", 45, 90, 3, 0, 2},
      {"90/135 has the same smallest angle", 90, 135, 3, 0, 2},
      {"no kerf keeps the length", 45, 90, 0, 0, 0},
      {"60/120 kerf 2: 2.31 -> 3", 60, 120, 2, 0, 1},
      {"square kerf 4 is not rounded up", 90, 90, 4, 0, 0},
      {"joint allowance is added", 90, 90, 4, 2.5, 2},
  };
  for (const Case& c : cases) {
    Engine engine;
    engine.SetSawWidth(c.saw);
    engine.SetJointAllowance(c.allowance);
    part1d_array P;
    P.Allocate(1);
    P[0].length = 1000;
    P[0].angle1 = c.a1;
    P[0].angle2 = c.a2;
    P[0].index = 0;
    part1d_array A;
    BuildAdjustedCopy(engine, P, A);
    ASSERT_EQ(A.count, 1) << c.name;
    EXPECT_EQ(A[0].length, 1000 + c.extra) << c.name;
    // The slant is now paid for in length, so both ends become square.
    EXPECT_EQ(A[0].angle1, 90.0) << c.name;
    EXPECT_EQ(A[0].angle2, 90.0) << c.name;
  }
}

TEST(SmallestCutAngle, TakesTheAcuteFormOfEitherEnd) {
  part1d p;
  p.angle1 = 135;
  // 135 counts as 180 - 135 = 45, which is below the other end's 80.
  p.angle2 = 80;
  EXPECT_DOUBLE_EQ(SmallestCutAngle(p, 1e-5), 45);
  p.angle1 = p.angle2 = 90;
  EXPECT_DOUBLE_EQ(SmallestCutAngle(p, 1e-5), 90);
}

}  // namespace
}  // namespace segra
