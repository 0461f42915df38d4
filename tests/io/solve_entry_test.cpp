// The engine's value-based entry (segra::Solve) and the tool's run
// (io::Solve) give the same plan for the same job and settings: the same
// bars from the same stock lines, the same pieces in the same order with the
// same angles and positions, the same leftovers, unplaced pieces and bound.

#include <gtest/gtest.h>

#include "engine_job.h"
#include "jobs.h"
#include "plan.h"
#include "unlimited_stock.h"

namespace segra::io {
namespace {

struct Case {
  const char* name;
  Problem problem;
};

Problem Job(std::vector<PieceSpec> pieces, std::vector<StockSpec> stock, void (*tune)(Settings&)) {
  Problem p;
  p.pieces = std::move(pieces);
  p.stock = std::move(stock);
  // Set before tune runs, so a case can still override the effort.
  p.settings.effort = 2;
  // Called without a null check, so a case that changes nothing still passes an empty lambda;
  // captureless lambdas convert to this plain function pointer.
  tune(p.settings);
  // Runs last so that it sees the finished piece list, stock and tuned settings. The problem it
  // leaves behind is the one that both entries are given in the test.
  ResolveUnlimitedStock(p);
  return p;
}

// Marks a stock line for ResolveUnlimitedStock, so it belongs in a list passed through Job. The
// count of 1 is a starting value, not a limit the case wants to test.
StockSpec Unlimited(int32_t length, double cost = 0) {
  StockSpec s = Bar(length, 1, cost);
  s.unlimited = true;
  return s;
}

// Each case turns on a different mix of settings, so a setting that one entry handled differently
// would show up under its own test name. In "groups" the 7000 piece is longer than both bars, 2000
// and 6000, which makes the unplaced comparison work on a plan that is not complete. "length
// search" gives no stock at all, only a range of bar lengths to choose from.
std::vector<Case> Cases() {
  return {
      {"square", Job({Piece(7, 5), Piece(2, 5)}, {Bar(10, 6)}, [](Settings&) {})},
      {"mitred", Job({Piece(1800, 4, 45, 45, "top"), Piece(1280, 2, 90, 90, "mullion"), Piece(950, 3, 45, 135)},
                     {Unlimited(6000), Bar(2450, 1, 0, 0, "offcut")},
                     [](Settings& s) {
                       s.kerf = 4;
                       s.profile_height = 60;
                       s.trim = 10;
                       s.min_remnant = 500;
                     })},
      {"least cost", Job({Piece(1200, 7), Piece(800, 5), Piece(450, 9)}, {Bar(6000, 3, 60), Bar(4000, 4, 35), Bar(2500, 6, 25)},
                         [](Settings& s) {
                           s.kerf = 3;
                           s.objective = kLeastCost;
                         })},
      {"groups", Job({Piece(900, 6, 90, 90, "", 0), Piece(1500, 4, 90, 90, "", 1), Piece(7000, 1)},
                     {Bar(2000, 2, 0, 0, "offcut"), Bar(6000, 5, 40, 1)},
                     [](Settings& s) {
                       s.kerf = 5;
                       s.max_pieces_per_bar = 3;
                     })},
      {"length search", Job({Piece(1800, 4, 45, 45), Piece(1100, 6)}, {},
                            [](Settings& s) {
                              s.kerf = 4;
                              s.profile_height = 40;
                              s.length_search_min = 3000;
                              s.length_search_max = 6000;
                              s.length_search_step = 500;
                            })},
  };
}

class SolveEntry : public testing::TestWithParam<Case> {};

TEST_P(SolveEntry, GivesTheToolsPlan) {
  // Both entries read this one object, so a difference in the plans cannot come from a difference
  // in the input.
  const Problem& problem = GetParam().problem;
  InputError error;
  ASSERT_TRUE(ValidateProblem(problem, error)) << error.Describe();
  const Plan tool = io::Solve(problem);
  const segra::Result own = segra::Solve(JobOf(problem), OptionsOf(problem.settings));
  // The message after << is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(own.issues.empty()) << own.issues.front().message;
  ASSERT_TRUE(tool.faults.empty());

  // Must be an ASSERT: the loop below indexes tool.bars with positions taken from own.bars. The
  // piece count inside the loop is asserted for the same reason.
  ASSERT_EQ(own.bars.size(), tool.bars.size());
  for (size_t b = 0; b < own.bars.size(); ++b) {
    const segra::Bar& o = own.bars[b];
    const PlanBar& t = tool.bars[b];
    SCOPED_TRACE("bar " + std::to_string(b));
    EXPECT_EQ(o.stock, t.spec);
    EXPECT_EQ(o.stock_length, t.stock_length);
    EXPECT_EQ(o.leftover, t.waste);
    EXPECT_EQ(o.offcut, t.reusable);
    EXPECT_EQ(o.kerf, t.kerf);
    ASSERT_EQ(o.pieces.size(), t.pieces.size());
    for (size_t k = 0; k < o.pieces.size(); ++k) {
      EXPECT_EQ(o.pieces[k].piece, t.pieces[k].spec);
      EXPECT_EQ(o.pieces[k].angle1, t.pieces[k].angle1);
      EXPECT_EQ(o.pieces[k].angle2, t.pieces[k].angle2);
      EXPECT_EQ(o.pieces[k].position, t.pieces[k].position);
      EXPECT_EQ(o.pieces[k].overlap_before, t.pieces[k].overlap_before);
    }
  }
  // The engine groups unplaced pieces with a count while the tool keeps one entry for each piece,
  // so the counts are summed first: groups of 2 and 1 match three entries. Only the totals are
  // compared here.
  int64_t unplaced = 0;
  for (const segra::Unplaced& u : own.unplaced) unplaced += u.count;
  EXPECT_EQ(unplaced, static_cast<int64_t>(tool.unplaced.size()));
  EXPECT_EQ(own.stock_used, tool.stock_used);
  EXPECT_EQ(own.scrap, tool.scrap_length);
  EXPECT_EQ(own.offcuts, tool.offcut_length);
  EXPECT_EQ(own.cost, tool.total_cost);
  // The two bound kinds are separate enum types, compared by number, so their enumerators must
  // keep matching values.
  EXPECT_EQ(static_cast<int>(own.bound.kind), static_cast<int>(tool.lower_bound.kind));
  EXPECT_EQ(own.bound.value, tool.lower_bound.value);
  EXPECT_EQ(own.best_strategy, tool.best_strategy);
  // Checks both directions: the engine reports kOptimal exactly when the tool's plan is proven
  // optimal and leaves nothing out. The "groups" case must therefore not be kOptimal, because its
  // 7000 piece fits no bar.
  EXPECT_EQ(own.status == segra::Status::kOptimal, ProvenOptimal(tool) && tool.unplaced.empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, SolveEntry, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so "least cost" becomes least_cost. Names must also stay
                           // distinct after this replacement.
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace segra::io
