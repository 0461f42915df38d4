// The job checks, the run through the engine's interface, and the plan as
// read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "check.h"
#include "formats.h"
#include "jobs.h"
#include "plan.h"

namespace segra::io {
namespace {

// A 7 and a 2 fill 9 of a bar's 10, and two 7s never share a bar, so five bars are the fewest
// possible and the sixth stays spare. Several tests below rely on these figures: 1 left per bar, 5
// in all, 50 of stock used.
Problem SampleJob() {
  // Six bars of 10, five pieces of 7 and five of 2.
  Problem p;
  p.name = "sample";
  p.pieces = {Piece(7, 5, 90, 90, "seven"), Piece(2, 5, 90, 90, "two")};
  p.stock = {Bar(10, 6, 10.0, 0, "bar")};
  return p;
}

TEST(ValidateProblem, RefusesWhatTheEngineCannotTakeSafely) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Problem&);
    const char* field;
    const char* message;
  };
  // Each row spoils the valid sample in one respect. An empty list belongs to no single field, so
  // its field is blank. A trim of 10 on a bar of 10 is refused already at equality, as nothing
  // usable remains. The last row tries 10 to 1010 in the step it was given by default, which makes
  // 1001 lengths; a step of 2 would make 501.
  const Case cases[] = {
      {"no pieces", [](Problem& p) { p.pieces.clear(); }, "", "cut list is empty"},
      {"no stock", [](Problem& p) { p.stock.clear(); }, "", "stock list is empty"},
      {"zero length", [](Problem& p) { p.pieces[0].length = 0; }, "length", "at least 1"},
      {"zero quantity", [](Problem& p) { p.pieces[1].quantity = 0; }, "quantity", "at least 1"},
      {"nan angle", [](Problem& p) { p.pieces[0].angle2 = std::numeric_limits<double>::quiet_NaN(); }, "angle2",
       "between 0 and 180"},
      {"infinite value", [](Problem& p) { p.pieces[0].value = std::numeric_limits<double>::infinity(); }, "value",
       "finite"},
      {"too many records", [](Problem& p) { p.pieces[0].quantity = static_cast<int32_t>(kMaxRecords); }, "quantity",
       "pieces in all"},
      {"trim eats the bar", [](Problem& p) { p.settings.trim = 10; }, "length", "longer than the trim"},
      {"negative cost", [](Problem& p) { p.stock[0].cost = -1; }, "cost", "not below 0"},
      {"negative kerf", [](Problem& p) { p.settings.kerf = -1; }, "kerf", "negative"},
      {"effort zero", [](Problem& p) { p.settings.effort = 0; }, "effort", "between 1 and 200"},
      {"window upside down",
       [](Problem& p) {
         p.settings.forbidden_leftover_min = 5;
         p.settings.forbidden_leftover_max = 1;
       },
       "forbidden_leftover.max", "must not be below min"},
      {"search step zero",
       [](Problem& p) {
         p.settings.length_search_min = 10;
         p.settings.length_search_max = 20;
         p.settings.length_search_step = 0;
       },
       "length_search.step", "must be positive"},
      {"search of too many lengths",
       [](Problem& p) {
         p.settings.length_search_min = 10;
         p.settings.length_search_max = 1010;
       },
       "length_search.step", "gives 1001 candidate lengths, more than the 1000 tried at most; a step of at least 2"},
  };
  for (const Case& c : cases) {
    Problem p = SampleJob();
    p.pieces_file = "cuts.csv";
    c.change(p);
    InputError error;
    // Fatal on purpose: the error is worth reading only after a refusal.
    ASSERT_FALSE(ValidateProblem(p, error)) << c.what;
    EXPECT_EQ(error.field, c.field) << c.what << ": " << error.Describe();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.Describe();
  }
  InputError error;
  // The untouched sample passes, so the refusals above come from each row's change and not from
  // the sample.
  EXPECT_TRUE(ValidateProblem(SampleJob(), error)) << error.Describe();
  // Unlimited lines hold a bar for every piece they can take and are no
  // order of a million bars; only the engine's memory bounds them.
  Problem unlimited = SampleJob();
  // Counted as ordered bars, the first two lines alone would be twice kMaxRecords. The job still
  // passes, so the limit on bars must apply to the ordinary third line only.
  unlimited.stock = {Bar(10, static_cast<int32_t>(kMaxRecords)), Bar(12, static_cast<int32_t>(kMaxRecords)),
                     Bar(10, 1)};
  unlimited.stock[0].unlimited = unlimited.stock[1].unlimited = true;
  EXPECT_TRUE(ValidateProblem(unlimited, error)) << error.Describe();
  // One bar over the limit on the ordinary line is enough to bring the refusal back.
  unlimited.stock[2].quantity = static_cast<int32_t>(kMaxRecords) + 1;
  EXPECT_FALSE(ValidateProblem(unlimited, error));
  EXPECT_NE(error.message.find("bars in all"), std::string::npos) << error.Describe();
  // Each unlimited line holds a bar for each of a million pieces.
  unlimited.pieces[0].quantity = static_cast<int32_t>(kMaxRecords) - unlimited.pieces[1].quantity;
  unlimited.stock.assign(static_cast<size_t>(kMaxStockRecords / kMaxRecords) + 1, unlimited.stock[0]);
  // With one line more than kMaxStockRecords / kMaxRecords, each standing for kMaxRecords bars,
  // the total has to exceed kMaxStockRecords.
  EXPECT_FALSE(ValidateProblem(unlimited, error));
  EXPECT_NE(error.message.find("unlimited line"), std::string::npos) << error.Describe();
  Problem searched = SampleJob();
  searched.stock.clear();  // a stock-length search needs no stock list
  searched.settings.length_search_min = 10;
  searched.settings.length_search_max = 12;
  EXPECT_TRUE(ValidateProblem(searched, error)) << error.Describe();
}

