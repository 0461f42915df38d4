#pragma once
// The LP-based strategy: pieces and bars are grouped by kind, pattern
// quantities come either from an exhaustive search (small problems) or from
// column generation on the master LP, the whole part of every quantity is cut,
// and the rest is solved again pass after pass; what is finally left goes to a
// first-fit (or, with a forbidden leftover window, a best-length) heuristic.
//
// All group lengths seen by the pattern operations include one saw width per
// piece and one per bar, so a pattern fits when its summed group lengths are at
// most the stock group's length.

#include <cstdint>
#include <vector>

#include "lp/merged.h"
#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

class TApplegate {
 public:
  // --- The strategy.

  // Appends to `plan` (counts set, Reset by the caller) the bars of the LP
  // strategy for `parts` (one group, longest first; highest value first under
  // objective 2) and `stock` (shortest first). Neither input is changed.
  void RunLP(Engine& engine, SolutionSegra& plan, const part1d_array& parts,
             const stock1d_array& stock, int32_t saw_width, int32_t effort_level,
             int32_t forbidden_leftover_min, int32_t forbidden_leftover_max);

  // The bookkeeping of one pass of RunLP.
  struct TPassState {
    int32_t bars_made = 0;             // bars cut so far: the number of the next bar
    bool piece_group_emptied = false;  // a piece group ran out in this pass
    bool stock_group_emptied = false;  // a stock group ran out in this pass
  };

  // Cuts every pattern of the list, in list order, trunc(quantity) times, but
  // no more often than its stock group has bars and its piece groups have
  // pieces. Bars take the next records of their groups, pieces stand in
  // piece-group order; quantities, group counts and firsts go down
  // accordingly, and the bars are appended to `plan` with its maps and totals.
  void CutPatterns(SolutionSegra& plan, const part1d_array& parts, const stock1d_array& stock,
                   part1d_array_merged& M, stock1d_array_merged& K, TActivityList& activities,
                   int32_t saw_width, TPassState& state);
  // Places the pieces the groups still hold on the bars they still hold with
  // FirstFit (cheapest stock per unit of length first) or, with a window,
  // FillBestLength, and appends the bars to `plan`.
  void PlaceResidual(Engine& engine, SolutionSegra& plan, const part1d_array& parts,
                     const stock1d_array& stock, const part1d_array_merged& M,
                     const stock1d_array_merged& K, int32_t saw_width,
                     int32_t forbidden_leftover_min, int32_t forbidden_leftover_max);

  // --- Exhaustive search on small problems.

  // Appends every pattern of every stock group to the empty list: each
  // combination of counts (up to the demand) of the groups before the last,
  // the last group taking as many as still fit. Stops once the list holds
  // more than 1000 patterns. last_use[k] becomes the list size at the time
  // group k last received a non-zero count.
  void EnumeratePatterns(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                         TActivityList& activities, std::vector<int32_t>& last_use);
  // Cheapest whole-number cover of the whole demand by the enumerated
  // patterns (excess allowed, stock availability ignored). False, with the
  // list left in place, when the enumeration passed 1000 patterns or the
  // search space exceeds effort_level x 100000.
  bool SolveByCover(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                    TActivityList& activities, int32_t effort_level);
  // Whole-number quantities of the listed patterns that place the most length
  // without exceeding any demand or stock count, the cheapest among equal
  // lengths. True when the search finished within effort_level x 100000
  // leaves.
  bool SolveByPacking(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                      TActivityList& activities, int32_t effort_level);

  // --- Column generation.

  // Gives quantities (possibly fractional) to the patterns of one pass: the
  // packing search on a complete enumeration, otherwise the master LP with
  // patterns priced in until none improves, 300 have been added or the LP
  // cannot be solved.
  void GenerateColumns(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                       TActivityList& activities, int32_t effort_level,
                       int32_t forbidden_leftover_min, int32_t forbidden_leftover_max);
  // Appends at most one starting pattern per piece group, on the first stock
  // group that holds it (and whose leftover the window allows).
  void InitialPatterns(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                       TActivityList& activities, int32_t forbidden_leftover_min,
                       int32_t forbidden_leftover_max);
  // Builds into `activity` a pattern whose dual value exceeds its bar's cost,
  // trying the longest stock group first; returns its stock group or -1.
  int32_t Price(const std::vector<double>& duals, const part1d_array_merged& parts,
                const stock1d_array_merged& stock, TActivity& activity,
                int32_t forbidden_leftover_min, int32_t forbidden_leftover_max);
  // Greedy pattern for stock group `group` by dual value per unit of length;
  // ignores the demand. True when its dual value exceeds the cost by 1e-6.
  bool PriceGreedy(const std::vector<double>& duals, const part1d_array_merged& parts,
                   const stock1d_array_merged& stock, int32_t group, TActivity& activity);
  // Best pattern for stock group `group` by an unbounded knapsack over the
  // filled length; with a window only fills whose leftover the window allows
  // (like the starting patterns; the forbidden window is about leftovers). True when
  // its dual value exceeds the cost by more than 1e-5; otherwise the activity
  // is left as it was.
  bool PriceExact(const std::vector<double>& duals, const part1d_array_merged& parts,
                  const stock1d_array_merged& stock, int32_t group, TActivity& activity,
                  int32_t forbidden_leftover_min, int32_t forbidden_leftover_max);

  // (ratio, piece group) pairs, highest ratio first; ratios within 1e-10
  // count as equal and then the lower group comes first.
  struct RatioPair {
    double ratio;
    int32_t group;
  };
  static void SortByRatio(std::vector<RatioPair>& pairs);

  static void ClearActivities(TActivityList& activities) { segra::ClearActivities(activities); }

  // Table cells (positive-dual piece groups x bar length) the exact pricing
  // may still fill; negative means no limit. Bars of a million units and
  // more make each pricing cost some 1e8 cells, so a run whose improvement
  // search prices the job again sets a limit here; without one every pricing runs.
  double exact_pricing_cells_left = -1.0;
};


}  // namespace segra
