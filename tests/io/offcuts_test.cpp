// Kept leftovers become the next job's stock.
#include <gtest/gtest.h>

#include <sstream>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "offcuts.h"
#include "purchase.h"

namespace segra::io {
namespace {

TEST(Offcuts, KeptLeftoversReadBackAsFreeStockOfTheFirstGroup) {
  Problem job;
  job.name = "job 1";
  job.settings.decimals = 1;
  job.settings.min_remnant = 30;  // 3.0
  job.pieces = {Piece(70, 3)};
  job.stock = {Bar(100, 3, 10, 1, "new")};
  // Leftovers: 30 (kept, exactly the minimum), 29.5 (scrap), 45.75 (kept, rounded down).
  const Plan plan = ReadHandPlan(job, {{0, {Place(0)}, 30.0}, {1, {Place(1)}, 29.5}, {2, {Place(2)}, 45.75}});
  const std::string csv = OffcutsCsv(plan);
  EXPECT_EQ(csv,
            "length,quantity,cost,group,label\n"
            "3.0,1,0,0,\"offcut 1 of job 1, bar 1\"\n"
            "4.5,1,0,0,\"offcut 2 of job 1, bar 3\"\n");
  std::istringstream in(csv);
  std::vector<StockSpec> rack;
  InputError error;
  ASSERT_TRUE(ReadStockCsv(in, "offcuts.csv", 1, rack, error)) << error.Describe();
  ASSERT_EQ(rack.size(), 2u);
  EXPECT_EQ(rack[1].length, 45);
  EXPECT_EQ(rack[1].cost, 0.0);
  EXPECT_EQ(rack[1].group, 0);

  // The next job cuts them as offcuts: used, never bought.
  Problem next;
  next.settings.decimals = 1;
  next.pieces = {Piece(40, 1)};
  next.stock = rack;
  next.stock.push_back(Bar(100, 1, 10, 1, "new"));
  const Plan second = Solve(next);
  ASSERT_EQ(second.bars.size(), 1u);
  EXPECT_EQ(second.bars[0].stock_label, "offcut 2 of job 1, bar 3");
  EXPECT_EQ(BuildPurchaseList(second).totals.bars_to_buy, 0);
}

TEST(Offcuts, NoneKeptGivesTheHeaderOnly) {
  Problem job;
  job.pieces = {Piece(7, 1)};
  job.stock = {Bar(10, 1)};
  EXPECT_EQ(OffcutsCsv(Solve(job)), "length,quantity,cost,group,label\n");
}

}  // namespace
}  // namespace segra::io
