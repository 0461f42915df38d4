/*
 * Runs the single-bar optimiser through the engine's callbacks and checks the bars that arrive in
 * a plan. Load copies a piece list into the optimiser and installs a default pair of callbacks; a
 * test then sets saw, height or limits and calls Run, which hands its pattern to OnResult. Square
 * pieces go to an exact fill, or to a greedy one where the exact fill is switched off, too large
 * or over the piece limit. A mitred piece brings in a seeded order search that reports through
 * OnGeneration. Load has to come before a test's own callbacks, because it installs the defaults
 * again.
 */
#include "singlebar/single_bar_optimization.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "run_state.h"
#include "engine.h"
#include "singlebar/genetic_search.h"

namespace segra {
namespace {

// Trailing fields can be left out: {1000} is a square piece with no value.
struct PieceSpec {
  int32_t length;
  double a1 = 90.0;
  double a2 = 90.0;
  double value = 0.0;
};

// An engine whose single-bar optimiser fills one bar into a plan through the
// engine's own result callbacks, the way the bar-by-bar heuristics use it.
class SingleBar : public ::testing::Test {
 protected:
  Engine engine;
  // Refers to the optimiser that the engine holds, so engine must be declared, and therefore
  // constructed, before this member.
  TSingleBarOptimization& o = *engine.State().single_bar;
  part1d_array pieces;  // the heuristic's piece list
  stock1d_array stock;  // the heuristic's stock ordering
  std::vector<int32_t> map;
  SolutionSegra plan;
  // Points at the plan, pieces, stock and map above, which have to stay in place while Run calls
  // back.
  BarContext context;

  // Can be called again within a test: it replaces pieces, stock, plan and callbacks. It assigns
  // no saw width, height, seed or limits, so a test sets the ones it depends on.
  void Load(const std::vector<PieceSpec>& specs, int32_t bar_length, int32_t stock_records = 1) {
    ASSERT_TRUE(pieces.Allocate(static_cast<int32_t>(specs.size())));
    for (int32_t i = 0; i < pieces.count; ++i) {
      part1d& p = pieces[i];
      p.length = specs[static_cast<size_t>(i)].length;
      p.angle1 = specs[static_cast<size_t>(i)].a1;
      p.angle2 = specs[static_cast<size_t>(i)].a2;
      p.value = specs[static_cast<size_t>(i)].value;
      p.index = 10 + i;  // engine indexes differ from list positions
    }
    ASSERT_TRUE(stock.Allocate(stock_records));
    // The cost differs by record, 2.5, 3.5, 4.5 and so on, so a total shows which records were
    // used.
    for (int32_t k = 0; k < stock.count; ++k) stock[k] = stock1d{bar_length, 0, 0, k, 2.5 + k};
    plan.Clear();
    plan.SetCounts(stock.count, pieces.count, stock.count, pieces.count + 10);
    plan.Reset();
    o.stock_length = bar_length;
    o.stock_cost = stock[0].cost;
    o.SetPartCount(pieces.count);
    map.assign(static_cast<size_t>(pieces.count), 0);
    // The optimiser works on its own copies of the pieces. map leads from a position there back to
    // a position in the heuristic's list; here the two agree.
    for (int32_t i = 0; i < pieces.count; ++i) {
      o.parts[i] = pieces[i];
      map[static_cast<size_t>(i)] = i;
    }
    // Built after map.assign, which may move the storage that map.data() points to.
    context = BarContext{&plan, &pieces, &stock, map.data(), 0};
    Install(StagnationProgress, AppendRepeatedBars);
  }

  // Both callbacks are plain function pointers and get the same engine and context, so any state
  // they need must be reachable from those two or be global.
  void Install(void (*generation)(Engine*, BarContext*), void (*result)(Engine*, BarContext*)) {
    o.OnGeneration = {generation, &engine, &context};
    o.OnResult = {result, &engine, &context};
  }

