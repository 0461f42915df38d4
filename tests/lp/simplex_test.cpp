/*
 * Tests the two-phase simplex that solves the pattern covering problem: minimise the cost of the
 * patterns used while each row, one per piece group, reaches its demand. Some tests go through
 * SolveLP and look at the objective, duals, values and basis; others call Build, TwoPhase and the
 * entering and leaving rules directly to pin tie-breaking and tolerances. Tableau columns run in
 * the order free patterns, surplus columns, artificials, and basis entries refer to that order.
 * Random problems are finally compared with a brute-force solver and with the optimality
 * conditions.
 */
#include "lp/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lp_fixtures.h"

namespace segra {
namespace {

using lptest::Patterns;

// The -99 entries mark outputs that were never written, so a failed solve can be shown to leave
// them alone. columns starts empty instead, because it is filled even when the solve fails.
struct LpResult {
  bool ok = false;
  double objective = -99;
  std::vector<double> duals{-99};
  std::vector<double> values{-99};
  std::vector<int32_t> basis{-99};
  std::vector<int32_t> columns;
};

LpResult Solve(TSimplex& s, const TActivityList& list, int m, const std::vector<double>& costs,
               const std::vector<double>& demand, std::vector<int32_t> fixed = {}) {
  // -1 marks a free pattern and any other value is the quantity it is fixed at; an empty vector
  // stands for all free. SolveLP also wants the number of fixed patterns and refuses a count that
  // disagrees.
  if (fixed.empty()) fixed.assign(static_cast<size_t>(list.count()), -1);
  int fixed_count = 0;
  for (int f : fixed) fixed_count += f != -1;
  LpResult r;
  r.ok = s.SolveLP(list, m, costs, demand, fixed, fixed_count, r.objective, r.duals, r.values,
                   r.basis, r.columns);
  return r;
}

// The solver's working matrices have to be empty after a solve, whether it succeeded, failed or
// was refused.
void ExpectReleased(const TSimplex& s) {
  EXPECT_TRUE(s.tableau.Empty());
  EXPECT_TRUE(s.objective_row.Empty());
  EXPECT_TRUE(s.other_row.Empty());
  EXPECT_TRUE(s.rhs.Empty());
  EXPECT_TRUE(s.basis.Empty());
}

// One pattern gives 2 pieces for 10, so a demand of 5 needs 2.5 of it at a cost of 25, and one
// more piece would cost 10 / 2 = 5, the dual.
TEST(SolveLP, OneRowGivesObjectiveValueAndDual) {
  TSimplex s;
  const auto list = Patterns({{2}});
  const std::vector<double> demand = {5};
  const LpResult r = Solve(s, list, 1, {10}, demand);
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.objective, 25);
  EXPECT_DOUBLE_EQ(r.values[0], 2.5);
  EXPECT_EQ(r.basis[0], 0);
  EXPECT_DOUBLE_EQ(r.duals[0], 5);
  EXPECT_EQ(demand[0], 5);  // the caller's demand is not touched
  ExpectReleased(s);
}

// No pattern has a piece for the second row, so no quantities can reach its demand of 4.
TEST(SolveLP, UncoveredRowFailsAndLeavesOutputsAlone) {
  TSimplex s;
  const auto list = Patterns({{1, 0}, {2, 0}});
  const LpResult r = Solve(s, list, 2, {1, 1}, {3, 4});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.objective, -99);
  EXPECT_EQ(r.duals, std::vector<double>{-99});
  EXPECT_EQ(r.values, std::vector<double>{-99});
  EXPECT_EQ(r.basis, std::vector<int32_t>{-99});
  EXPECT_EQ(r.columns, (std::vector<int32_t>{0, 1}));
  ExpectReleased(s);
}

TEST(SolveLP, FixedPatternLowersDemandAndIsNoColumn) {
  TSimplex s;
  const auto list = Patterns({{2}, {1}});
  const LpResult r = Solve(s, list, 1, {10, 3}, {5}, {1, -1});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.columns, std::vector<int32_t>{1});
  EXPECT_DOUBLE_EQ(r.objective, 9);  // 3 of the free pattern cover 5 - 2
  EXPECT_DOUBLE_EQ(r.values[0], 3);
  // Basis entries index columns, not activities: entry 0 leads to columns[0], which is activity 1.
  // Reading it as an activity would name the fixed pattern.
  EXPECT_EQ(r.basis[0], 0);
  ExpectReleased(s);
}

