#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "colgen/cutting_job.h"
#include "improve/pattern_fit.h"
#include "colgen/pattern_pool.h"
#include "engine.h"

namespace segra {
namespace {

struct FitCase {
  const char* name;
  int length;
  double angle1, angle2;
  int bar;
  bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

// One mitred piece alone on a bar of the shorter of two kinds, kerf 4, profile height 39. The
// pricing knows the piece only by the least length its overlaps leave it
// (here the kind's capacity by overlap level already rules the pattern out,
// which need not hold for other mixes), so the fit itself must see that a
// bar's square start gives the first piece no overlap: it takes its whole
// length.
class PatternFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(PatternFitTest, ALonePieceNeedsItsWholeLength) {
  const FitCase& c = GetParam();
  Engine engine;
  engine.SetStockCount(2);  // a longer bar keeps the piece in the job
  engine.SetStock(0, c.bar, 0);
  engine.SetStock(1, 900, 1);
  engine.SetPartCount(1);
  engine.SetPart(0, c.length, c.angle1, c.angle2, 0);
  engine.SetSawWidth(4);
  engine.SetProfileHeight(39);
  CuttingJob job;
  ASSERT_TRUE(BuildCuttingJob(engine, engine.parts, engine.stock, job));
  ASSERT_TRUE(job.mitred);
  ASSERT_EQ(job.types.size(), 1u);

  PatternPool pool;
  const int32_t id = pool.Add(Pattern{0, {{0, 1}}});
  PatternFit fit(engine, job, engine.parts);
  EXPECT_EQ(fit.Allows(pool, id, 0), c.fits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternFitTest,
    testing::Values(FitCase{"LongerThanTheBar", 807, 60, 45, 793, false},
                    FitCase{"LongerThanTheBarTurned", 807, 45, 60, 793, false},
                    FitCase{"ExactlyTheBar", 807, 60, 45, 807, true},
                    FitCase{"ShorterThanTheBar", 807, 60, 45, 887, true}),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace segra
