// Column generation on the master LP, and the pattern pricing it uses.

#include <cmath>
#include <memory>
#include <new>

#include "compare.h"
#include "lp/applegate.h"
#include "lp/int_solver.h"

namespace segra {

namespace {

// A longer incoming list is thrown away and replaced by the starting patterns, which pricing then
// extends.
constexpr int32_t kPatternLimit = 1000;
// Tested after the increment, so as many as 301 priced patterns can join the list before the loop
// stops.
constexpr int32_t kGeneratedLimit = 300;

// Room strictly between the two limits is refused and the limits themselves pass: with 100 and
// 300, a room of 100 or 300 is accepted and 200 is not. A window_min of 0 accepts every room.
bool WindowAllows(double room, int32_t window_min, int32_t window_max) {
  return room >= window_max || window_min == 0 || room <= window_min;
}

}  // namespace

// Leaves the patterns in activities with their LP quantities, which may be fractional. When a
// solve fails, all quantities are still 0, so the caller cuts no bar and passes the remaining
// pieces to the heuristic.
void TApplegate::GenerateColumns(const part1d_array_merged& parts,
                                 const stock1d_array_merged& stock, TActivityList& activities,
                                 int32_t effort_level, int32_t forbidden_leftover_min,
                                 int32_t forbidden_leftover_max) {
  const int32_t n = parts.count;
  // One starting pattern per piece group already needs n x n counts; an LP
  // too large to solve leaves no patterns (the residual step places all).
  if (!TSimplex::Fits(n, n)) {
    ClearActivities(activities);
    return;
  }
  std::vector<double> duals(static_cast<size_t>(n), 0.0);
  bool complete = true;
  if (activities.count() > kPatternLimit || forbidden_leftover_min != 0 ||
      forbidden_leftover_max != 0) {
    ClearActivities(activities);
    InitialPatterns(parts, stock, activities, forbidden_leftover_min, forbidden_leftover_max);
    complete = false;
  } else if (SolveByPacking(parts, stock, activities, effort_level)) {
    return;
  }
  // Otherwise the list holds every pattern: one LP solve settles it.
  if (activities.empty()) return;

  TIntSolver solver;
  int32_t generated = 0;
  std::vector<double> demand(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) demand[static_cast<size_t>(i)] = parts[i].count;
  std::vector<double> costs;
  for (const auto& a : activities) a->quantity = 0.0;
  for (;;) {
    costs.clear();
    // Rebuilt each round because the list has grown by one pattern and costs must match it column
    // for column.
    for (const auto& a : activities) costs.push_back(stock[a->stock].cost);
    double objective_value = 0.0;
    // With a budget of one LP solve the root values are taken even when fractional, and duals
    // returns the prices that Price works from.
    const bool ok = solver.Solve(activities, n, costs, demand, 1, objective_value, duals);
    if (!ok || complete) break;
    auto candidate = std::make_unique<TActivity>(n);
    const int32_t s =
        Price(duals, parts, stock, *candidate, forbidden_leftover_min, forbidden_leftover_max);
    if (s == -1) break;
    // Pricing resets the candidate, which clears its stock group, so the group can only be set
    // afterwards.
    candidate->stock = s;
    activities.Append(std::move(candidate));
    // The last pattern added beyond the limit stays unsolved at quantity 0.
    if (++generated > kGeneratedLimit) break;
    // Done only when another solve follows. The break above skips it, so the quantities of the
    // last solve survive.
    for (const auto& a : activities) a->quantity = 0.0;
  }
}

// Gives each piece group a pattern on the first stock group that can take one piece of it. A piece
// group that no stock group accepts gets no pattern of its own.
void TApplegate::InitialPatterns(const part1d_array_merged& parts,
                                 const stock1d_array_merged& stock, TActivityList& activities,
                                 int32_t forbidden_leftover_min, int32_t forbidden_leftover_max) {
  const int32_t n = parts.count;
  const bool window = forbidden_leftover_min != 0 || forbidden_leftover_max != 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t j = -1;
    for (int32_t s = 0; s < stock.count; ++s) {
      if (parts[i].length > stock[s].length) continue;
      const int32_t rem = stock[s].length - parts[i].length;
      if (WindowAllows(rem, forbidden_leftover_min, forbidden_leftover_max)) {
        j = s;
        break;
      }
    }
    if (j < 0) continue;
    auto a = std::make_unique<TActivity>(n);
    a->stock = j;
    a->filled = 0.0;
    a->remaining = stock[j].length;
    if (!window) {
      int32_t k = i;
      // Fills the bar greedily from group i onwards, wrapping past the last group. For a bar of
      // 100 and groups of 40 (2 pieces) and 15 (5 pieces), starting at the first gives 2 and 1
      // with 5 left; starting at the second gives 5 and 0 with 25 left.
      do {
        int32_t copies = static_cast<int32_t>(std::trunc(a->remaining / parts[k].length));
        if (copies > parts[k].count) copies = parts[k].count;
        a->counts[static_cast<size_t>(k)] = copies;
        a->filled += static_cast<double>(copies) * parts[k].length;
        a->remaining -= static_cast<double>(copies) * parts[k].length;
        k = k + 1 == n ? 0 : k + 1;
      } while (k != i);
    } else {
      // Only the leftover after a single piece was checked against the window, so adding more
      // pieces could move it into the forbidden range.
      a->counts[static_cast<size_t>(i)] = 1;
      a->filled = parts[i].length;
    }
    a->remaining = stock[j].length - a->filled;
    activities.Append(std::move(a));
  }
}