  const BarUtilization& BarAt(int32_t k) { return *plan.bars.ItemAt(k); }

  // Engine indexes of the pieces on bar k, in cutting order.
  std::vector<int32_t> PartsOn(int32_t k) {
    std::vector<int32_t> parts;
    for (const PartPlacement& p : BarAt(k).placements) parts.push_back(p.part);
    return parts;
  }
};

TEST_F(SingleBar, ExactFillCases) {
  struct Case {
    const char* name;
    std::vector<int32_t> lengths;
    int32_t bar;
    int32_t saw;
    std::vector<int32_t> parts;  // engine indexes, cutting order
    double waste;
    double end_cut;
  };
  // In the second case three pieces would need 3 x 1000 + 2 x 5 = 3010, so two are laid and 3000 -
  // 2 x 1005 = 990 remains. In the third, 1000 + 5 + 1002 = 2007 of 2009 is used; the 2 left are
  // narrower than the saw, so the end cut is 2 and the waste 0.
  const Case cases[] = {
      {"fills the bar exactly and stops", {1000, 1000, 1000}, 3000, 0, {12, 11, 10}, 0, 0},
      {"kerfs leave room for two, listed last reached first", {1000, 1000, 1000}, 3000, 5,
       {11, 10}, 990, 5},
      {"less than a kerf left: no negative waste, a narrower end cut", {1000, 1002}, 2009, 5,
       {11, 10}, 0, 2},
  };
  for (const Case& c : cases) {
    std::vector<PieceSpec> specs;
    for (int32_t len : c.lengths) specs.push_back({len});
    Load(specs, c.bar);
    o.saw_width = c.saw;
    o.Run();
    ASSERT_EQ(plan.bars.count(), 1) << c.name;
    EXPECT_EQ(PartsOn(0), c.parts) << c.name;
    EXPECT_DOUBLE_EQ(BarAt(0).waste, c.waste) << c.name;
    EXPECT_DOUBLE_EQ(BarAt(0).end_cut, c.end_cut) << c.name;
    EXPECT_EQ(o.GetRepetitions(), 1) << c.name;
  }
}

TEST_F(SingleBar, RepeatsThePatternOnTheRemainingEqualPieces) {
  Load({{1000}, {1000}, {1000}, {1000}, {1000}, {1000}}, 3000, 3);
  o.Run();
  // One pattern uses three of the six equal pieces, and the other three allow it once more. The
  // second bar must name pieces that are not laid yet, hence 13 to 15.
  EXPECT_EQ(o.GetRepetitions(), 2);
  ASSERT_EQ(plan.bars.count(), 2);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{12, 11, 10}));
  EXPECT_EQ(PartsOn(1), (std::vector<int32_t>{13, 14, 15}));
  EXPECT_EQ(BarAt(0).stock_index, 0);
  EXPECT_EQ(BarAt(1).stock_index, 1);
  EXPECT_EQ(plan.placed_length, 6000);
  EXPECT_EQ(plan.part_stock[15], 1);
  EXPECT_EQ(plan.stock_bar[1], 1);
  // Two bars were enough, so the third stock record keeps the mark for no bar.
  EXPECT_EQ(plan.stock_bar[2], -1);
  EXPECT_EQ(plan.bars_with_waste, 0);
  // Each bar records the cost of the stock record it is cut from.
  EXPECT_DOUBLE_EQ(plan.total_cost, 2.5 + 3.5);
}

TEST_F(SingleBar, RepetitionsStopAtTheEndOfTheStockOrdering) {
  Load({{1000}, {1000}, {1000}, {1000}, {1000}, {1000}}, 3000, 1);
  o.Run();
  // The repetitions follow from the pieces, 6 / 3 = 2, and not from the stock. It is the callback
  // that stops appending after the single record, so the two numbers differ.
  EXPECT_EQ(o.GetRepetitions(), 2);
  EXPECT_EQ(plan.bars.count(), 1);
}

