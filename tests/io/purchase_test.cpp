// The purchase list: what the plan uses per stock line and what must be bought.
#include <gtest/gtest.h>

#include <sstream>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "purchase.h"

namespace segra::io {
namespace {

// Stock records: 0 = offcut (free, one on the rack); 1, 2 = 10 at 4.5, two
// in the shop; 3, 4 = 11 at 5, as many as needed from the supplier; 5 = 12
// (unused). Pieces: 0, 1 = 7 long; 2 = 2 long; 3 = 11 long, left out; 4 = 10.
Problem RackShopAndSupplier() {
  Problem p;
  p.settings.min_remnant = 3;
  p.pieces = {Piece(7, 2, 90, 90, "seven"), Piece(2, 1, 90, 90, "two"), Piece(13, 1, 90, 90, "thirteen"),
              Piece(10, 1, 90, 90, "ten")};
  StockSpec supplier = Bar(11, 2, 5, 1, "bought");
  supplier.unlimited = true;
  p.stock = {Bar(9, 1, 0, 0, "rack"), Bar(10, 2, 4.5, 1, "shop"), supplier, Bar(12, 1, 6, 1, "long")};
  return p;
}

// Bar 1: a shop 10 holds 7 + 2, waste 1. Bar 2: the rack's 9 holds 7, waste
// 2. Bar 3: a bought 11 holds the 10, waste 1. All scrap.
Plan RackShopAndSupplierPlan() {
  return ReadHandPlan(RackShopAndSupplier(),
                      {{1, {Place(0), Place(2)}, 1.0}, {0, {Place(1)}, 2.0}, {3, {Place(4)}, 1.0}});
}

TEST(PurchaseList, BuysOnlyFromTheSupplierAndCountsEveryBarUsed) {
  const Plan plan = RackShopAndSupplierPlan();
  const PurchaseList list = BuildPurchaseList(plan);
  ASSERT_EQ(list.lines.size(), 3u);
  struct Expected {
    const char* label;
    StockSource source;
    int64_t used, supply, to_buy;
    double cost;
  };
  // In stock-list order, whatever order the plan cut them in; unused lines are left out.
  const Expected expected[] = {{"rack", StockSource::kRack, 1, 1, 0, 0.0},
                               {"shop", StockSource::kShop, 1, 2, 0, 4.5},
                               {"bought", StockSource::kSupplier, 1, -1, 1, 5.0}};
  for (size_t k = 0; k < 3; ++k) {
    const PurchaseLine& line = list.lines[k];
    const Expected& e = expected[k];
    EXPECT_EQ(line.label, e.label);
    EXPECT_EQ(line.source, e.source) << e.label;
    EXPECT_EQ(line.offcut, e.source == StockSource::kRack) << e.label;
    EXPECT_EQ(line.used, e.used) << e.label;
    EXPECT_EQ(line.supply, e.supply) << e.label;
    EXPECT_EQ(line.to_buy, e.to_buy) << e.label;
    EXPECT_DOUBLE_EQ(line.cost, e.cost) << e.label;
  }
  const PurchaseTotals& t = list.totals;
  EXPECT_EQ(t.bars_used, 3);
  EXPECT_EQ(t.bars_to_buy, 1);
  EXPECT_EQ(t.bars_held, 2);
  EXPECT_EQ(t.rack_bars, 1);
  EXPECT_EQ(t.stock_used, 30);
  EXPECT_EQ(t.stock_to_buy, 11);
  EXPECT_EQ(t.stock_held, 19);
  EXPECT_DOUBLE_EQ(t.cost, 9.5);
  EXPECT_DOUBLE_EQ(t.cost_to_buy, 5.0);
  EXPECT_EQ(t.pieces, 4);
  EXPECT_EQ(t.unplaced, 1);
  EXPECT_DOUBLE_EQ(t.waste, 4.0);
  EXPECT_EQ(t.offcuts, 0);
  EXPECT_DOUBLE_EQ(t.scrap, 4.0);

  const std::string text = PurchaseListText(plan);
  for (const char* row : {"    9  rack        0  rack         1          1       0      0.00  0.00\n",
                          "   10  shop        1  shop         1          2       0      4.50  4.50\n",
                          "   11  bought      1  supplier     1          -       1      5.00  5.00\n",
                          "  used        3 bars, stock 30, cost 9.50\n",
                          "  held        2 bars (1 offcut from the rack), stock 19\n",
                          "  to buy      1 bar, stock 11, cost 5.00\n",
                          "  scrap       4 (13.33 % of the stock used)\n",
                          "  offcuts     0 kept, 0 in all\n"})
    EXPECT_NE(text.find(row), std::string::npos) << row << text;
}

// A plan read back from a file knows no counts: free lines are the rack, the
// rest is bought.
TEST(PurchaseList, WithoutTheStockListFreeIsTheRackAndPricedIsBought) {
  Plan plan = RackShopAndSupplierPlan();
  plan.stock.clear();
  const PurchaseList list = BuildPurchaseList(plan);
  ASSERT_EQ(list.lines.size(), 3u);
  EXPECT_EQ(list.lines[0].source, StockSource::kRack);
  EXPECT_EQ(list.lines[1].source, StockSource::kSupplier);
  EXPECT_EQ(list.totals.bars_to_buy, 2);
}

TEST(Money, HasTwoDecimals) {
  const std::pair<double, const char*> cases[] = {
      {0, "0.00"}, {4.5, "4.50"}, {43000, "43000.00"}, {12.345, "12.35"}, {-0.001, "0.00"}, {0.1 + 0.2, "0.30"}};
  for (const auto& [cost, text] : cases) EXPECT_EQ(FormatCost(cost), text) << cost;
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
  const Plan plan = RackShopAndSupplierPlan();
  std::ostringstream report, json;
  WriteTextReport(report, plan);
  WritePlanJson(json, plan);
  EXPECT_NE(report.str().find("Purchase list"), std::string::npos);
  for (const char* field : {R"("bars_to_buy": 1,)", R"("bars_held": 2,)", R"("in_supply": 2,)", R"("source": "shop",)"})
    EXPECT_NE(json.str().find(field), std::string::npos) << field << json.str();
}

}  // namespace
}  // namespace segra::io