// Returns the first stock group, searching from the last, whose pattern is worth more than the bar
// costs, or -1 when none is found. The cheap greedy pass covers all groups before any exact table
// is built. It is skipped under a window because it does not check the leftover.
int32_t TApplegate::Price(const std::vector<double>& duals, const part1d_array_merged& parts,
                          const stock1d_array_merged& stock, TActivity& activity,
                          int32_t forbidden_leftover_min, int32_t forbidden_leftover_max) {
  if (forbidden_leftover_min == 0 && forbidden_leftover_max == 0) {
    for (int32_t s = stock.count - 1; s >= 0; --s)
      if (PriceGreedy(duals, parts, stock, s, activity)) return s;
  }
  for (int32_t s = stock.count - 1; s >= 0; --s)
    if (PriceExact(duals, parts, stock, s, activity, forbidden_leftover_min,
                   forbidden_leftover_max))
      return s;
  return -1;
}

void TApplegate::SortByRatio(std::vector<RatioPair>& pairs) {
  // Insertion sort: the lists are short, and the order of ties is fixed by
  // the group index rather than by the algorithm.
  auto before = [](const RatioPair& a, const RatioPair& b) {
    if (std::fabs(a.ratio - b.ratio) > 1e-10) return a.ratio > b.ratio;
    return a.group < b.group;
  };
  for (size_t i = 1; i < pairs.size(); ++i) {
    const RatioPair item = pairs[i];
    size_t j = i;
    while (j > 0 && before(item, pairs[j - 1])) {
      pairs[j] = pairs[j - 1];
      --j;
    }
    pairs[j] = item;
  }
}