// The two end cuts of a piece, both measured on its long side, leave the
// opposite side length - height * |cot a1 + cot a2|; below 0 they cross.
TEST(ValidateProblem, RefusesPiecesWhoseEndCutsCrossInsideTheProfile) {
  struct Case {
    const char* what;
    int32_t length;
    double angle1, angle2;
    int32_t height;
    const char* message;  // "" when the piece can be cut
  };
  // The cotangent of 1 degree is about 57.29, so two such cuts on 60 need 60 * 114.58 = 6874.8,
  // rounded up to 6875. At 179 degrees the sign flips and the absolute value gives the same. For 1
  // and 179 the cotangents cancel, and a height of 0 removes the whole term. At 45 the cotangent
  // is 1: 120 long just passes, 119 does not.
  const Case cases[] = {
      {"1 and 1 degrees on 60: the cuts cross", 1000, 1, 1, 60,
       "1000 mm is too short for end cuts at 1 and 1 degrees on a profile 60 mm high: the cuts would cross inside "
       "the profile (it needs at least 6875 mm)"},
      {"the same, slanting the other way", 1000, 179, 179, 60, "it needs at least 6875 mm"},
      {"45 and 45 on 60 need 120", 119, 45, 45, 60, "it needs at least 120 mm"},
      {"45 and 45 meeting in a point", 120, 45, 45, 60, ""},
      {"one square end: 45 on 60 needs 60", 59, 45, 90, 60, "it needs at least 60 mm"},
      {"parallel cuts never cross", 100, 1, 179, 60, ""},
      {"no profile height", 1000, 1, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Problem p;
    p.pieces_file = "cuts.csv";
    p.pieces = {Piece(7000, 1), Piece(c.length, 2, c.angle1, c.angle2, "odd")};
    // The faulty piece is the second one and carries its own line number, so an error that pointed
    // at the first piece would be noticed.
    p.pieces[1].line = 3;
    p.stock = {Bar(8000, 3)};
    p.settings.profile_height = c.height;
    InputError error;
    // An empty message marks a piece that can be cut, and the refusal checks are skipped for it.
    if (!*c.message) {
      EXPECT_TRUE(ValidateProblem(p, error)) << error.Describe();
      continue;
    }
    ASSERT_FALSE(ValidateProblem(p, error));
    // Joined into one string so that a mismatch shows file, line and field together.
    EXPECT_EQ(error.file + ":" + std::to_string(error.line) + ":" + error.field, "cuts.csv:3:length");
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.Describe();
  }
}

TEST(Solve, PlansTheSampleAndMapsLabelsBack) {
  const Plan plan = Solve(SampleJob());
  ASSERT_EQ(plan.bars.size(), 5u);
  EXPECT_TRUE(plan.unplaced.empty());
  for (const PlanBar& bar : plan.bars) {
    EXPECT_EQ(bar.stock_length, 10);
    EXPECT_EQ(bar.stock_label, "bar");
    ASSERT_EQ(bar.pieces.size(), 2u);
    EXPECT_EQ(bar.pieces[0].label, "seven");  // square bars are cut longest first
    EXPECT_EQ(bar.pieces[1].label, "two");
    EXPECT_EQ(bar.waste, 1.0);
  }
  EXPECT_EQ(plan.total_waste, 5.0);
  EXPECT_EQ(plan.stock_used, 50);
  // 5 left over out of 50 used is 10 percent; a tolerance is allowed because the figure comes from
  // a division.
  EXPECT_NEAR(plan.waste_percent, 10.0, 1e-12);
  EXPECT_GE(plan.best_strategy, 0);
  EXPECT_FALSE(plan.strategies.empty());
  // Has the plan checked against a freshly built copy of the job; an empty result means no
  // complaint.
  EXPECT_TRUE(CheckPlan(SampleJob(), plan).empty());
}

TEST(Solve, ReportsEveryStrategyWithTheBestPlanSoFarAndTheBound) {
  std::vector<ProgressEvent> events;
  // The improvement search, a step after the passes, is left out here.
  Problem job = SampleJob();
  job.settings.improve = false;
  const Plan plan = Solve(job, [&](const ProgressEvent& e) {
    // Other kinds of event also reach the callback, and counting them would break the match with
    // the number of strategies.
    if (e.kind == ProgressEvent::kStrategy) events.push_back(e);
  });
  // One pass over square pieces: one event per strategy that ran.
  ASSERT_EQ(events.size(), plan.strategies.size());
  for (size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(events[k].strategy_position, static_cast<int>(k) + 1);
    EXPECT_EQ(events[k].strategy_count, static_cast<int>(events.size()));
    EXPECT_EQ(events[k].strategy_name, StrategyName(events[k].strategy));
    // An event is sent as its strategy starts, so the last one finished is that of the event
    // before, or -1 at the first.
    EXPECT_EQ(events[k].last_finished, k == 0 ? -1 : events[k - 1].strategy);
    EXPECT_EQ(events[k].lower_bound.kind, BoundKind::kBars);
    // Five pieces of 7 need five bars, whatever the strategy does.
    EXPECT_EQ(events[k].lower_bound.value, 5.0);
  }
  EXPECT_EQ(events.front().best_bars, -1);  // nothing kept before the first strategy
  // This event precedes the last strategy's result, so an earlier strategy must already have
  // reached five bars.
  EXPECT_EQ(events.back().best_bars, 5);
  EXPECT_EQ(events.back().best_stock_used, 50);
}

TEST(DescribeProgress, NamesPassStrategyBestPlanAndBound) {
  ProgressEvent bars;
  bars.strategy_position = 5;
  bars.strategy_count = 9;
  bars.pass = bars.passes = 1;
  bars.best_bars = 412;
  bars.best_stock_used = 2472000;
  bars.best_cost = 1234.567;
  bars.lower_bound.kind = BoundKind::kBars;
  bars.lower_bound.value = 405;
  // The copies are taken after the base event is filled in, so each variant differs from it only
  // in what is set below.
  ProgressEvent length = bars, cost = bars, first = bars, passes = bars, unknown = bars, after = bars;
  length.lower_bound.kind = BoundKind::kStockLength;
  length.lower_bound.value = 2430000;
  cost.lower_bound.kind = BoundKind::kStockCost;
  cost.lower_bound.value = 1200;
  cost.best_unplaced = 3;
  first.best_bars = -1;
  first.strategy_position = 1;
  passes.pass = 2;
  passes.passes = 4;
  unknown.lower_bound = {};
  // With no position or count to show, the line names the step itself in place of "strategy 5 of
  // 9".
  after.strategy_position = after.strategy_count = 0;
  after.strategy = 26;
  after.strategy_name = "improvement search";
  ProgressEvent limited = bars, one_out = cost;
  limited.time_limit = 10;
  one_out.best_unplaced = 1;
  one_out.best_bars = 1;
  // Stock is printed only when the bound is a length, so both figures can be compared: 2472000 and
  // 2430000 at one decimal become 247200.0 and 243000.0. While pieces are left out, the count of
  // those replaces the bound. The event in the last row is a temporary, kept alive as long as the
  // array by the reference member bound to it.
  const struct {
    const ProgressEvent& event;
    int decimals;
    const char* line;
  } cases[] = {
      {bars, 0, "3.2 s, strategy 5 of 9, best 412 bars (bound 405)"},
      {length, 1, "3.2 s, strategy 5 of 9, best 412 bars, stock 247200.0 (bound 243000.0)"},
      {cost, 0, "3.2 s, strategy 5 of 9, no plan of every piece yet (412 bars leave 3 pieces out)"},
      {one_out, 0, "3.2 s, strategy 5 of 9, no plan of every piece yet (1 bar leaves 1 piece out)"},
      {first, 0, "3.2 s, strategy 1 of 9"},
      {passes, 0, "3.2 s, pass 2 of 4, strategy 5 of 9, best 412 bars (bound 405)"},
      {unknown, 0, "3.2 s, strategy 5 of 9, best 412 bars"},
      {after, 0, "3.2 s, improvement search, best 412 bars (bound 405)"},
      {limited, 0, "3.2 s of 10 s, strategy 5 of 9, best 412 bars (bound 405)"},
      {ProgressEvent{}, 0, "3.2 s, starting"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeProgress(c.event, c.decimals, 3.21), c.line);
}

TEST(Solve, TotalsBeyond32BitsAreAcceptedAndExact) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  Problem p;
  // Each length fits 32 bits, but the two together are 3000000000, past the maximum of 2147483647.
  p.pieces = {Piece(1500000000, 2)};
  // No bar takes two pieces. Two bars of 2000000000 use 4000000000 and leave 1000000000; putting
  // the kMax bar in place of one would use more stock for the same pieces.
  p.stock = {Bar(2000000000, 2), Bar(kMax, 1)};
  InputError error;
  ASSERT_TRUE(ValidateProblem(p, error)) << error.Describe();
  const Plan plan = Solve(p);
  ASSERT_EQ(plan.bars.size(), 2u);
  EXPECT_TRUE(plan.unplaced.empty());
  EXPECT_EQ(plan.parts_length, 3000000000LL);
  EXPECT_EQ(plan.stock_used, 4000000000LL);
  EXPECT_EQ(plan.total_waste, 1000000000.0);
  const StrategyStat& best = *std::find_if(plan.strategies.begin(), plan.strategies.end(),
                                           [&](const StrategyStat& s) { return s.number == plan.best_strategy; });
  // The totals kept for each strategy must hold the large sum as well, not just those of the plan.
  EXPECT_GE(best.placed_length, 3000000000LL);
}

TEST(Solve, TrimIsTakenFromEveryBarAndShownInTheTotals) {
  Problem p = SampleJob();
  // 13 less a trim of 3 leaves the sample's usable 10, so the layout is the same, shifted by 3.
  // The leftover stays 13 - 3 - 9 = 1 because trim is counted apart, as 5 * 3 = 15.
  p.stock[0].length = 13;
  p.settings.trim = 3;
  const Plan plan = Solve(p);
  ASSERT_EQ(plan.bars.size(), 5u);
  EXPECT_EQ(plan.bars[0].stock_length, 13);
  EXPECT_EQ(plan.bars[0].pieces[0].position, 3.0);
  EXPECT_EQ(plan.bars[0].waste, 1.0);
  EXPECT_EQ(plan.trim_length, 15.0);
}

TEST(Solve, LowerStockGroupsAreUsedFirst) {
  // Two offcuts in group 0 go before the new bars of group 1.
  Problem p;
  // Each 450 holds one piece and each 1000 holds two. Two new bars could take all four pieces, so
  // finding the offcuts in front shows that the group order outweighs the bar count.
  p.pieces = {Piece(400, 4)};
  p.stock = {Bar(1000, 5, 1000.0, 1, "new"), Bar(450, 2, 0.0, 0, "offcut")};
  const Plan plan = Solve(p);
  ASSERT_FALSE(plan.bars.empty());
  EXPECT_EQ(plan.bars[0].stock_label, "offcut");
  EXPECT_EQ(plan.bars[1].stock_label, "offcut");
  EXPECT_TRUE(plan.unplaced.empty());
}

TEST(Solve, MinRemnantSplitsLeftoversIntoOffcutsAndScrap) {
  Problem p;
  // 600 and 900 cannot share a bar of 1000. The first leaves 400, at or above the minimum of 300
  // and so an offcut; the second leaves 100, which is scrap.
  p.pieces = {Piece(600, 1), Piece(900, 1)};
  p.stock = {Bar(1000, 2)};
  p.settings.min_remnant = 300;
  const Plan plan = Solve(p);
  ASSERT_EQ(plan.bars.size(), 2u);
  EXPECT_EQ(plan.offcut_length, 400.0);
  EXPECT_EQ(plan.scrap_length, 100.0);
}

TEST(Solve, MitredPiecesAreLaidOutSharingTheirCuts) {
  // Three frame pieces of 1000 with 45-degree ends on a profile of 100: each
  // later piece nests into the previous one's slanted end.
  Problem p;
  p.pieces = {Piece(1000, 3, 45, 45)};
  p.stock = {Bar(3000, 1)};
  p.settings.profile_height = 100;
  const Plan plan = Solve(p);
  ASSERT_EQ(plan.bars.size(), 1u);
  const PlanBar& bar = plan.bars[0];
  ASSERT_EQ(bar.pieces.size(), 3u);
  // A 45-degree cut on a height of 100 reaches 100 along the bar, so each piece starts 100 before
  // the previous one ends: 900, then 1800. The last ends at 2800, which leaves 200 of the 3000,
  // and the two shared slants make an overlap of 200.
  EXPECT_NEAR(bar.pieces[1].position, 900.0, 1e-9);
  EXPECT_NEAR(bar.pieces[2].position, 1800.0, 1e-9);
  EXPECT_NEAR(bar.overlap, 200.0, 1e-9);
  EXPECT_NEAR(bar.waste, 200.0, 1e-6);
  // Nested neighbours have supplementary facing angles.
  EXPECT_NEAR(bar.pieces[0].angle2 + bar.pieces[1].angle1, 180.0, 1e-9);
}

TEST(Solve, DecimalsScaleBackInEveryOutput) {
  Problem p;
  p.settings.decimals = 1;
  // Lengths are in tenths here: two pieces of 125 on a bar of 300 leave 50, which the CSV row must
  // show as 5.0.
  p.pieces = {Piece(125, 2, 90, 90, "a")};  // 12.5
  p.stock = {Bar(300, 1)};                // 30.0
  std::ostringstream text, csv;
  const Plan plan = Solve(p);
  WriteTextReport(text, plan);
  WritePlanCsv(csv, plan);
  EXPECT_NE(text.str().find("12.5"), std::string::npos);
  EXPECT_NE(text.str().find("stock 30.0"), std::string::npos);
  EXPECT_NE(csv.str().find("1,1,30.0,,0.0,12.5,0,square,0,square,a,1,5.0,scrap"), std::string::npos) << csv.str();
}

}  // namespace
}  // namespace segra::io
