// The proven lower bound and the plan's gap to it, as every output shows them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>
#include <string>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "plan.h"

namespace segra::io {
namespace {

using json = nlohmann::json;

std::string Report(const Plan& plan) {
  std::ostringstream out;
  WriteTextReport(out, plan);
  return out.str();
}

json PlanJson(const Plan& plan) {
  std::ostringstream out;
  WritePlanJson(out, plan);
  return json::parse(out.str());
}

std::string Svg(const Plan& plan) {
  std::ostringstream out;
  WritePlanSvg(out, plan);
  return out.str();
}

// Every output carries the same sentence, or none of them a bound at all; the
// plan JSON keeps the bound when read back.
void ExpectInEveryOutput(const Plan& plan, const std::string& sentence) {
  const std::string report = Report(plan);
  const json doc = PlanJson(plan);
  const std::string svg = Svg(plan);
  if (sentence.empty()) {
    EXPECT_EQ(report.find("lower bound"), std::string::npos) << report;
    EXPECT_TRUE(doc.at("lower_bound").is_null());
    EXPECT_TRUE(doc.at("gap").is_null());
    EXPECT_EQ(svg.find("needed"), std::string::npos);
    return;
  }
  EXPECT_NE(report.find("  lower bound      " + sentence + "\n"), std::string::npos) << report;
  EXPECT_EQ(doc.at("gap").at("text"), sentence);
  EXPECT_NE(svg.find(">" + sentence + "</text>"), std::string::npos);
  std::ostringstream out;
  WritePlanJson(out, plan);
  std::istringstream in(out.str());
  Plan back;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(in, "plan.json", back, error)) << error.Describe();
  EXPECT_EQ(DescribeBound(back), sentence);
}

TEST(LowerBoundOutput, SolvedPlansShowTheBoundAndTheGapInEveryOutput) {
  struct Case {
    const char* name;
    Problem problem;
    const char* sentence;  // "" = no bound shown
    const char* kind;      // JSON lower_bound.kind
    double value;          // JSON lower_bound.value, in the shop's unit
    double gap;            // JSON gap.value
    double percent;        // JSON gap.percent
  };
  auto job = [](std::vector<PieceSpec> pieces, std::vector<StockSpec> stock,
                const std::function<void(Settings&)>& change = {}) {
    Problem p;
    p.name = "job";
    p.pieces = std::move(pieces);
    p.stock = std::move(stock);
    if (change) change(p.settings);
    return p;
  };
  const Case cases[] = {
      {"one stock length, plan as good as the bound", job({Piece(7, 5), Piece(2, 5)}, {Bar(10, 6, 10)}),
       "5 bars, at least 5 needed: the best possible", "bars", 5, 0, 0},
      // The LP cuts 105 from the 70s; the bars in stock sum to 70, 100, 140 ...
      {"several stock lengths", job({Piece(35, 3)}, {Bar(100, 1, 100), Bar(70, 2, 70)}),
       "stock 140, at least 140 needed: the best possible", "stock_length", 140, 0, 0},
      // Lengths in tenths; the bars lose 0.5 of trim each: the LP's 10.5 rises
      // to 14.0, two bars of 7.0, and their trim adds 1.0.
      {"trim and decimals",
       job({Piece(35, 3)}, {Bar(105, 1, 10), Bar(75, 2, 7)},
           [](Settings& s) {
             s.decimals = 1;
             s.trim = 5;
           }),
       "stock 15.0, at least 15.0 needed: the best possible", "stock_length", 15, 0, 0},
      // The LP says 3.75; 120 of pieces need two bars of 100 whatever the LP says.
      {"least cost", job({Piece(40, 3)}, {Bar(100, 2, 2.5)}, [](Settings& s) { s.objective = kLeastCost; }),
       "cost 5.00, at least 5.00 needed: the best possible", "cost", 5, 0, 0},
      // Each bar holds one piece and two of them are cheap: 1 + 1 + 4.
      {"least cost beside cheap stock",
       job({Piece(70, 3)}, {Bar(100, 2, 1), Bar(100, 2, 4)}, [](Settings& s) { s.objective = kLeastCost; }),
       "cost 6.00, at least 6.00 needed: the best possible", "cost", 6, 0, 0},
      {"most value has no stock bound",
       job({Piece(7, 5, 90, 90, "", 0, 1)}, {Bar(10, 6, 10)}, [](Settings& s) { s.objective = kMostValue; }), "",
       "", 0, 0, 0},
      {"stock-length search has none",
       job({Piece(7, 5)}, {},
           [](Settings& s) {
             s.length_search_min = 10;
             s.length_search_max = 20;
           }),
       "", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputError error;
    ASSERT_TRUE(ValidateProblem(c.problem, error)) << error.Describe();
    const Plan plan = Solve(c.problem);
    ASSERT_TRUE(plan.unplaced.empty());
    EXPECT_EQ(DescribeBound(plan), c.sentence);
    // Watched runs compute the bound once, before the run, for the progress
    // events; the plan must still get the bound it gets unwatched.
    const Plan watched = Solve(c.problem, [](const ProgressEvent&) {});
    EXPECT_EQ(DescribeBound(watched), c.sentence);
    EXPECT_EQ(watched.lower_bound.source, plan.lower_bound.source);
    ExpectInEveryOutput(plan, c.sentence);
    if (*c.sentence == '\0') continue;
    const json doc = PlanJson(plan);
    EXPECT_EQ(doc.at("lower_bound").at("kind"), c.kind);
    EXPECT_NEAR(doc.at("lower_bound").at("value").get<double>(), c.value, 1e-6);
    EXPECT_NEAR(doc.at("gap").at("value").get<double>(), c.gap, 1e-6);
    EXPECT_NEAR(doc.at("gap").at("percent").get<double>(), c.percent, 1e-6);
  }
}

TEST(LowerBoundOutput, CountsTheGapInBarsAndDropsTheBoundWhenCountedPiecesAreLeftOut) {
  // Three 7s and four 2s on bars of 10 fit on four bars.
  Problem p;
  p.pieces = {Piece(7, 3), Piece(2, 4), Piece(20)};
  p.stock = {Bar(10, 5)};

  // Five bars where four do; the 20 fits no bar and is not counted.
  const Plan wasteful = ReadHandPlan(p, {{0, {Place(0)}, 3.0},
                                         {1, {Place(1)}, 3.0},
                                         {2, {Place(2), Place(3)}, 1.0},
                                         {3, {Place(4), Place(5)}, 6.0},
                                         {4, {Place(6)}, 8.0}});
  ExpectInEveryOutput(wasteful,
                      "for the 7 pieces cut: 5 bars, at least 4 needed: at most 1 bar (20.0 %) from the best possible");
  EXPECT_EQ(wasteful.lower_bound.kind, BoundKind::kBars);
  EXPECT_DOUBLE_EQ(wasteful.lower_bound.gap, 1.0);

  // Leaving out a 2 that fits makes the plan incomparable with the bound.
  const Plan short_one = ReadHandPlan(
      p, {{0, {Place(0), Place(3)}, 1.0}, {1, {Place(1), Place(4)}, 1.0}, {2, {Place(2), Place(5)}, 1.0}});
  ASSERT_EQ(short_one.unplaced.size(), 2u);
  EXPECT_EQ(short_one.lower_bound.kind, BoundKind::kNone);
  ExpectInEveryOutput(short_one, "");
}

}  // namespace
}  // namespace segra::io