// Takes pieces in falling order of dual worth per unit of length, as many of each as still fit.
// Demand counts are not consulted here; the master LP limits how often the pattern is used.
bool TApplegate::PriceGreedy(const std::vector<double>& duals, const part1d_array_merged& parts,
                             const stock1d_array_merged& stock, int32_t group,
                             TActivity& activity) {
  const int32_t n = parts.count;
  const double length = stock[group].length;
  const double cost = stock[group].cost;
  std::vector<RatioPair> pairs(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    pairs[static_cast<size_t>(i)] = RatioPair{duals[static_cast<size_t>(i)] / parts[i].length, i};
  activity.Reset();
  if (n > 1) SortByRatio(pairs);
  activity.filled = 0.0;
  activity.dual_value = 0.0;
  for (const RatioPair& pair : pairs) {
    if (!(length > activity.filled)) break;
    const int32_t i = pair.group;
    const double dual = duals[static_cast<size_t>(i)];
    if (length >= activity.filled + parts[i].length && CompareValue(dual, 0.0, 1e-6) > 0) {
      const int32_t copies =
          static_cast<int32_t>(std::trunc((length - activity.filled) / parts[i].length));
      activity.counts[static_cast<size_t>(i)] = copies;
      activity.dual_value += copies * dual;
      activity.filled += static_cast<double>(copies) * parts[i].length;
    }
  }
  activity.remaining = length - activity.filled;
  // The pattern must beat the cost of its bar. With a bar of 100 at cost 1, a 40 worth 0.5 and a
  // 15 worth 0.15, two 40s and one 15 are worth 1.15, so it is accepted.
  return activity.dual_value > cost + 1e-6;
}

// Knapsack over exact fill lengths: best_value holds the worth recorded for a fill, and choice the
// group of the last piece added to reach it. The activity is left untouched unless a pattern is
// found.
bool TApplegate::PriceExact(const std::vector<double>& duals, const part1d_array_merged& parts,
                            const stock1d_array_merged& stock, int32_t group, TActivity& activity,
                            int32_t forbidden_leftover_min, int32_t forbidden_leftover_max) {
  const int32_t n = parts.count;
  const int32_t length = stock[group].length;
  const double cost = stock[group].cost;
  // The table holds 16 bytes per unit of bar length; past this cap (a few
  // hundred MiB) a bar is priced greedily only, rather than risk the memory.
  constexpr int32_t kExactPricingCap = 1 << 24;
  if (length < 0 || length > kExactPricingCap) return false;
  // A negative allowance means no limit. Otherwise each call pays up front for its priced groups
  // times table length: 3 groups on a bar of 999 cost 3000 cells.
  if (exact_pricing_cells_left >= 0.0) {
    int32_t priced = 0;
    for (int32_t i = 0; i < n; ++i) priced += duals[static_cast<size_t>(i)] > 1e-6 ? 1 : 0;
    const double cells = static_cast<double>(priced) * (static_cast<double>(length) + 1.0);
    if (cells > exact_pricing_cells_left) {
      exact_pricing_cells_left = 0.0;  // spent: later pricings stop at once, in a fixed order
      return false;
    }
    exact_pricing_cells_left -= cells;
  }
  std::vector<double> best_value;
  std::vector<int32_t> choice;
  std::vector<int32_t> reached;
  try {
    best_value.assign(static_cast<size_t>(length) + 1, -1.0);
    choice.assign(static_cast<size_t>(length) + 1, -1);
    // Each fill enters the list once at most, so this reservation keeps the later push_back calls
    // from allocating outside the try block.
    reached.reserve(static_cast<size_t>(length) + 1);
  } catch (const std::bad_alloc&) {
    // A bar too long for the table cannot be priced exactly.
    return false;
  }
  best_value[0] = 0.0;
  reached.push_back(0);
  double best = -1.0;
  int32_t best_fill = -1;
  for (int32_t i = 0; i < n; ++i) {
    const double dual = duals[static_cast<size_t>(i)];
    if (!(dual > 1e-6)) continue;
    const int32_t piece = parts[i].length;
    // The list grows while it is walked, so a fill just reached can take the same piece again;
    // that is how a group gets several copies. The index and the live size() are both needed.
    for (size_t k = 0; k < reached.size(); ++k) {
      const int32_t from = reached[k];
      if (piece > length - from) continue;
      const int32_t f = piece + from;
      // Recorded worths are sums of positive duals, so -1 can only mean a fill not yet reached.
      const bool unreached = SameValue(best_value[static_cast<size_t>(f)], -1.0, 1e-6);
      if (unreached) reached.push_back(f);
      if (unreached || CompareValue(best_value[static_cast<size_t>(from)] + dual,
                                    best_value[static_cast<size_t>(f)], 1e-6) > 0) {
        best_value[static_cast<size_t>(f)] = best_value[static_cast<size_t>(from)] + dual;
        choice[static_cast<size_t>(f)] = i;
        // The window only decides which fills may end a pattern. Refused fills stay in the table
        // because longer ones build on them.
        if (best_value[static_cast<size_t>(f)] > best &&
            WindowAllows(length - f, forbidden_leftover_min, forbidden_leftover_max)) {
          best = best_value[static_cast<size_t>(f)];
          best_fill = f;
        }
      }
    }
  }
  if (best_fill < 0 || CompareValue(best_value[static_cast<size_t>(best_fill)], cost, 1e-5) <= 0)
    return false;
  activity.Reset();
  activity.dual_value = best_value[static_cast<size_t>(best_fill)];
  activity.filled = 0.0;
  // Walks back from the chosen fill, one piece per step. In the example of the greedy pricing, 95
  // goes to 80, 40 and 0, giving counts of 2 and 1.
  for (int32_t d = best_fill; d > 0;) {
    const int32_t i = choice[static_cast<size_t>(d)];
    ++activity.counts[static_cast<size_t>(i)];
    activity.filled += parts[i].length;
    d -= parts[i].length;
  }
  activity.remaining = length - activity.filled;
  return true;
}

}  // namespace segra