TEST_F(SingleBar, GreedyFillDropsTheLastPieceIntoAForbiddenLeftover) {
  Load({{600, 90, 90, 1.0}, {345, 90, 90, 2.0}}, 1000);
  // A limit of 0 switches the exact fill off, so these square pieces go to the greedy one.
  o.SetExactFillLimit(0);
  o.saw_width = 5;
  o.forbidden_leftover_min = 0;
  // Both pieces would leave 1000 - 945 - 2 x 5 = 45, inside the range from 0 to 100. Without the
  // second piece the rest is 1000 - 600 - 5 = 395, which is allowed.
  o.forbidden_leftover_max = 100;
  Install(StagnationProgress, AppendSingleBar);
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{10}));
  EXPECT_DOUBLE_EQ(BarAt(0).waste, 395.0);
  EXPECT_DOUBLE_EQ(BarAt(0).end_cut, 5.0);
  EXPECT_DOUBLE_EQ(BarAt(0).value, 1.0);
  EXPECT_EQ(plan.part_stock[11], -1);
}

TEST_F(SingleBar, ExactFillSkipsTotalsWithAForbiddenLeftover) {
  Load({{950}, {600}}, 1000);
  o.forbidden_leftover_min = 0;
  // The piece of 950 would fill the bar better, but its leftover of 50 lies in the forbidden
  // range. The fill has to settle for 600 with 400 left over.
  o.forbidden_leftover_max = 100;
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{11}));
  EXPECT_DOUBLE_EQ(BarAt(0).waste, 400.0);
}

TEST_F(SingleBar, PieceLimitReplacesAnOverfullExactFillByTheGreedyOne) {
  Load({{1000}, {1000}, {1000}}, 3000);
  // The exact fill would reach 3000 with three pieces, one over the limit. The result 10, 11 shows
  // the greedy fill at work, as it lists pieces in the given order and not last reached first.
  o.max_parts_per_bar = 2;
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{10, 11}));
  EXPECT_DOUBLE_EQ(BarAt(0).waste, 1000.0);
}

TEST_F(SingleBar, ExactFillTablesGiveFreshResultsWhenReusedAcrossBarLengths) {
  // The same optimiser runs bars of changing length; each result must equal
  // that of an optimiser that never ran before.
  const std::vector<std::vector<int32_t>> inputs = {
      {1000, 1000, 1000}, {1002, 1000}, {700, 800, 900, 1000}, {1000, 1000, 1000}};
  // The length falls and rises again, so tables left by a longer bar and by a shorter one both get
  // reused.
  const int32_t bars[] = {3000, 2009, 3000, 2500};
  // The second round runs the first input once more, this time on tables that the other inputs
  // have left behind.
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < inputs.size(); ++k) {
      std::vector<PieceSpec> specs;
      for (int32_t len : inputs[k]) specs.push_back({len});
      Load(specs, bars[k]);
      o.saw_width = 5;
      o.Run();
      const std::vector<int32_t> reused = PartsOn(0);
      const double waste = BarAt(0).waste;

      Engine fresh_engine;
      TSingleBarOptimization& fresh = *fresh_engine.State().single_bar;
      fresh.stock_length = bars[k];
      fresh.saw_width = 5;
      fresh.SetPartCount(pieces.count);
      for (int32_t i = 0; i < pieces.count; ++i) fresh.parts[i] = pieces[i];
      SolutionSegra fresh_plan;
      fresh_plan.SetCounts(1, pieces.count, 1, pieces.count + 10);
      fresh_plan.Reset();
      // Shares the piece list, stock and map with the fixture but has its own plan, so the two
      // results cannot mix.
      BarContext fresh_context{&fresh_plan, &pieces, &stock, map.data(), 0};
      // OnGeneration can stay unset here, because square pieces do not start the order search.
      fresh.OnResult = {AppendSingleBar, &fresh_engine, &fresh_context};
      fresh.Run();
      std::vector<int32_t> expected;
      for (const PartPlacement& p : fresh_plan.bars.ItemAt(0)->placements) expected.push_back(p.part);
      EXPECT_EQ(reused, expected) << "round " << round << " input " << k;
      EXPECT_DOUBLE_EQ(waste, fresh_plan.bars.ItemAt(0)->waste);
    }
  }
}

