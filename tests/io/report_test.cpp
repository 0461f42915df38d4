#include <gtest/gtest.h>

#include <sstream>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "text_table.h"

namespace segra::io {
namespace {

TEST(TextReport, PrintsIdenticalBarsOnceWithTheirCount) {
  Problem p;
  p.pieces = {Piece(7, 3, 90, 90, "seven"), Piece(2, 4, 90, 90, "two")};
  p.stock = {Bar(10, 4, 0, 0, "bar")};
  const Plan plan = ReadHandPlan(
      p, {{0, {Place(0), Place(3)}, 1.0}, {1, {Place(4)}, 8.0}, {2, {Place(1), Place(5)}, 1.0}, {3, {Place(2), Place(6)}, 1.0}});
  std::ostringstream out;
  WriteTextReport(out, plan);
  const std::string s = out.str();
  EXPECT_NE(s.find("Bar 1 x3 (bars 1, 3-4): stock 10 \"bar\""), std::string::npos) << s;
  EXPECT_NE(s.find("Bar 2: stock 10"), std::string::npos) << s;
  EXPECT_EQ(s.find("Bar 3"), std::string::npos) << s;
  EXPECT_NE(s.find("bars used        4"), std::string::npos) << s;
  EXPECT_NE(s.find("scrap            11 (27.50 % of the stock used)"), std::string::npos) << s;
}

TEST(TextReport, JoinsRunsOfBarNumbers) {
  const struct {
    std::vector<int> numbers;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{1, 2}, "1-2"},
      {{1, 3}, "1, 3"},
      {{1, 2, 3, 7, 9, 10}, "1-3, 7, 9-10"},
      {{5, 6, 7, 8, 166666}, "5-8, 166666"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberRanges(c.numbers), c.text);
}

// Kept offcuts go back to the rack: they are no waste, and the waste share
// is the scrap's.
TEST(TextReport, ReportsKeptOffcutsApartFromScrapAndGroupsUnplacedPieces) {
  Problem p;
  p.pieces = {Piece(600, 2, 90, 90, "rail"), Piece(950, 2, 90, 90, "post")};
  p.stock = {Bar(1000, 2, 0, 0, "new")};
  p.settings.min_remnant = 300;
  const Plan plan = ReadHandPlan(p, {{0, {Place(0)}, 400.0}, {1, {Place(1)}, 200.0}});
  EXPECT_DOUBLE_EQ(plan.waste_percent, 10.0);  // 200 of 2000
  std::ostringstream out;
  WriteTextReport(out, plan);
  const std::string s = out.str();
  for (const char* line : {"  offcut 400 (keep)\n", "  scrap 200\n",
                           "Offcuts to keep\n  length  from bar  stock\n     400         1  1000 \"new\"\n",
                           "  scrap            200 (10.00 % of the stock used)\n",
                           "  offcuts kept     1, 400 in all\n", "  unplaced pieces  2\n",
                           "  count  length  start cut  end cut  label\n      2     950  0°         0°       post\n"})
    EXPECT_NE(s.find(line), std::string::npos) << line << s;
  EXPECT_EQ(s.find("waste"), std::string::npos) << s;
}

// A plan that cuts free rack offcuts and keeps what it leaves is not called
// 25.7 % from the best possible for stock that goes back to the rack.
TEST(TextReport, TheBoundLineCountsKeptOffcutsApart) {
  struct Case {
    double kept;
    const char* text;
  };
  const Case cases[] = {
      {0, "stock 8080, at least 6000 needed: at most 2080 (25.7 %) from the best possible"},
      {3288, "stock 8080, at least 6000 needed: what it cuts beyond that is kept as offcuts (3288)"},
      {2080, "stock 8080, at least 6000 needed: what it cuts beyond that is kept as offcuts (2080)"},
      {1000, "stock 8080, at least 6000 needed: at most 1080 (13.4 %) from the best possible beyond the 1000 kept "
             "as offcuts"},
  };
  for (const Case& c : cases) {
    Plan plan;
    plan.stock_used = 8080;
    plan.offcut_length = c.kept;
    plan.lower_bound.kind = BoundKind::kStockLength;
    plan.lower_bound.value = 6000;
    UpdateGap(plan);
    EXPECT_EQ(DescribeBound(plan), c.text) << c.kept;
    EXPECT_FALSE(ProvenOptimal(plan));  // the gap itself stays what it is
  }
}

// A piece ordered 45/45 and turned over on the bar is cut 45° left, 45°
// right: the report names the cuts as the saw list does, never 135/135.
TEST(TextReport, NamesCutsAsTheSawIsSet) {
  Problem p;
  p.settings.profile_height = 10;
  p.pieces = {Piece(100, 2, 45, 45, "frame"), Piece(50, 1, 60, 90, "brace")};
  p.stock = {Bar(400, 1)};
  const Plan plan = ReadHandPlan(p, {{0, {Place(0), Place(1, 1), Place(2)}, 100.0}});
  std::ostringstream out;
  WriteTextReport(out, plan);
  const std::string s = out.str();
  for (const char* row : {"      1     100  45° right  45° left   frame\n", "      2     100  45° left   45° right  frame\n",
                          "      3      50  30° right  0°         brace\n"})
    EXPECT_NE(s.find(row), std::string::npos) << row << s;
  EXPECT_EQ(s.find("135"), std::string::npos) << s;
}

}  // namespace
}  // namespace segra::io
