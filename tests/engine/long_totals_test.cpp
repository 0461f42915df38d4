#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plan_check.h"
#include "engine.h"
#include "segra.h"
#include "solution.h"

namespace segra {
namespace {

// Plans whose lengths each fit 32 bits but whose sums do not: the totals,
// the checker and the statistics must count them exactly.
struct LongJob {
  const char* name;
  int32_t bar_length;
  int32_t bars;
  int32_t piece_length;
  int32_t pieces;
  double angle;  // both ends; 90 = square
  int32_t profile_height;
  int64_t placed;  // expected totals
  int64_t used;
};

struct Seen {
  TSegra* engine = nullptr;
  int64_t placed = -1;
  int64_t used = -1;
  std::vector<int64_t> bar_parts;
  std::vector<std::string> violations;
};

void Finish(void* data) {
  auto* s = static_cast<Seen*>(data);
  const SolutionSegra& plan = EngineOf(*s->engine).Solution();
  s->placed = plan.placed_length;
  s->used = plan.used_length;
  for (const auto& bar : plan.bars) s->bar_parts.push_back(bar->parts_length);
  s->violations = CheckSolution(*s->engine, plan);
}

TEST(LongTotals, SumsPastTheThirtyTwoBitLimitAreExact) {
  const LongJob jobs[] = {
      {"two bars, one long piece each", 2000000000, 2, 1500000000, 2, 90.0, 0, 3000000000LL, 4000000000LL},
      {"three bars, one piece each", 2147483647, 3, 2147483647, 3, 90.0, 0, 6442450941LL, 6442450941LL},
      // Pieces with nesting 45-degree ends overlap by the profile height, so
      // one bar carries more piece length than it is long.
      {"mitred pieces nesting on one bar", 2000000000, 1, 1500000000, 2, 45.0, 1100000000, 3000000000LL,
       2000000000LL},
  };
  for (const LongJob& job : jobs) {
    SCOPED_TRACE(job.name);
    TSegra engine;
    engine.SetStockCount(job.bars);
    for (int i = 0; i < job.bars; ++i) engine.SetStock(i, job.bar_length, i);
    engine.SetPartCount(job.pieces);
    for (int i = 0; i < job.pieces; ++i) engine.SetPart(i, job.piece_length, job.angle, 180.0 - job.angle, i);
    engine.SetProfileHeight(job.profile_height);
    Seen seen;
    seen.engine = &engine;
    engine.OnFinish = {Finish, &seen};
    engine.Optimize();

    EXPECT_EQ(seen.placed, job.placed);
    EXPECT_EQ(seen.used, job.used);
    int64_t on_bars = 0;
    for (int64_t p : seen.bar_parts) on_bars += p;
    EXPECT_EQ(on_bars, job.placed);
    EXPECT_TRUE(seen.violations.empty()) << seen.violations.front();
    const TStrategyStats& kept = engine.StrategyStats()[engine.BestStrategy()];
    EXPECT_GE(kept.placed_length, job.placed);  // a sum over the strategy's runs
    EXPECT_GE(kept.used_length, job.used);
  }
}

}  // namespace
}  // namespace segra
