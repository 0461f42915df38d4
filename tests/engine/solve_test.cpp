// segra::Solve: the checks before a run, the status and the plan it returns,
// why pieces stay off a plan, and the callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "segra.h"

namespace segra {
namespace {

// The six-bar sample: five bars of 7 + 2, proven optimal.
Job Sample() { return Job{{{.length = 7, .quantity = 5}, {.length = 2, .quantity = 5}}, {{.length = 10, .quantity = 6}}}; }

// One way to spoil a valid job, with the issue it must raise. The lambdas capture nothing, which
// is what lets them convert to the plain function pointer.
struct RefusedCase {
  const char* name;
  void (*spoil)(Job&, Options&);
  const char* field;
  const char* message;
};

class SolveRefuses : public testing::TestWithParam<RefusedCase> {};

// Starts from a job known to solve, so the single change made by spoil is the cause of the
// refusal. Only the first issue is compared; later ones may follow.
TEST_P(SolveRefuses, NamesTheField) {
  Job job = Sample();
  Options options;
  GetParam().spoil(job, options);
  const Result r = Solve(job, options);
  EXPECT_EQ(r.status, Status::kInvalidInput);
  EXPECT_TRUE(r.bars.empty());
  // Has to stop the test on failure, because front() on an empty list is undefined.
  ASSERT_FALSE(r.issues.empty());
  EXPECT_EQ(r.issues.front().field, GetParam().field);
  // Looks for a fragment, so the rest of the wording may change without breaking the case.
  EXPECT_NE(r.issues.front().message.find(GetParam().message), std::string::npos) << r.issues.front().message;
}

// Several cases sit right on a limit. A trim of 10 equals the bar length and is already refused.
// In the case with too many pieces, the first line's 1000000 passes and the 5 of the second line
// push the running total over, so the second line is named. For missing stock, both pieces become
// oak, as changing one alone would raise the two-materials issue instead.
INSTANTIATE_TEST_SUITE_P(
    Faults, SolveRefuses,
    testing::Values(
        RefusedCase{"piece length", [](Job& j, Options&) { j.pieces[1].length = 0; }, "pieces[1].length",
                    "at least 1"},
        RefusedCase{"angle", [](Job& j, Options&) { j.pieces[0].angle2 = 180; }, "pieces[0].angle2",
                    "strictly between 0 and 180"},
        RefusedCase{"no pieces", [](Job& j, Options&) { j.pieces.clear(); }, "pieces", "empty"},
        RefusedCase{"no stock", [](Job& j, Options&) { j.stock.clear(); }, "stock", "empty"},
        RefusedCase{"negative cost", [](Job& j, Options&) { j.stock[0].cost = -1; }, "stock[0].cost", "not below 0"},
        RefusedCase{"trim eats the bar", [](Job&, Options& o) { o.trim = 10; }, "stock[0].length",
                    "longer than the trim of 10"},
        RefusedCase{"effort", [](Job&, Options& o) { o.effort = 0; }, "options.effort", "between 1 and 200"},
        RefusedCase{"infinite tolerance", [](Job&, Options& o) { o.tolerance = HUGE_VAL; }, "options.tolerance",
                    "finite"},
        RefusedCase{"infinite time limit", [](Job&, Options& o) { o.time_limit = HUGE_VAL; }, "options.time_limit",
                    "finite"},
        RefusedCase{"objective", [](Job&, Options& o) { o.objective = static_cast<Objective>(7); },
                    "options.objective", "waste, cost or value"},
        RefusedCase{"window upside down",
                    [](Job&, Options& o) {
                      o.forbidden_leftover_min = 50;
                      o.forbidden_leftover_max = 10;
                    },
                    "options.forbidden_leftover.max", "must not be below min"},
        RefusedCase{"too many lengths",
                    [](Job&, Options& o) {
                      // The step keeps its default. From 10 to 5000, the suggested step of 5 gives
                      // 4990 / 5 + 1 = 999 lengths to try.
                      o.length_search_min = 10;
                      o.length_search_max = 5000;
                    },
                    "options.length_search.step", "a step of at least 5 would do"},
        RefusedCase{"too many pieces", [](Job& j, Options&) { j.pieces[0].quantity = 1000000; },
                    "pieces[1].quantity", "more than 1000000 pieces"},
        RefusedCase{"two materials", [](Job& j, Options&) { j.pieces[1].material = "oak"; }, "pieces[1].material",
                    "plan each material alone"},
        RefusedCase{"no stock of the material",
                    [](Job& j, Options&) { j.pieces[0].material = j.pieces[1].material = "oak"; },
                    "pieces[0].material", "no stock line"},
        RefusedCase{"cuts cross",
                    [](Job& j, Options& o) {
                      // At 30 degrees a cut through a height of 6 runs 6 / tan 30, about 10.4,
                      // along the bar. The piece is only 7 long and equal angles lean towards each
                      // other, so the cuts meet inside the profile.
                      o.profile_height = 6;
                      j.pieces[0].angle1 = j.pieces[0].angle2 = 30;
                    },
                    "pieces[0].length", "would cross"}),
    [](const testing::TestParamInfo<RefusedCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so the spaces
      // of the readable names are replaced.
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// The result is forced, so exact checks are fair: two 7s exceed 10, so five bars are needed, and
// the 3 left beside each 7 takes just one 2. The bound of 5 bars equals the plan, which proves it
// optimal.
TEST(Solve, SampleIsProvenOptimal) {
  const Result r = Solve(Sample());
  EXPECT_EQ(r.status, Status::kOptimal);
  ASSERT_EQ(r.bars.size(), 5u);
  for (const Bar& bar : r.bars) {
    ASSERT_EQ(bar.pieces.size(), 2u);
    EXPECT_EQ(bar.stock, 0);
    EXPECT_EQ(bar.leftover, 1.0);
  }
  EXPECT_EQ(r.stock_used, 50);
  EXPECT_EQ(r.pieces_placed, 10);
  EXPECT_EQ(r.bound.kind, BoundKind::kBars);
  EXPECT_EQ(r.bound.value, 5.0);
  EXPECT_FALSE(r.strategies.empty());
}

TEST(Solve, MitredPiecesLieWhereTheirCutsNest) {
  Job job{{{.length = 1000, .quantity = 2, .angle1 = 45, .angle2 = 135}}, {{.length = 3000}}};
  Options options;
  options.kerf = 4;
  options.profile_height = 50;
  options.trim = 20;
  const Result r = Solve(job, options);
  ASSERT_EQ(r.bars.size(), 1u);
  const Bar& bar = r.bars[0];
  ASSERT_EQ(bar.pieces.size(), 2u);
  EXPECT_EQ(bar.pieces[0].position, 20.0);  // after the trim
  const CutPiece& second = bar.pieces[1];
  // Built from the gaps the result itself reports: kerf and allowance push the piece along the
  // bar, the overlap pulls it back.
  EXPECT_EQ(second.position, 20.0 + 1000 + second.kerf_before - second.overlap_before + second.allowance_before);
  // Parallel cuts: the second piece reaches back over the first one's slant.
  EXPECT_NEAR(second.overlap_before, 50.0, 1e-9);
}

TEST(Solve, SaysWhyPiecesStayOff) {
  Job job{{{.length = 900, .quantity = 3}, {.length = 5000}, {.length = 400, .quantity = 4}},
          {{.length = 1000, .quantity = 3}, {.length = 1200, .group = 1}}};
  Options options;
  // Leaves four places for eight pieces, so the stock runs out although 400s would fit beside each
  // other.
  options.max_pieces_per_bar = 1;
  const Result r = Solve(job, options);
  ASSERT_EQ(r.status, Status::kFeasible);
  std::vector<std::pair<int32_t, UnplacedReason>> why;
  for (const Unplaced& u : r.unplaced) why.emplace_back(u.piece, u.reason);
  // One bar per piece: the three 900s take three bars, one 400 the last;
  // nothing holds 5000, and no bar is left for the other 400s.
  ASSERT_EQ(r.unplaced.size(), 2u);
  // Entries are per piece line, not per piece: the three 400s left over share one entry with a
  // count of 3.
  EXPECT_EQ(r.unplaced[0].piece, 1);
  EXPECT_EQ(r.unplaced[0].reason, UnplacedReason::kLongerThanStock);
  EXPECT_EQ(r.unplaced[1].piece, 2);
  EXPECT_EQ(r.unplaced[1].count, 3);
  EXPECT_EQ(r.unplaced[1].reason, UnplacedReason::kNoStockLeft);
  EXPECT_EQ(r.bound.kind, BoundKind::kNone);
}

TEST(Solve, CutsOnlyStockOfThePiecesMaterial) {
  Job job{{{.length = 4000, .quantity = 2, .material = "oak"}},
          {{.length = 9000, .quantity = 5, .material = "pine"}, {.length = 5000, .unlimited = true, .material = "oak"}}};
  const Result r = Solve(job);
  ASSERT_EQ(r.bars.size(), 2u);
  for (const Bar& bar : r.bars) EXPECT_EQ(bar.stock, 1);
}

TEST(Solve, UnlimitedStockAndScrapAgainstOffcuts) {
  Job job{{{.length = 2500, .quantity = 3}}, {{.length = 6000, .unlimited = true}}};
  Options options;
  // A leftover of exactly this length already counts as an offcut; the first bar below tests that
  // edge.
  options.min_remnant = 1000;
  const Result r = Solve(job, options);
  ASSERT_EQ(r.bars.size(), 2u);
  EXPECT_EQ(r.status, Status::kOptimal);
  // 6000 - 2 x 2500 = 1000 kept; 6000 - 2500 = 3500 kept too.
  EXPECT_EQ(r.offcuts, 4500.0);
  EXPECT_EQ(r.scrap, 0.0);
  EXPECT_EQ(r.waste_percent, 0.0);
}

TEST(Solve, LengthSearchReportsTheLengthChosen) {
  // An empty stock list is accepted here because the length search supplies the bars.
  Job job{{{.length = 700, .quantity = 3}}, {}};
  Options options;
  options.length_search_min = 1000;
  options.length_search_max = 2200;
  options.length_search_step = 100;
  const Result r = Solve(job, options);
  // Other lengths tried do worse: 2200 leaves 100 on its one bar, and 1400 needs two bars and
  // leaves 700.
  EXPECT_EQ(r.searched_length, 2100);  // one bar of three pieces, nothing left
  // No stock line stands behind a searched length, so the index is -1.
  for (const Bar& bar : r.bars) EXPECT_EQ(bar.stock, -1);
}

TEST(Solve, CallbacksSeeTheRunAndMayStopIt) {
  Job job{{{.length = 333, .quantity = 40}, {.length = 517, .quantity = 30}, {.length = 1201, .quantity = 9}},
          {{.length = 6000, .quantity = 30}}};
  Options options;
  options.improve = false;
  // Captured by reference in the callbacks, so they must outlive both runs. The second run adds to
  // them as well, which is why they are checked before it.
  int events = 0, improvements = 0;
  Callbacks callbacks;
  callbacks.progress = [&events](const Progress& p) { events += p.strategy_position > 0 ? 1 : 0; };
  callbacks.improved = [&improvements](const PlanSummary& best) { improvements += best.bars > 0 ? 1 : 0; };
  const Result whole = Solve(job, options, callbacks);
  EXPECT_GT(events, 1);
  EXPECT_GE(improvements, 1);
  EXPECT_NE(whole.status, Status::kStopped);

  // Asks to stop every time it is called, with the other callbacks still in place.
  callbacks.interrupt = [] { return true; };
  const Result stopped = Solve(job, options, callbacks);
  EXPECT_EQ(stopped.status, Status::kStopped);
  // Not strictly fewer: the test only requires that a stopped run reports no more strategies than
  // the whole one.
  EXPECT_LE(stopped.strategies.size(), whole.strategies.size());
}

}  // namespace
}  // namespace segra
