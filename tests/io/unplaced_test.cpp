/*
 * Solves small jobs that cannot be cut completely and checks what is then said about the pieces
 * left out. One test takes the suggested number of extra bars, adds them to the stock and solves
 * again, so the advice is tested by acting on it. The other compares the explanation text line by
 * line, including its order and indentation. Both build their problems through Job, which turns
 * the improvement setting off before a case applies its own changes.
 */
#include "unplaced.h"

#include <gtest/gtest.h>

#include <functional>

#include "jobs.h"

namespace segra::io {
namespace {

Problem Job(std::vector<PieceSpec> pieces, std::vector<StockSpec> stock,
            const std::function<void(Settings&)>& change = {}) {
  Problem p;
  p.pieces = std::move(pieces);
  p.stock = std::move(stock);
  p.settings.improve = false;
  // An empty function tests as false, so cases without special settings can leave the argument
  // out.
  if (change) change(p.settings);
  return p;
}

// "N more bars of L would cut the rest" is a promise: with N more bars of L
// in stock, the engine cuts every piece that fits a bar.
TEST(UnplacedPieces, MoreBarsSaidAreEnoughToCutTheRest) {
  struct Case {
    const char* what;
    Problem problem;
    int64_t at_most;  // the estimate need not be tight, but not wildly off
  };
  // In the first case a bar of 6000 holds six pieces of 1000, so one bar leaves 24 and four more
  // are enough. With the piece limit, 3 of 40 are cut and the other 37 need 13 bars at three each.
  const Case cases[] = {
      {"square pieces, exact fit", Job({Piece(1000, 30)}, {Bar(6000, 1)}), 4},
      {"kerf and trim", Job({Piece(990, 30)}, {Bar(6000, 1)}, [](Settings& s) { s.kerf = 4, s.trim = 10; }), 5},
      {"mitres through a profile, kerf, allowance",
       Job({Piece(1800, 9, 45, 45), Piece(1400, 7, 45, 135), Piece(600, 5, 30, 90)}, {Bar(6500, 1), Bar(6000, 1)},
           [](Settings& s) { s.kerf = 4, s.profile_height = 60, s.joint_allowance = 2.5; }),
       8},
      {"a piece limit", Job({Piece(100, 40)}, {Bar(6000, 1)}, [](Settings& s) { s.max_pieces_per_bar = 3; }), 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputError error;
    ASSERT_TRUE(ValidateProblem(c.problem, error)) << error.Describe();
    const Plan plan = Solve(c.problem);
    // Without a leftover piece the rest of the check would prove nothing.
    ASSERT_FALSE(plan.unplaced.empty());
    const UnplacedSummary summary = SummarizeUnplaced(c.problem, plan);
    ASSERT_GT(summary.more_bars, 0);
    EXPECT_LE(summary.more_bars, c.at_most);
    // The extra bars go into a copy as a new stock line and the whole job is solved afresh, so the
    // first plan's bars are not kept.
    Problem more = c.problem;
    more.stock.push_back(Bar(summary.more_bar_length, static_cast<int32_t>(summary.more_bars)));
    EXPECT_TRUE(Solve(more).unplaced.empty());
  }
}

TEST(UnplacedPieces, SaysWhyEachLineWasLeftOut) {
  struct Case {
    const char* what;
    Problem problem;
    std::vector<std::string> lines;
  };
  // In the first case the bar takes six of the eight 1000s; one more bar cuts the other two, and
  // the 7200s are not part of that promise. With a trim of 10 only 5990 is usable, so 5995 counts
  // as too long. A 950 on a bar of 1000 leaves 50, inside the forbidden 1 to 100, and two of them
  // do not fit together.
  const Case cases[] = {
      {"too long and too little stock", Job({Piece(7200, 2, 90, 90, "W4 side"), Piece(1000, 8)}, {Bar(6000, 1)}),
       {"4 pieces could not be cut:", "  2 x W4 side 7200 (longer than every stock bar)", "  2 x 1000 (too little stock)",
        "  1 more bar of 6000 would cut the rest"}},
      {"longer than the bar less the trim", Job({Piece(5995), Piece(100)}, {Bar(6000, 5)}, [](Settings& s) { s.trim = 10; }),
       {"1 piece could not be cut:", "  1 x 5995 (longer than every stock bar)"}},
      {"the lists in the wrong order", Job({Piece(6000, 2)}, {Bar(1200, 4), Bar(800, 2)}),
       {"2 pieces could not be cut:", "  2 x 6000 (longer than every stock bar)",
        "  no piece fits any stock bar: are the cut list and the stock list given in the wrong order?"}},
      {"bars left but a forbidden leftover", Job({Piece(950, 2)}, {Bar(1000, 3)}, [](Settings& s) {
         s.forbidden_leftover_min = 1, s.forbidden_leftover_max = 100;
       }),
       {"2 pieces could not be cut:",
        "  2 x 950 (stock is left: the settings kept it off, see the forbidden leftover and the piece limit)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Plan plan = Solve(c.problem);
    EXPECT_EQ(DescribeUnplaced(c.problem, plan), c.lines);
  }
  // A complete plan gives no lines at all, not even a heading.
  const Problem all_cut = Job({Piece(100)}, {Bar(6000)});
  EXPECT_TRUE(DescribeUnplaced(all_cut, Solve(all_cut)).empty());
}

}  // namespace
}  // namespace segra::io