TEST(SolveLP, FixedPatternsCoveringMoreThanDemandFail) {
  TSimplex s;
  // Two of the first pattern leave a demand of 5 - 4 = 1 in row 0 and 1 - 2 = -1 in row 1.
  const auto list = Patterns({{2, 1}, {1, 0}, {0, 1}});
  // Fixing the first pattern at 2 covers row 1 twice although its demand is 1.
  const LpResult r = Solve(s, list, 2, {10, 6, 3}, {5, 1}, {2, -1, -1});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.objective, -99);
  ExpectReleased(s);
}

TEST(SolveLP, RefusesInputWhoseSizesDoNotMatch) {
  struct Case {
    const char* name;
    std::vector<double> costs;
    std::vector<int32_t> fixed;
    int fixed_count;
    int m;
  };
  const std::vector<Case> cases = {
      {"fixed count disagrees", {1, 1}, {-1, -1}, 1, 1},
      {"too few costs", {1}, {-1, -1}, 0, 1},
      {"too few fixed values", {1, 1}, {-1}, 0, 1},
      {"more rows than counts", {1, 1}, {-1, -1}, 0, 2},
  };
  for (const Case& c : cases) {
    TSimplex s;
    const auto list = Patterns({{2}, {1}});
    LpResult r;
    // The demand has two entries so that the last case, with m = 2, is refused for its patterns,
    // which hold one count each, and not for a short demand.
    EXPECT_FALSE(s.SolveLP(list, c.m, c.costs, {5, 5}, c.fixed, c.fixed_count, r.objective, r.duals,
                           r.values, r.basis, r.columns))
        << c.name;
    EXPECT_EQ(r.objective, -99) << c.name;
    ExpectReleased(s);
  }
}

TEST(SolveLP, TieBreaksOfTheEnteringAndLeavingRules) {
  struct Case {
    const char* name;
    std::vector<std::vector<int>> patterns;
    std::vector<double> costs;
    std::vector<double> demand;
    std::vector<int32_t> basis;
  };
  const std::vector<Case> cases = {
      // Both columns reduce the artificial sum by 2: the rightmost enters in phase 1.
      {"phase 1 takes the rightmost", {{2}, {2}}, {1, 1}, {4}, {1}},
      // Phase 1 brings in the 4-piece pattern; both others then save 49: the leftmost enters.
      {"phase 2 takes the leftmost", {{4}, {2}, {2}}, {100, 1, 1}, {4}, {1}},
      // Equal ratios 2/1 in both rows: row 0, whose artificial has the lower column, leaves.
      {"equal ratios leave the lowest basic column", {{1, 1}}, {1}, {2, 2}, {0, 1}},
  };
  for (const Case& c : cases) {
    TSimplex s;
    const auto list = Patterns(c.patterns);
    const LpResult r = Solve(s, list, static_cast<int>(c.demand.size()), c.costs, c.demand);
    ASSERT_TRUE(r.ok) << c.name;
    // In the last case the pattern takes row 0 and the artificial of row 1 stays basic at zero
    // until column 1, the surplus of row 0, replaces it. Had row 1 left first, the basis would
    // read {2, 0}.
    EXPECT_EQ(r.basis, c.basis) << c.name;
  }
}

// Phase 1 looks for the largest positive entry and lets a later one win if it is within 1e-6 of
// the current best. That comparison moves with the best, so in the second row 0.9999985 wins
// although it lies 1.5e-6 below the first entry. Phase 2 looks for the most negative entry and
// changes its choice only for one lower by more than 1e-6. Both return -1 when nothing qualifies.
TEST(TSimplex, EnteringRulesWithinTolerance) {
  struct Case {
    std::vector<double> row;
    int phase1;
    int phase2;
  };
  const std::vector<Case> cases = {
      {{0.5, 2.0, 2.0000005, 1.9999996, 1.0}, 3, -1},  // rightmost of the near-equal maxima
      {{1.0, 0.9999995, 0.999999, 0.9999985}, 3, -1},  // the best creeps down step by step
      {{5e-7, 0.0, -3.0}, -1, 2},                      // below 1e-6 never enters phase 1
      {{-2.0, -2.0000005, -1.0}, -1, 0},               // leftmost of near-equal minima
      {{-2.0, -2.0000005, -2.5}, -1, 2},               // clearly lower replaces it
      {{-5e-7, 0.0}, -1, -1},                          // above -1e-6 never enters phase 2
  };
  for (const Case& c : cases) {
    TSimplex s;
    // The entering rules need only the objective row, so it is filled by hand without building a
    // tableau.
    s.objective_row.Resize(1, static_cast<int32_t>(c.row.size()));
    for (size_t i = 0; i < c.row.size(); ++i) s.objective_row[0][i] = c.row[i];
    EXPECT_EQ(s.EnteringForPhase1(), c.phase1) << ::testing::PrintToString(c.row);
    EXPECT_EQ(s.EnteringForPhase2(), c.phase2) << ::testing::PrintToString(c.row);
  }
}