TEST_F(SingleBar, HugeBarFallsBackToTheGreedyFillWithoutTables) {
  // At INT_MAX, adding even one saw width to the bar length would overflow int32_t, so the fill
  // must not do that in 32 bits.
  for (const int32_t bar : {kExactFillTableCap + 1, INT_MAX}) {
    Load({{bar / 3}, {bar / 3}, {7}}, bar);
    // Even with the limit this high the table cap still applies. A table_length of -1 and an empty
    // reachable show that no table was built.
    o.SetExactFillLimit(INT_MAX);
    o.saw_width = 1000;
    o.Run();
    EXPECT_EQ(o.table_length, -1) << bar;
    EXPECT_TRUE(o.reachable.empty()) << bar;
    ASSERT_EQ(plan.bars.count(), 1) << bar;
    EXPECT_EQ(BarAt(0).count, 3) << bar;
  }
}

TEST_F(SingleBar, AnyMitredPieceSwitchesToTheOrderSearch) {
  // The exact fill would list the pieces last reached first; the order search
  // starts from the given order, and turns the square second piece.
  Load({{300}, {200}, {100, 90, 45}}, 500);
  // The mitred piece itself is not laid, since 300 + 200 already fills the bar. Its presence in
  // the list is enough to select the search.
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{10, 11}));
  EXPECT_EQ(BarAt(0).placements[1].mirrored, 1);
  EXPECT_DOUBLE_EQ(BarAt(0).waste, 0.0);
}

TEST_F(SingleBar, CandidatesStopWhereEqualPiecesCouldNoLongerFit) {
  // Three 45/45 pieces of 400 can shrink by 2 x 100 each: 200, 400, 600 fit
  // a 500 bar only twice. Pieces without length are never candidates.
  Load({{400, 45, 45}, {400, 45, 45}, {400, 45, 45}, {0}, {300}}, 500);
  o.profile_height = 100;
  std::vector<part1d> candidates;
  std::vector<int32_t> positions;
  o.SelectCandidates(500, candidates, positions);
  // Positions refer to the optimiser's list, so the piece of 300 keeps its 4 although it is the
  // third candidate.
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 4}));
}

TEST_F(SingleBar, OneCandidateIsLaidAlone) {
  Load({{400, 45, 60, 3.0}}, 500);
  o.saw_width = 2;
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), (std::vector<int32_t>{10}));
  // Mitres at the two ends of a lone piece save nothing: it takes its full 400 plus a saw width of
  // 2.
  EXPECT_DOUBLE_EQ(BarAt(0).waste, 98.0);
  EXPECT_DOUBLE_EQ(BarAt(0).value, 3.0);
}

TEST_F(SingleBar, OrderSearchEndCutIsTheKerfOrTheRoomLeft) {
  struct Case {
    int32_t bar;
    double end_cut;
  };
  // Two 45/45 pieces of 1000 nest into 1000 + 1000 + 5 / cos 45 - 100.
  const double used = 1000.0 + (1000.0 + 5.0 / std::cos(45.0 * 3.141592653589793 / 180.0) - 100.0);
  // used is 1907.0711. A bar of 3000 has room for the full cut of 5, while 1910 and 1908 leave
  // 2.9289 and 0.9289, and the end cut shrinks to that.
  const Case cases[] = {{3000, 5.0}, {1910, 1910 - used}, {1908, 1908 - used}};
  for (const Case& c : cases) {
    Load({{1000, 45, 45}, {1000, 45, 45}}, c.bar);
    o.saw_width = 5;
    o.profile_height = 100;
    o.Run();
    ASSERT_EQ(plan.bars.count(), 1);
    ASSERT_EQ(BarAt(0).count, 2);
    EXPECT_NEAR(BarAt(0).end_cut, c.end_cut, 1e-9) << c.bar;
    EXPECT_LE(BarAt(0).end_cut, 5.0);
  }
}

