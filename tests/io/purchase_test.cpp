// The purchase list: what the plan uses per stock line and what must be bought.
#include <gtest/gtest.h>

#include <sstream>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "purchase.h"

namespace segra::io {
namespace {

// Stock records: 0 = offcut (free); 1, 2 = new 10 at 4.5; 3 = new 12 (unused).
// Pieces: 0, 1 = 7 long; 2 = 2 long; 3 = 11 long, left out.
Problem RackAndNewStock() {
  Problem p;
  p.settings.min_remnant = 3;
  p.pieces = {Piece(7, 2, 90, 90, "seven"), Piece(2, 1, 90, 90, "two"), Piece(11, 1, 90, 90, "eleven")};
  p.stock = {Bar(9, 1, 0, 0, "rack"), Bar(10, 2, 4.5, 1, "new"), Bar(12, 1, 6, 1, "long")};
  return p;
}

TEST(PurchaseList, BuysNewStockOnlyAndCountsEveryBarUsed) {
  const Problem job = RackAndNewStock();
  // Bar 1: a new 10 holds 7 + 2, waste 1. Bar 2: the rack's 9 holds 7, waste 2. Both scrap.
  const Plan plan = ReadHandPlan(job, {{1, {Place(0), Place(2)}, 1.0}, {0, {Place(1)}, 2.0}});
  const PurchaseList list = BuildPurchaseList(plan);
  ASSERT_EQ(list.lines.size(), 2u);
  // In stock-list order, whatever order the plan cut them in; unused lines are left out.
  EXPECT_EQ(list.lines[0].label, "rack");
  EXPECT_TRUE(list.lines[0].offcut);
  EXPECT_EQ(list.lines[0].used, 1);
  EXPECT_EQ(list.lines[0].supply, 1);
  EXPECT_EQ(list.lines[0].to_buy, 0);
  EXPECT_EQ(list.lines[1].label, "new");
  EXPECT_FALSE(list.lines[1].offcut);
  EXPECT_EQ(list.lines[1].used, 1);
  EXPECT_EQ(list.lines[1].supply, 2);
  EXPECT_EQ(list.lines[1].to_buy, 1);
  EXPECT_DOUBLE_EQ(list.lines[1].cost, 4.5);
  const PurchaseTotals& t = list.totals;
  EXPECT_EQ(t.bars_used, 2);
  EXPECT_EQ(t.bars_to_buy, 1);
  EXPECT_EQ(t.stock_used, 19);
  EXPECT_EQ(t.stock_to_buy, 10);
  EXPECT_DOUBLE_EQ(t.cost_to_buy, 4.5);
  EXPECT_EQ(t.pieces, 3);
  EXPECT_EQ(t.unplaced, 1);
  EXPECT_DOUBLE_EQ(t.waste, 3.0);
  EXPECT_EQ(t.offcuts, 0);
  EXPECT_DOUBLE_EQ(t.scrap, 3.0);

  const std::string text = PurchaseListText(plan);
  EXPECT_NE(text.find("    9  rack       0     1          1  offcut         0     0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   10  new        1     1          2       1       4.5   4.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("to buy      1 bar, stock 10, cost 4.5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0 reusable offcuts of 0, scrap 3\n"), std::string::npos) << text;
}

TEST(PurchaseList, CountsReusableOffcutsAndSearchedLengths) {
  Problem job;
  job.settings.min_remnant = 3;
  job.settings.length_search_min = 10;
  job.settings.length_search_max = 12;
  job.settings.length_search_step = 2;
  job.pieces = {Piece(7, 3)};
  const Plan plan = Solve(job);
  ASSERT_TRUE(plan.unplaced.empty());
  const PurchaseList list = BuildPurchaseList(plan);
  ASSERT_FALSE(list.lines.empty());
  int64_t bars = 0;
  for (const PurchaseLine& line : list.lines) {
    EXPECT_EQ(line.spec, -1);
    EXPECT_EQ(line.supply, -1);  // nothing in supply is known of a searched length
    bars += line.used;
  }
  EXPECT_EQ(bars, 3);
  EXPECT_EQ(list.totals.offcuts, 3);  // each bar of 10 or 12 keeps 3 or 5
  EXPECT_NE(PurchaseListText(plan).find("          -"), std::string::npos) << PurchaseListText(plan);
}

TEST(PurchaseList, IsInTheReportAndThePlanJson) {
  const Problem job = RackAndNewStock();
  const Plan plan = ReadHandPlan(job, {{1, {Place(0), Place(2)}, 1.0}, {0, {Place(1)}, 2.0}});
  std::ostringstream report, json;
  WriteTextReport(report, plan);
  WritePlanJson(json, plan);
  EXPECT_NE(report.str().find("Purchase list\n"), std::string::npos);
  EXPECT_NE(json.str().find(R"("bars_to_buy": 1,)"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find(R"("in_supply": 2,)"), std::string::npos) << json.str();
}

}  // namespace
}  // namespace segra::io
