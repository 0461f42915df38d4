// The cost bound where part of the stock is free or cheap (offcuts): it bounds
// what must be bought; never "100 %" of nothing.
#include <gtest/gtest.h>

#include "jobs.h"
#include "plan.h"

namespace segra::io {
namespace {

TEST(CostBound, BoundsTheNewStockBoughtBesideFreeOffcuts) {
  struct Case {
    const char* name;
    std::vector<PieceSpec> pieces;
    std::vector<StockSpec> stock;
    int32_t profile_height;
    BoundKind kind;
    double value;       // the bound, when there is one
    const char* text;   // in DescribeBound
  };
  const Case cases[] = {
      // 1800 fits no free 1000: one new bar must be bought whatever the free capacity.
      {"piece longer than every offcut", {Piece(900, 2), Piece(1800, 1)},
       {Bar(1000, 50, 0, 0), Bar(6000, 5, 24.5, 1)}, 0, BoundKind::kStockCost, 24.5, "the best possible"},
      // 4500 of pieces, 2080 of free capacity: 2420 more, on one new 6000 bar at least.
      {"pieces beyond the offcuts' capacity", {Piece(900, 2), Piece(450, 2), Piece(1800, 1)},
       {Bar(992, 1, 0, 0), Bar(1088, 1, 0, 0), Bar(6000, 5, 24.5, 1)}, 0, BoundKind::kStockCost, 24.5,
       "the best possible"},
      // The two cheap offcuts hold four pieces for 2; the fifth takes at least
      // a fifth of a new bar (no bar holds more than the five pieces there
      // are): 6.9, and no plan costs between that and one new bar. The plan
      // takes the offcuts first, as their group comes first.
      {"cheap offcuts", {Piece(500, 5)}, {Bar(1000, 2, 1, 0), Bar(6000, 5, 24.5, 1)}, 0,
       BoundKind::kStockCost, 24.5, "cost 26.50, at least 24.50 needed"},
      // Everything fits the free bars: nothing need be bought, and nothing is.
      {"all from offcuts", {Piece(400, 2)}, {Bar(1000, 1, 0, 0), Bar(6000, 5, 24.5, 1)}, 0,
       BoundKind::kStockCost, 0.0, "cost 0.00, at least 0.00 needed: the best possible"},
      // Nested mitres share material, but even at its least length the 1800
      // fits no offcut: one new bar.
      {"mitres beside free offcuts", {Piece(900, 2, 45, 45), Piece(1800, 1, 45, 45)},
       {Bar(1000, 2, 0, 0), Bar(6000, 5, 24.5, 1)}, 60, BoundKind::kStockCost, 24.5, "the best possible"},
  };
  for (const Case& c : cases) {
    Problem job;
    job.settings.objective = kLeastCost;
    job.settings.profile_height = c.profile_height;
    job.pieces = c.pieces;
    job.stock = c.stock;
    const Plan plan = Solve(job);
    ASSERT_TRUE(plan.unplaced.empty()) << c.name;
    EXPECT_EQ(plan.lower_bound.kind, c.kind) << c.name;
    if (c.kind != BoundKind::kNone) {
      EXPECT_NEAR(plan.lower_bound.value, c.value, 1e-9) << c.name;
      EXPECT_LE(plan.lower_bound.value, plan.total_cost + 1e-9) << c.name;
    }
    const std::string text = DescribeBound(plan);
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(text.find("100.0 %"), std::string::npos) << c.name << ": " << text;
  }
}

}  // namespace
}  // namespace segra::io
