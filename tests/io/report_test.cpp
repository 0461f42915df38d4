#include <gtest/gtest.h>

#include <sstream>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"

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
  EXPECT_NE(s.find("Bar 1 x3 (bars 1, 3, 4): stock 10 \"bar\""), std::string::npos) << s;
  EXPECT_NE(s.find("Bar 2: stock 10"), std::string::npos) << s;
  EXPECT_EQ(s.find("Bar 3"), std::string::npos) << s;
  EXPECT_NE(s.find("bars used        4"), std::string::npos) << s;
  EXPECT_NE(s.find("waste            11 (27.50 %)"), std::string::npos) << s;
}

TEST(TextReport, ListsReusableOffcutsWithTheirStockAndGroupsUnplacedPieces) {
  Problem p;
  p.pieces = {Piece(600, 1, 90, 90, "rail"), Piece(950, 2, 90, 90, "post")};
  p.stock = {Bar(1000, 1, 0, 0, "new")};
  p.settings.min_remnant = 300;
  const Plan plan = ReadHandPlan(p, {{0, {Place(0)}, 400.0}});
  std::ostringstream out;
  WriteTextReport(out, plan);
  const std::string s = out.str();
  EXPECT_NE(s.find("waste 400 (offcut, keep)"), std::string::npos) << s;
  EXPECT_NE(s.find("Reusable offcuts\n     400  from bar 1, stock 1000 \"new\""), std::string::npos) << s;
  EXPECT_NE(s.find("offcuts          400"), std::string::npos) << s;
  EXPECT_NE(s.find("scrap            0"), std::string::npos) << s;
  EXPECT_NE(s.find("unplaced pieces  2"), std::string::npos) << s;
  EXPECT_NE(s.find("950  90/90        x2  post"), std::string::npos) << s;
}

}  // namespace
}  // namespace segra::io