// Replays the search's initial population by hand: seed, the given order, then
// seven random orders, the fittest (first of equals) winning.
std::vector<int32_t> BestInitialOrder(TSingleBarOptimization& o, const std::vector<part1d>& cands) {
  const int32_t n = static_cast<int32_t>(cands.size());
  TRandom random;
  // The replay matches the search only with the same seed and the same sequence of draws, since
  // the random orders all come from one stream.
  random.Seed(o.seed);
  Chromosome1D best;
  std::vector<PartPlacement> best_laid;
  for (int j = 0; j < kPopulationSize; ++j) {
    Chromosome1D c;
    c.order.assign(static_cast<size_t>(n), 0);
    if (j == 0) {
      IdentityOrder(n, c);
    } else {
      RandomOrder(random, n, c);
    }
    std::vector<PartPlacement> laid(static_cast<size_t>(n));
    // The fill writes the lengths into c, so it has to run before IsFitter can compare c with the
    // best so far.
    const int32_t count = FillInOrder(o, n, cands.data(), c, laid.data(), o.max_parts_per_bar,
                                      o.joint_allowance, o.saw_width, o.stock_length,
                                      o.profile_height, o.tolerance);
    laid.resize(static_cast<size_t>(count));
    // At j == 0 best is still empty, so the given order is taken without a comparison.
    if (j == 0 || IsFitter(c, best, o.tolerance)) {
      best = c;
      best_laid = laid;
    }
  }
  std::vector<int32_t> parts;
  for (const PartPlacement& p : best_laid) parts.push_back(p.part);
  return parts;
}

// The twelve lengths add up to 6790, more than two bars of 3000, so the order decides which pieces
// get on the bar.
std::vector<PieceSpec> MixedMitres() {
  std::vector<PieceSpec> specs;
  const int32_t lengths[] = {1210, 930, 870, 760, 640, 555, 420, 390, 300, 275, 260, 180};
  for (int i = 0; i < 12; ++i) specs.push_back({lengths[i], i % 3 == 0 ? 90.0 : 45.0, i % 2 ? 45.0 : 60.0});
  return specs;
}

TEST_F(SingleBar, StopAtOnceKeepsTheBestInitialOrder) {
  Load(MixedMitres(), 3000);
  o.saw_width = 4;
  o.profile_height = 80;
  o.seed = 1234;
  std::vector<part1d> cands;
  std::vector<int32_t> positions;
  o.SelectCandidates(3000, cands, positions);
  // All twelve pieces must be candidates. Then a candidate position equals the list position, and
  // adding 10 gives the engine index that the plan reports.
  ASSERT_EQ(positions.size(), 12u);
  std::vector<int32_t> expected = BestInitialOrder(o, cands);
  for (int32_t& p : expected) p += 10;

  Install(StopAtOnceProgress, AppendSingleBar);
  o.Run();
  ASSERT_EQ(plan.bars.count(), 1);
  EXPECT_EQ(PartsOn(0), expected);
}

// Global because the callback is a plain function pointer and cannot carry a counter of its own.
int generations = 0;
void CountingStagnation(Engine* engine, BarContext* context) {
  ++generations;
  StagnationProgress(engine, context);
}

