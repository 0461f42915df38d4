#include "lp/int_solver.h"

#include <gtest/gtest.h>

#include "lp_fixtures.h"

namespace segra {
namespace {

using lptest::Patterns;
using lptest::Quantities;

struct DiveCase {
  const char* name;
  std::vector<std::vector<int>> patterns;
  std::vector<double> costs;
  std::vector<double> demand;
  int budget;
  bool ok;
  std::vector<double> quantities;
  std::vector<double> duals;
};

TEST(TIntSolver, DivesWithinTheBudget) {
  const std::vector<DiveCase> cases = {
      {"whole root", {{1, 0}, {0, 1}}, {1, 2}, {3, 2}, 1, true, {3, 2}, {1, 2}},
      // Root: 2.5 of the first pattern and 1 of the second; the third is dearer per piece.
      {"fractional root, budget 1",
       {{2, 0}, {0, 1}, {1, 0}},
       {10, 3, 6},
       {5, 1},
       1,
       true,
       {2.5, 1, 0},
       {5, 3}},
      // Budget 2: the first pattern is fixed at 2 and the remaining piece of row 0 goes to the
      // third.
      {"fractional root, budget 2",
       {{2, 0}, {0, 1}, {1, 0}},
       {10, 3, 6},
       {5, 1},
       2,
       true,
       {2, 1, 1},
       {6, 3}},
      // Fixing at 2 leaves row 0 uncovered: the second LP fails and the root values stand.
      {"failed dive keeps the root", {{2, 0}, {0, 1}}, {10, 3}, {5, 1}, 2, true, {2.5, 1}, {5, 3}},
      {"infeasible root", {{1, 0}}, {1}, {1, 1}, 1, false, {0}, {-7, -7}},
  };
  for (const DiveCase& c : cases) {
    TIntSolver solver;
    auto list = Patterns(c.patterns);
    std::vector<double> duals(c.demand.size(), -7);
    double objective = 0;
    const bool ok = solver.Solve(list, static_cast<int32_t>(c.demand.size()), c.costs, c.demand,
                                 c.budget, objective, duals);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(Quantities(list), c.quantities) << c.name;
    EXPECT_EQ(duals, c.duals) << c.name;
    EXPECT_TRUE(solver.nodes.empty()) << c.name;
  }
}

TEST(TIntSolver, WholeResultReportsObjectiveWithFixedCost) {
  TIntSolver solver;
  auto list = Patterns({{2, 0}, {0, 1}, {1, 0}});
  std::vector<double> duals(2);
  double objective = 0;
  ASSERT_TRUE(solver.Solve(list, 2, {10, 3, 6}, {5, 1}, 2, objective, duals));
  EXPECT_DOUBLE_EQ(objective, 20 + 3 + 6);
}

TEST(TIntSolver, ValueJustBelowWholeCountsAsFractional) {
  // 0.9999995 has a fractional part of 0.9999995: the dive fixes it at 0 and
  // solves again, so the duals are those of the second LP (the dearer pattern).
  TIntSolver solver;
  auto list = Patterns({{1}, {1}});
  std::vector<double> duals(1);
  double objective = 0;
  ASSERT_TRUE(solver.Solve(list, 1, {1, 2}, {0.9999995}, 2, objective, duals));
  EXPECT_DOUBLE_EQ(duals[0], 2);
  EXPECT_DOUBLE_EQ(list.ItemAt(0)->quantity, 0.9999995);
  EXPECT_DOUBLE_EQ(list.ItemAt(1)->quantity, 0);
}

}  // namespace
}  // namespace segra
