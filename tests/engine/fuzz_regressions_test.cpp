// Inputs the fuzzer and the stress run found faults with, kept so that the
// faults stay fixed. Each plan is checked inside OnFinish by the plan checker.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "adjusted_copy.h"
#include "plan_check.h"
#include "engine.h"
#include "segra.h"

namespace segra {
namespace {

// Both forms of the check on the plan that OnFinish sees.
std::vector<std::string> RunAndCheck(TSegra& engine) {
  struct Context {
    TSegra* engine;
    std::vector<std::string> faults;
  } c{&engine, {}};
  engine.OnFinish = {[](void* d) {
                       auto& c = *static_cast<Context*>(d);
                       c.faults = CheckSolution(*c.engine, EngineOf(*c.engine).Solution());
                       for (std::string& f : CheckReadBack(*c.engine, ReadPlanBack(*c.engine)))
                         c.faults.push_back(std::move(f));
                     },
                     &c};
  engine.Optimize();
  return c.faults;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A stock-length search that keeps no length leaves the stock list as it was,
// so the empty plan's maps must cover that list, not the searched bars.
TEST(FuzzRegressions, LengthSearchThatKeepsNoLengthLeavesAPlanOverTheStockList) {
  struct Case {
    const char* name;
    std::vector<int> pieces;
    int search_min, search_max, step;
  };
  const Case cases[] = {
      {"no pieces", {}, 1788, 4684, 181},
      {"every piece longer than the longest candidate", {5000, 4000}, 1000, 2000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSegra engine;
    engine.SetStockCount(6);
    engine.SetSawWidth(3);
    engine.SetPartCount(static_cast<int>(c.pieces.size()));
    for (size_t i = 0; i < c.pieces.size(); ++i)
      engine.SetPart(static_cast<int>(i), c.pieces[i], 90, 90, static_cast<int>(i));
    engine.SetLengthSearch(c.search_min, c.search_max, c.step);
    EXPECT_EQ(Join(RunAndCheck(engine)), "");
  }
}

// A cut angle just inside the accepted bound turns a saw cut into a slanted
// kerf of hundreds of millions of units; the square-cut copy must then be
// longer than any bar, not wrap to a negative length.
TEST(FuzzRegressions, AdjustedCopyOfANearlyFlatCutStaysLongerThanAnyBar) {
  TSegra engine;
  engine.SetSawWidth(4700);
  part1d_array P;
  ASSERT_TRUE(P.Allocate(1));
  P[0].length = 655028;
  P[0].angle1 = 179.99999899999997;
  P[0].angle2 = 1.0000000000000002e-06;
  part1d_array A;
  BuildAdjustedCopy(engine, P, A);
  ASSERT_EQ(A.count, 1);
  EXPECT_EQ(A[0].length, INT32_MAX);

  engine.SetPartCount(1);
  engine.SetPart(0, 655028, 179.99999899999997, 1.0000000000000002e-06, 0);
  engine.SetStockCount(2);
  engine.SetStock(0, 700000, 0);
  engine.SetStock(1, INT32_MAX, 1);
  EXPECT_EQ(Join(RunAndCheck(engine)), "");
}

// A mitred piece is planned twice (as given and as a square-cut copy), and
// the strategy statistics add both runs: with lengths near the 32-bit limit
// the sums must stop at the limit, not wrap.
TEST(FuzzRegressions, StrategyStatisticsOfLengthsNearTheLimitDoNotWrap) {
  TSegra engine;
  engine.SetPartCount(1);
  engine.SetPart(0, INT32_MAX - 1500, 45, 45, 0);
  engine.SetStockCount(1);
  engine.SetStock(0, INT32_MAX - 500, 0);
  EXPECT_EQ(Join(RunAndCheck(engine)), "");
  for (const TStrategyStats& slot : engine.StrategyStats()) {
    EXPECT_GE(slot.placed_length, -1);
    EXPECT_GE(slot.used_length, -1);
  }
}

// A joint allowance of 2.3e307 swamped every sum it entered: a bar came out
// with two pieces and no allowance charged. Such an allowance is refused.
TEST(FuzzRegressions, AJointAllowanceLongerThanAnyBarIsRefused) {
  TSegra engine;
  engine.SetPartCount(2);
  engine.SetPart(0, 38, 89.999999990000006, 179.99999899999997, 1);
  engine.SetPart(1, 2407, 90, 90, 2);
  engine.SetStockCount(1);
  engine.SetStock(0, 1021591, 0);
  engine.SetSawWidth(11);
  engine.SetProfileHeight(14);
  engine.SetMaxPartsPerBar(4);
  engine.SetForbiddenLeftover(559, 976);
  engine.SetTolerance(1e-9);
  engine.SetOrientations(1, 1, 0);
  engine.SetJointAllowance(2.3e307);
  EXPECT_EQ(engine.joint_allowance, 0.0);
  const std::vector<std::string> faults = RunAndCheck(engine);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
}  // namespace segra