TEST_F(SingleBar, StagnationEndsTheSearchDeterministically) {
  engine.idle = false;  // as during a run: an idle engine stops the search at once
  std::vector<std::vector<int32_t>> results;
  for (int run = 0; run < 2; ++run) {
    Load(MixedMitres(), 3000);
    o.saw_width = 4;
    o.profile_height = 80;
    o.seed = 99;
    generations = 0;
    // Starts both runs from the same state, so a count left in the engine cannot end one of them
    // early. The check after Run expects the search to leave it at zero too.
    engine.State().stagnant_generations = 0;
    Install(CountingStagnation, AppendSingleBar);
    o.Run();
    EXPECT_GE(generations, 11);  // at least ten generations without a new best
    EXPECT_EQ(engine.State().stagnant_generations, 0);
    ASSERT_EQ(plan.bars.count(), 1);
    results.push_back(PartsOn(0));
  }
  EXPECT_EQ(results[0], results[1]);
  // The search can only improve on its initial population.
  Load(MixedMitres(), 3000);
  o.saw_width = 4;
  o.profile_height = 80;
  o.seed = 99;
  Install(StopAtOnceProgress, AppendSingleBar);
  o.Run();
  // With the same seed both runs start from the same initial orders, so the length reached by
  // stopping at once is a lower bound for the longer search.
  int32_t quick = BarAt(0).parts_length;
  Load(MixedMitres(), 3000);
  o.saw_width = 4;
  o.profile_height = 80;
  o.seed = 99;
  Install(StagnationProgress, AppendSingleBar);
  o.Run();
  EXPECT_GE(BarAt(0).parts_length, quick);
}

TEST_F(SingleBar, SearchWithoutGenerationCallbackStillEnds) {
  Load(MixedMitres(), 3000);
  o.profile_height = 80;
  // Has to follow Load, which would put StagnationProgress back. The search must now end without
  // any progress function, and the bar still arrives through the OnResult that Load has set.
  o.OnGeneration = {};
  o.Run();
  EXPECT_EQ(plan.bars.count(), 1);
}

TEST_F(SingleBar, TrialAndTrackedCallbacks) {
  Load({{1000}, {800}}, 2000);
  engine.State().trial_waste = 1.5;
  Install(StagnationProgress, AppendRepeatedBarsTracked);
  o.Run();
  EXPECT_EQ(plan.bars.count(), 1);
  // The tracked callback adds this bar's waste, 2000 - 1800 = 200, to the 1.5 already there, and
  // appends the bar as well.
  EXPECT_DOUBLE_EQ(engine.State().trial_waste, 1.5 + 200.0);

  Load({{1000, 90, 90, 4.0}, {800, 90, 90, 1.0}}, 2000);
  Install(StagnationProgress, CaptureTrialBar);
  o.Run();
  // This callback leaves the plan alone and writes to the engine's trial fields. It replaces
  // trial_waste instead of adding to it, so 200 is expected and not 401.5. The cost is that of the
  // stock record, and the value is 4 + 1.
  EXPECT_EQ(plan.bars.count(), 0);
  EXPECT_EQ(engine.State().trial_part_count, 2);
  EXPECT_DOUBLE_EQ(engine.State().trial_waste, 200.0);
  EXPECT_DOUBLE_EQ(engine.State().trial_cost, 2.5);
  EXPECT_DOUBLE_EQ(engine.State().trial_value, 5.0);
}

TEST_F(SingleBar, NothingToPlaceAppendsNothing) {
  Load({{0}}, 2000);
  Install(StagnationProgress, AppendSingleBar);
  // A piece without length cannot be laid, so the callback meets an empty pattern and must not
  // append an empty bar.
  o.Run();
  EXPECT_EQ(o.GetPatternPartCount(), 0);
  EXPECT_EQ(o.GetRepetitions(), 0);
  EXPECT_EQ(plan.bars.count(), 0);
}

TEST_F(SingleBar, ResultIsReadableOnlyInsideTheResultCallback) {
  Load({{1000}, {1000}}, 3000);
  o.Run();
  // Preset with a part that this list does not contain, as its indexes are 10 and 11. The values
  // survive because GetPlacement leaves its output unchanged once Run has returned.
  PartPlacement out{1, 1, 1, 77};
  o.GetPlacement(0, 0, out);
  EXPECT_EQ(out.part, 77);
  EXPECT_EQ(out.mirrored, 1);
}

}  // namespace
}  // namespace segra