TEST(TSimplex, LeavingRowTiesGoToTheLowerBasicColumn) {
  TSimplex s;
  const auto list = Patterns({{1, 1}});
  std::vector<double> demand = {2, 2};
  std::vector<int32_t> columns;
  // After Build the artificials of the two rows are basic in columns 3 and 4, and the pattern's
  // column has the ratio 2 / 1 in both rows.
  s.Build(list, 2, {1}, demand, {-1}, 1, columns);
  EXPECT_EQ(s.LeavingRow(0), 0);
  s.rhs[1][0] = 2 - 5e-7;  // lower, but within 1e-6: still a tie
  EXPECT_EQ(s.LeavingRow(0), 0);
  // Swapping the order of the basic columns, 9 against 4, moves the tie to row 1, which shows that
  // the column number decides and not the row number.
  s.basis[0][0] = 9;
  s.basis[0][1] = 4;
  EXPECT_EQ(s.LeavingRow(0), 1);
  s.rhs[1][0] = 3;  // a clearly larger ratio never wins
  EXPECT_EQ(s.LeavingRow(0), 0);
  EXPECT_EQ(s.LeavingRow(1), -1);  // the surplus column has no positive entry
}

TEST(TSimplex, BasisCheckLetsOnlyTheFirstArtificialThrough) {
  // Phase 1 is given nothing to do and ends with both artificials basic at
  // zero (columns 3 and 4, after one pattern and two surplus columns). The
  // bound is the number of activities, fixed ones included, plus m.
  struct Case {
    int activity_count;
    bool ok;
  };
  // With one activity the bound is 1 + 2 = 3: column 3 still passes but column 4 is beyond it, so
  // the check fails. With two the bound is 4 and both pass.
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    TSimplex s;
    const auto list = Patterns({{1, 1}});
    std::vector<double> demand = {0, 0};
    std::vector<int32_t> columns;
    s.Build(list, 2, {1}, demand, {-1}, 1, columns);
    // A positive entry left here would let a column enter and drive an artificial out of the
    // basis.
    for (int col = 0; col < s.objective_row.cols; ++col) s.objective_row[0][col] = 0;
    EXPECT_EQ(s.TwoPhase(c.activity_count, 2), c.ok) << c.activity_count;
    EXPECT_TRUE(s.tableau.Empty());
    EXPECT_TRUE(s.other_row.Empty());
  }
}

// The optimum of min c x, A x >= d, x >= 0 by trying every basis of the
// columns [A | -I]: small enough to be certain.
double BruteForceOptimum(const std::vector<std::vector<double>>& A, const std::vector<double>& c,
                         const std::vector<double>& d) {
  const int m = static_cast<int>(A.size());
  const int F = static_cast<int>(c.size());
  const int n = F + m;
  // Columns from F on are the surplus columns, each with -1 in its own row and 0 elsewhere.
  auto column = [&](int j, int i) { return j < F ? A[i][j] : (j - F == i ? -1.0 : 0.0); };
  // Stays infinite if no basis is feasible.
  double best = INFINITY;
  std::vector<int> pick(m);
  // Each mask is a set of columns and only those with exactly m members can be a basis. The work
  // doubles with each column; the test below uses at most 5 + 3 = 8, or 256 masks.
  for (int mask = 0; mask < (1 << n); ++mask) {
    if (__builtin_popcount(mask) != m) continue;
    for (int j = 0, t = 0; j < n; ++j)
      if (mask >> j & 1) pick[t++] = j;
    // The extra last column holds the right-hand side, so the elimination solves for it along the
    // way.
    std::vector<std::vector<double>> B(m, std::vector<double>(m + 1));
    for (int i = 0; i < m; ++i) {
      for (int t = 0; t < m; ++t) B[i][t] = column(pick[t], i);
      B[i][m] = d[i];
    }
    bool singular = false;
    for (int col = 0; col < m && !singular; ++col) {
      int piv = col;
      for (int i = col + 1; i < m; ++i)
        if (std::fabs(B[i][col]) > std::fabs(B[piv][col])) piv = i;
      // No usable pivot means the chosen columns are dependent and form no basis.
      if (std::fabs(B[piv][col]) < 1e-12) {
        singular = true;
        break;
      }
      std::swap(B[piv], B[col]);
      // Clearing the rows above the pivot as well as below leaves a diagonal matrix, so each
      // unknown is later a single division and needs no back substitution.
      for (int i = 0; i < m; ++i) {
        if (i == col) continue;
        const double f = B[i][col] / B[col][col];
        for (int t = col; t <= m; ++t) B[i][t] -= f * B[col][t];
      }
    }
    if (singular) continue;
    double cost = 0;
    bool feasible = true;
    for (int t = 0; t < m; ++t) {
      const double x = B[t][m] / B[t][t];
      // The small margin keeps a basis whose value is zero up to rounding.
      if (x < -1e-9) feasible = false;
      // Surplus columns cost nothing, so only patterns add to the total.
      if (pick[t] < F) cost += c[pick[t]] * x;
    }
    if (feasible) best = std::min(best, cost);
  }
  return best;
}

