// Fewer distinct cutting patterns on the same bars.
#include <gtest/gtest.h>

#include "check.h"
#include "fewest_patterns.h"
#include "pattern_repeat.h"
#include "hand_plan.h"
#include "jobs.h"
#include "materials.h"
#include "saw_sequence.h"

namespace segra::io {
namespace {

// The list runs in bar order, so comparing two of them checks the number of bars and which stock
// record each position uses, not just the totals.
std::vector<int32_t> StockRecords(const Plan& plan) {
  std::vector<int32_t> out;
  for (const PlanBar& bar : plan.bars) out.push_back(bar.record);
  return out;
}

// One pattern per bar in plan order, repeats included: two equal lists mean the same patterns on
// the same bars in the same sequence.
std::vector<CuttingPattern> BarPatterns(const Plan& plan) {
  std::vector<CuttingPattern> out;
  for (const PlanBar& bar : plan.bars) out.push_back(PatternOf(bar));
  return out;
}

// Each hand plan is a valid start whose pattern count can drop without touching the stock: the
// pass may move pieces between bars, but every bar must keep its record and the total waste may
// not grow.
TEST(FewestPatterns, MergesPatternsOfHandPlans) {
  struct Case {
    const char* name;
    Problem job;
    std::vector<HandPlan::Bar> bars;
    int patterns_after;
  };
  Problem halves;  // [5 5] and [3 3 2 2] become [5 3 2] twice
  halves.pieces = {Piece(5, 2), Piece(3, 2), Piece(2, 2)};
  halves.stock = {Bar(10, 2)};
  // The exchange leaves [3 1] on the last bar, so its leftover grows from 5 to 6 while the third
  // bar's falls from 1 to 0: the waste stays 6 and three patterns become two.
  Problem take;  // [6 3] takes the 4 of [4 1] to become [6 4] like the two others
  take.pieces = {Piece(6, 3), Piece(4, 3), Piece(3), Piece(1)};
  take.stock = {Bar(10, 4)};
  Problem three;  // [5 5 2] [4 4 4] [6 3 3]: no two bars merge, all three become [5 4 3] twice and [6 4 2]
  three.pieces = {Piece(6), Piece(5, 2), Piece(4, 3), Piece(3, 2), Piece(2)};
  three.stock = {Bar(12, 3)};
  // Place counts single pieces through the job's list, copies side by side. In "take", 0 to 2 are
  // the 6s, 3 to 5 the 4s, 6 the 3 and 7 the 1, so {2, 6} is 6 + 3 on a 10 bar and leaves 1.
  const Case cases[] = {
      {"three bars",
       three,
       {{0, {Place(1), Place(2), Place(8)}, 0}, {1, {Place(3), Place(4), Place(5)}, 0}, {2, {Place(0), Place(6), Place(7)}, 0}},
       2},
      {"halves", halves, {{0, {Place(0), Place(1)}, 0}, {1, {Place(2), Place(3), Place(4), Place(5)}, 0}}, 1},
      {"take",
       take,
       {{0, {Place(0), Place(3)}, 0}, {1, {Place(1), Place(4)}, 0}, {2, {Place(2), Place(6)}, 1},
        {3, {Place(5), Place(7)}, 5}},
       2},
  };
  for (const Case& c : cases) {
    Plan plan = ReadHandPlan(c.job, c.bars);
    // The start must pass the check itself, or a later failure would say nothing about the pass.
    // The message is evaluated on failure alone, so front() is never called on an empty list.
    ASSERT_TRUE(CheckPlan(c.job, plan).empty()) << c.name << ": " << CheckPlan(c.job, plan).front();
    // ReducePatterns changes the plan in place, so the comparisons below need a copy.
    const Plan before = plan;
    EXPECT_TRUE(ReducePatterns(plan, c.job)) << c.name;
    EXPECT_EQ(CountPatterns(plan), c.patterns_after) << c.name;
    EXPECT_TRUE(CheckPlan(c.job, plan).empty()) << c.name;
    EXPECT_EQ(StockRecords(plan), StockRecords(before)) << c.name;
    EXPECT_LE(plan.total_waste, before.total_waste + 1e-9) << c.name;
  }
}

TEST(FewestPatterns, NoFewerPatternsLeavesThePlanAlone) {
  Problem job;
  job.pieces = {Piece(6, 2), Piece(3, 2)};
  job.stock = {Bar(9, 2)};
  // Both bars already hold [6 3] and are full. One pattern is the least there can be, so the pass
  // has to report no change.
  Plan plan = ReadHandPlan(job, {{0, {Place(0), Place(2)}, 0}, {1, {Place(1), Place(3)}, 0}});
  EXPECT_FALSE(ReducePatterns(plan, job));
  EXPECT_EQ(CountPatterns(plan), 1);
}

TEST(FewestPatterns, SolvedJobsKeepBarsCostAndWaste) {
  // A square job with many lengths on two stock lengths, a mitred one of two
  // materials, and one of repeated lengths with limited stock, at most three
  // pieces a bar, a trim and a forbidden leftover, where the rebuild works.
  Problem square;
  square.settings.kerf = 4;
  square.settings.effort = 3;
  square.settings.improve = false;
  const int32_t lengths[] = {1720, 1310, 1150, 980, 870, 640, 555, 430, 395, 260};
  // Quantities cycle through 3, 4, 5 and 6 as k grows, which gives 43 pieces in all.
  for (size_t k = 0; k < std::size(lengths); ++k) square.pieces.push_back(Piece(lengths[k], 3 + int32_t(k % 4)));
  square.stock = {Bar(6000, 40, 60, 1), Bar(2500, 4, 0, 0, "rack")};
  Problem mitred;
  mitred.settings.kerf = 4;
  mitred.settings.profile_height = 70;
  mitred.settings.effort = 2;
  mitred.settings.improve = false;
  const char* materials[] = {"frame", "sash"};
  for (const char* m : materials) {
    for (int32_t length : {1480, 1210, 930, 760}) {
      PieceSpec p = Piece(length, 4, 45, 45);
      // The material is set on the pieces here and on their bar below, so each material has 16
      // pieces and a stock line of its own.
      p.material = m;
      mitred.pieces.push_back(p);
    }
    StockSpec bar = Bar(6500, 30, 65, 1);
    bar.material = m;
    mitred.stock.push_back(bar);
  }
  Problem repeated;
  repeated.settings.kerf = 3;
  repeated.settings.trim = 10;
  repeated.settings.max_pieces_per_bar = 3;
  repeated.settings.forbidden_leftover_min = 1;
  repeated.settings.forbidden_leftover_max = 15;
  const int32_t sizes[] = {610, 540, 470, 410, 350, 300, 260, 220, 170};
  const int32_t counts[] = {7, 9, 6, 11, 8, 10, 9, 12, 7};
  // These are 79 pieces; at three a bar they need at least 27 of the 40 bars.
  for (size_t k = 0; k < std::size(sizes); ++k) repeated.pieces.push_back(Piece(sizes[k], counts[k]));
  repeated.stock = {Bar(1200, 40, 10)};
  struct Case {
    const char* name;
    Problem* job;
    bool fewer;  // the pass is known to find fewer patterns
  };
  for (const Case& c : {Case{"square", &square, false}, Case{"mitred", &mitred, false}, Case{"repeated", &repeated, true}}) {
    Problem& job = *c.job;
    job.settings.sequence = kEngineSequence;
    // The same job is solved twice with this one setting changed, so a difference between the two
    // plans comes from the pattern pass.
    job.settings.min_patterns = false;
    const Plan plain = SolveJob(job);
    job.settings.min_patterns = true;
    const Plan fewer = SolveJob(job);
    EXPECT_TRUE(CheckPlan(job, fewer).empty()) << c.name << ": " << CheckPlan(job, fewer).front();
    // The pass's stages and searches decide by counts, never by time.
    EXPECT_EQ(BarPatterns(SolveJob(job)), BarPatterns(fewer)) << c.name;
    EXPECT_EQ(StockRecords(fewer), StockRecords(plain)) << c.name;
    EXPECT_EQ(fewer.total_cost, plain.total_cost) << c.name;
    EXPECT_LE(fewer.total_waste, plain.total_waste + 1e-6) << c.name;
    // The count recorded before the pass has to match the plain solve, which shows that the pass
    // started from an equally varied plan.
    EXPECT_EQ(fewer.patterns_before, plain.patterns) << c.name;
    // A strict drop is asked only of the job flagged for it; the others may keep their count but
    // not raise it.
    if (c.fewer)
      EXPECT_LT(fewer.patterns, plain.patterns) << c.name;
    else
      EXPECT_LE(fewer.patterns, plain.patterns) << c.name;
  }
}

// Bars repeated and the rest planned again: fewer patterns, the same bars,
// cost and leftover, every piece once with its own line's label.
TEST(FewestPatterns, RepeatingAPatternReplansTheRest) {
  Problem job;
  job.settings.effort = 2;
  job.settings.improve = false;
  const int32_t lengths[] = {45, 38, 33, 27, 21, 17};
  const int32_t quantities[] = {12, 10, 14, 9, 15, 11};
  for (size_t k = 0; k < std::size(lengths); ++k) {
    job.pieces.push_back(Piece(lengths[k], quantities[k]));
    // Each line gets a label of its own, so the loop at the end can tell when a replanned piece
    // carries another line's label.
    job.pieces.back().label = "L" + std::to_string(k);
  }
  job.stock = {Bar(100, 30, 1, 1), Bar(90, 3, 0, 0, "rack")};
  const Plan plain = Solve(job);
  // RepeatPatterns is called directly on a copy of the solved plan, leaving the original to
  // compare with.
  Plan fewer = plain;
  ASSERT_TRUE(RepeatPatterns(fewer, job, 8));
  // The bars have just changed, so this comes before the plan is checked and its total waste is
  // compared.
  RecountWaste(fewer);
  EXPECT_LT(CountPatterns(fewer), CountPatterns(plain));
  EXPECT_TRUE(CheckPlan(job, fewer).empty()) << CheckPlan(job, fewer).front();
  EXPECT_LE(fewer.bars.size(), plain.bars.size());
  EXPECT_LE(fewer.total_cost, plain.total_cost);
  EXPECT_LE(fewer.total_waste, plain.total_waste + 1e-9);
  EXPECT_EQ(fewer.pieces_placed, plain.pieces_placed);
  EXPECT_EQ(fewer.stock_used, plain.stock_used);
  // A piece's spec is its index into the job's lines: a piece with spec 2 must be labelled "L2".
  for (const PlanBar& bar : fewer.bars)
    for (const PlacedPiece& p : bar.pieces) EXPECT_EQ(p.label, job.pieces[static_cast<size_t>(p.spec)].label);
}

}  // namespace
}  // namespace segra::io
