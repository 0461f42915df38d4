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

// The rack after the job: what the rack lines have left, then the new
// offcuts; stock of the shop or the supplier is no part of it.
TEST(Offcuts, TheRackAfterTheJobKeepsTheBarsNotCut) {
  Problem job;
  job.name = "job";
  job.settings.min_remnant = 3;
  job.pieces = {Piece(7, 2), Piece(5, 1)};
  StockSpec bought = Bar(10, 3, 5, 1, "bought");
  bought.unlimited = true;
  job.stock = {Bar(8, 3, 0, 0, "rack 8"), Bar(6, 1, 0, 2, "rack 6"), Bar(10, 2, 5, 1, "shop"), bought};
  // Records: 0-2 rack 8, 3 rack 6, 4-5 shop, 6-8 bought. One rack 8 holds a 7
  // (scrap 1), the rack 6 a 5 (scrap 1), a shop 10 a 7 (offcut 3).
  const Plan plan = ReadHandPlan(job, {{0, {Place(0)}, 1.0}, {3, {Place(2)}, 1.0}, {4, {Place(1)}, 3.0}});
  const std::vector<StockSpec> rack = RackAfterJob(plan);
  ASSERT_EQ(rack.size(), 2u);
  EXPECT_EQ(rack[0].label, "rack 8");
  EXPECT_EQ(rack[0].quantity, 2);
  EXPECT_EQ(rack[0].length, 8);
  EXPECT_EQ(rack[1].label, "offcut 1 of job, bar 3");
  EXPECT_EQ(rack[1].length, 3);
  EXPECT_EQ(OffcutsCsv(plan),
            "length,quantity,cost,group,label\n"
            "8,2,0,0,rack 8\n"
            "3,1,0,0,\"offcut 1 of job, bar 3\"\n");
}

// A rack used up is written as its header, and read back as a list of no bars.
TEST(Offcuts, AnEmptyRackIsWrittenAndReadBack) {
  Problem job;
  job.pieces = {Piece(7, 1)};
  job.stock = {Bar(10, 1)};
  const std::string csv = OffcutsCsv(Solve(job));
  EXPECT_EQ(csv, "length,quantity,cost,group,label\n");
  std::istringstream in(csv);
  std::vector<StockSpec> rack{Bar(1)};
  InputError error;
  ASSERT_TRUE(ReadStockCsv(in, "rack.csv", 0, rack, error)) << error.Describe();
  EXPECT_TRUE(rack.empty());
}

}  // namespace
}  // namespace segra::io
