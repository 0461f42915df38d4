// How the outputs for people print lengths, measured figures and counts.
#include <gtest/gtest.h>

#include "hand_plan.h"
#include "jobs.h"
#include "number_style.h"

namespace segra::io {
namespace {

TEST(NumberStyle, PrintsLengthsAndMeasuresByOneRulePerStyle) {
  struct Case {
    NumberStyle style;
    double engine_units;
    const char* length;
    const char* measure;
  };
  const NumberStyle mm{0, 1, kMillimetres, false};
  const NumberStyle tenths{1, 1, kMillimetres, false};
  const NumberStyle sixteenths{4, 5, kInches, true};  // a job in 1/16 in, mitred
  const NumberStyle thirty_seconds{5, 5, kInches, true};
  const Case cases[] = {
      {mm, 1294, "1294", "1294.0"},  // beside "4147.3", never "1294"
      {mm, 855.7071, "856", "855.7"},
      {mm, -0.01, "0", "0.0"},
      {tenths, 12345, "1234.5", "1234.5"},
      {sixteenths, 959375, "95 15/16", "95 15/16"},  // 95.9375, not 95.937500
      {sixteenths, 959688, "95.9688", "95 31/32"},  // off the step: the decimals it was given
      {sixteenths, 5000, "1/2", "1/2"},
      {sixteenths, 960000, "96", "96"},
      {sixteenths, 123000, "12.3000", "12 5/16"},  // typed as a decimal: kept so; measured to the step
      {thirty_seconds, 1237500, "12 3/8", "12 3/8"},
      {thirty_seconds, 3125, "1/32", "1/32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintLength(c.style, c.engine_units), c.length) << c.engine_units;
    EXPECT_EQ(PrintMeasure(c.style, c.engine_units), c.measure) << c.engine_units;
  }
}

TEST(NumberStyle, TheHeaderSaysThePrecision) {
  const std::pair<NumberStyle, const char*> cases[] = {
      {{0, 0, kMillimetres, false}, "lengths in mm"},
      {{0, 1, kMillimetres, false}, "lengths in mm; positions and leftovers to 0.1 mm"},
      {{1, 2, kCentimetres, false}, "lengths in 0.1 cm; positions and leftovers to 0.01 cm"},
      {{4, 5, kInches, true}, "lengths in in, to 1/16; positions and leftovers to 1/32"},
      {{3, 3, kInches, false}, "lengths in 0.001 in"},
  };
  for (const auto& [style, text] : cases) EXPECT_EQ(DescribePrecision(style), text);
}

// One more decimal exactly when a measured figure of the plan is fractional;
// fractions only for inches written as fractions.
TEST(NumberStyle, FollowsThePlan) {
  Problem job;
  job.settings.decimals = 1;
  job.pieces = {Piece(70, 2)};
  job.stock = {Bar(100, 2)};
  Plan plan = ReadHandPlan(job, {{0, {Place(0)}, 30.0}});
  EXPECT_EQ(StyleOf(plan).measure_decimals, 1);
  plan.bars[0].waste = 29.5;  // a mitre's leftover
  EXPECT_EQ(StyleOf(plan).measure_decimals, 2);
  EXPECT_FALSE(StyleOf(plan).fractions);
  plan.fractions = true;
  EXPECT_FALSE(StyleOf(plan).fractions);  // millimetres
  plan.unit = kInches;
  EXPECT_TRUE(StyleOf(plan).fractions);
}

TEST(NumberStyle, CountsInTheRightNumber) {
  EXPECT_EQ(CountOf(1, "bar", "bars"), "1 bar");
  EXPECT_EQ(CountOf(0, "bar", "bars"), "0 bars");
  EXPECT_EQ(CountOf(2, "piece", "pieces"), "2 pieces");
}

}  // namespace
}  // namespace segra::io
