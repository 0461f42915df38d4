#pragma once
// The master LP of the cutting-stock pattern formulation, solved by a dense
// two-phase tableau simplex:
//
//   minimise   sum over free patterns j of c(j) x(j)
//   subject to sum over free j of a(i,j) x(j) >= d(i) - sum over fixed j of
//   a(i,j) f(j)
//              x(j) >= 0
//
// with one row per piece group. Tolerances are absolute and fixed, each phase
// is limited to 201 pivots, and besides the optimum the solver returns the
// dual price of every row, which the pattern pricing needs.

#include <cstdint>
#include <vector>

#include "lp/merged.h"

namespace segra {

// A dense row-major matrix in one contiguous block. `cols` may be lowered
// below the allocated row width (`stride`) without moving anything.
template <class T>
struct TMatrix {
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t stride = 0;
  std::vector<T> data;

  // Sets both dimensions; with either <= 0 there is no storage (the
  // dimensions keep the requested values), otherwise every entry is 0.
  void Resize(int32_t r, int32_t c) {
    rows = r;
    cols = c;
    data.clear();
    if (r <= 0 || c <= 0) {
      stride = 0;
      return;
    }
    stride = c;
    data.assign(static_cast<size_t>(r) * static_cast<size_t>(c), T{});
  }

  // Drops the contents and both dimensions. The block is kept for reuse, so
  // repeated solves do not go back to the allocator.
  void Release() {
    rows = cols = stride = 0;
    data.clear();
  }

  bool Empty() const { return rows == 0 && cols == 0 && data.empty(); }

  T* operator[](int32_t i) { return data.data() + static_cast<size_t>(i) * stride; }
  const T* operator[](int32_t i) const { return data.data() + static_cast<size_t>(i) * stride; }
};

using TDoubleMatrix = TMatrix<double>;
using TIntMatrix = TMatrix<int32_t>;

class TSimplex {
 public:
  // Whether a master LP of m rows and `columns` patterns fits the dense
  // tableau's size cap (512 MiB of doubles). Past it, a run with tens of
  // thousands of distinct piece lengths would need gigabytes and hours of
  // pivots; SolveLP then fails and the pieces go to the other strategies.
  static bool Fits(int32_t m, int32_t columns);

  // Solves the master LP over `activities` (column order = list order) with m
  // rows. costs: one per activity; demand: m values (not changed); fixed: one
  // per activity, -1 = free, otherwise the whole value the pattern is fixed
  // at; fixed_count: the number of fixed entries.
  //
  // On success writes objective_value (of the free part), duals, values (of
  // the basic variable of each row) and basis_out (the basic column of each
  // row); on failure leaves them untouched. column_activity (the activity of
  // each free column) is always written. Fails when phase 1 finds no feasible
  // basis within its pivot limit, when the basis check fails, when the fixed
  // patterns alone cover more than the demand of a row (the all-artificial
  // start would not be feasible), and refuses input whose sizes do not match
  // (fixed_count against `fixed`, too few costs, fixed values, demands or
  // counts per pattern).
  //
  // Column layout: 0..F-1 free patterns, F..F+m-1 surplus of each row,
  // F+m..F+2m-1 artificial of each row. A basic column below F is a pattern.
  bool SolveLP(const TActivityList& activities, int32_t m, const std::vector<double>& costs,
               const std::vector<double>& demand, const std::vector<int32_t>& fixed,
               int32_t fixed_count, double& objective_value, std::vector<double>& duals,
               std::vector<double>& values, std::vector<int32_t>& basis_out,
               std::vector<int32_t>& column_activity);

  // The steps of SolveLP, open for inspection. They work on the matrices
  // below and on the row and free-column counts set by Build.

  // Sets up the phase-1 tableau on the all-artificial basis. `demand` is the
  // working copy, lowered here by the fixed patterns.
  void Build(const TActivityList& activities, int32_t m, const std::vector<double>& costs,
             std::vector<double>& demand, const std::vector<int32_t>& fixed, int32_t free_count,
             std::vector<int32_t>& column_activity);
  // Phase 1, basis check, phase 2. False when no feasible basis was reached.
  bool TwoPhase(int32_t activity_count, int32_t m);
  // One pivot of the given phase (1 or 2); false when none is possible.
  bool Step(int32_t phase);
  // Entering column, -1 when none. Phase 1 takes the largest phase-1 entry of
  // at least 1e-6, near-equal values (within 1e-6) going to the rightmost;
  // phase 2 the most negative reduced cost of at most -1e-6, near-equal
  // values going to the leftmost.
  int32_t EnteringForPhase1() const;
  int32_t EnteringForPhase2() const;
  // Minimum-ratio row over entries of at least 1e-6, -1 when none; ratios
  // within 1e-6 go to the row whose basic column is lowest.
  int32_t LeavingRow(int32_t q) const;
  // Gauss-Jordan pivot on tableau[p][q] over the tableau, both objective rows
  // and the right-hand side.
  void Pivot(int32_t p, int32_t q);
  void ReadDuals(double& objective_value, std::vector<double>& duals, std::vector<double>& values,
                 std::vector<int32_t>& basis_out) const;
  // Frees the working storage of all five matrices.
  void ReleaseAll();

  TDoubleMatrix tableau;        // m x (2m + F)
  TDoubleMatrix objective_row;  // 1 x (2m + F): the row that picks the entering column
  TDoubleMatrix other_row;      // 1 x (2m + F): the other objective row
  TDoubleMatrix rhs;            // (m + 2) x 1: basic values, other_row's value, objective_row's
  TIntMatrix basis;             // 1 x m: basic column of each row

  int64_t pivots = 0;  // pivots made over the object's life, for throughput figures

 private:
  int32_t m_ = 0;
  int32_t free_ = 0;
};

}  // namespace segra