// The fixed seed makes each run test the same problems. Every row can be covered and all costs are
// positive, so an optimum exists and the solve has to succeed.
TEST(SolveLP, MatchesBruteForceAndDualsAreComplementary) {
  std::mt19937 gen(20240611);
  for (int trial = 0; trial < 300; ++trial) {
    const int m = 2 + trial % 2;
    const int F = 2 + static_cast<int>(gen() % 4);
    std::vector<std::vector<double>> A(m, std::vector<double>(F));
    std::vector<std::vector<int>> patterns(F, std::vector<int>(m));
    for (int j = 0; j < F; ++j)
      for (int i = 0; i < m; ++i) {
        patterns[j][i] = static_cast<int>(gen() % 4);
        A[i][j] = patterns[j][i];
      }
    for (int i = 0; i < m; ++i) {  // every row coverable
      bool covered = false;
      for (int j = 0; j < F; ++j) covered |= patterns[j][i] > 0;
      // The piece goes into patterns and A alike, since the solver reads one and the checks the
      // other. The modulo handles more rows than patterns: with F = 2, row 2 uses pattern 0.
      if (!covered) patterns[i % F][i] = 1, A[i][i % F] = 1;
    }
    std::vector<double> costs(F), demand(m);
    for (double& c : costs) c = 1 + static_cast<int>(gen() % 20) * 0.5;
    for (double& d : demand) d = 1 + static_cast<int>(gen() % 12);

    TSimplex s;
    const auto list = Patterns(patterns);
    const LpResult r = Solve(s, list, m, costs, demand);
    const std::string what = "trial " + std::to_string(trial);
    ASSERT_TRUE(r.ok) << what;
    const double expected = BruteForceOptimum(A, costs, demand);
    EXPECT_NEAR(r.objective, expected, 1e-6 * std::max(1.0, expected)) << what;

    std::vector<double> x(F, 0.0);
    for (int i = 0; i < m; ++i)
      if (r.basis[i] < F) x[r.columns[r.basis[i]]] = r.values[i];
    for (int i = 0; i < m; ++i) {
      double row = 0;
      for (int j = 0; j < F; ++j) row += A[i][j] * x[j];
      EXPECT_GE(r.duals[i], -1e-6) << what;
      EXPECT_GE(row, demand[i] - 1e-6) << what;
      // A row with a positive price must be met exactly, because overproducing there would waste
      // cost.
      if (r.duals[i] > 1e-6) {
        EXPECT_NEAR(row, demand[i], 1e-6) << what << " row " << i;
      }
    }
    // At the optimum the demand valued at the duals equals the cost of the patterns.
    double dual_objective = 0;
    for (int i = 0; i < m; ++i) dual_objective += r.duals[i] * demand[i];
    EXPECT_NEAR(dual_objective, r.objective, 1e-6 * std::max(1.0, expected)) << what;
    for (int j = 0; j < F; ++j) {
      // What a pattern costs beyond the value of its pieces at the duals. A negative result would
      // mean that using it still lowers the total, and a pattern in use must come out at zero.
      double reduced = costs[j];
      for (int i = 0; i < m; ++i) reduced -= r.duals[i] * A[i][j];
      EXPECT_GE(reduced, -1e-6) << what << " column " << j;
      if (x[j] > 1e-6) {
        EXPECT_NEAR(reduced, 0.0, 1e-6) << what << " column " << j;
      }
    }
    ExpectReleased(s);
  }
}

}  // namespace
}  // namespace segra
