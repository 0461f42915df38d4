// Exhaustive pattern enumeration and the two whole-number searches over it.

#include <cmath>
#include <memory>

#include "lp/applegate.h"

namespace segra {

namespace {

// Enter refuses only when the count is above this, so the list can reach 1001 patterns;
// SolveByCover gives up on a count past the limit.
constexpr int32_t kPatternLimit = 1000;

// Effort 3 gives 300000. SolveByCover holds it against a bound on the combinations before it
// searches, Pack against the leaves already reached.
double Budget(int32_t effort_level) { return static_cast<double>(effort_level) * 100000.0; }

// Lists the patterns of one stock group depth-first: at each piece group every
// count from 0 to what still fits (the last group only takes what fits). The
// walk keeps its own stack, as a problem may have thousands of piece groups.
struct Enumerator {
  const part1d_array_merged& parts;
  TActivityList& activities;
  std::vector<int32_t>& last_use;
  TActivity& work;
  int32_t n;
  std::vector<int32_t> count_at;  // the count being tried at each depth
  std::vector<int32_t> max_at;    // the largest count tried at each depth

  void Place(int32_t depth, int32_t c) {
    const int32_t length = parts[depth].length;
    work.counts[static_cast<size_t>(depth)] = c;
    work.filled += static_cast<double>(c) * length;
    work.remaining -= static_cast<double>(c) * length;
    if (c > 0) last_use[static_cast<size_t>(depth)] = activities.count();
  }

  void Remove(int32_t depth, int32_t c) {
    const int32_t length = parts[depth].length;
    work.counts[static_cast<size_t>(depth)] = 0;
    work.filled -= static_cast<double>(c) * length;
    work.remaining += static_cast<double>(c) * length;
  }

  // Visits depth `depth` afresh; false when there is nothing to try there.
  bool Enter(int32_t depth) {
    // Past the limit each further Enter fails, so Run no longer descends and works its way back
    // up.
    if (activities.count() > kPatternLimit) return false;
    if (depth == n) {
      activities.Append(std::make_unique<TActivity>(work));
      return false;
    }
    // With 2500 left and pieces of 800, the quotient 3.125 gives 3; if the group holds just 2
    // pieces, max becomes 2.
    int32_t max = static_cast<int32_t>(std::trunc(work.remaining / parts[depth].length));
    if (max > parts[depth].count) max = parts[depth].count;
    const int32_t first = depth < n - 1 ? 0 : max;
    if (first > max) return false;
    count_at[static_cast<size_t>(depth)] = first;
    max_at[static_cast<size_t>(depth)] = max;
    Place(depth, first);
    return true;
  }

  // `entered` tells that the count at `depth` was just placed and what lies below it is still to
  // be walked. With a bar of 10, lengths 4 and 3 and enough pieces, the order is (0,3), (1,2),
  // (2,0). With no piece groups Enter(0) appends one empty pattern and the walk ends at once.
  void Run() {
    count_at.assign(static_cast<size_t>(n), 0);
    max_at.assign(static_cast<size_t>(n), 0);
    int32_t depth = 0;
    bool entered = Enter(0);
    if (!entered) return;
    while (depth >= 0) {
      if (entered && Enter(depth + 1)) {
        ++depth;
        continue;
      }
      // Back at `depth`: undo its count and try the next one, or go up.
      int32_t& c = count_at[static_cast<size_t>(depth)];
      Remove(depth, c);
      if (depth < n - 1 && c < max_at[static_cast<size_t>(depth)]) {
        ++c;
        Place(depth, c);
        entered = true;
      } else {
        --depth;
        entered = false;
      }
    }
  }
};

// Tries whole numbers of bars pattern by pattern and keeps the cheapest cover it meets. A cover
// makes at least the wanted pieces of each group: surplus is allowed, and the number of bars in
// stock is not looked at.
struct CoverSearch {
  const part1d_array_merged& parts;
  const stock1d_array_merged& stock;
  TActivityList& activities;
  const std::vector<int32_t>& last_use;
  std::vector<int32_t> mult;
  std::vector<int32_t> cover;
  double best = 1.7e308;
  int32_t n;

  void Cover(int32_t depth, double cost) {
    bool covered = true;
    for (int32_t k = 0; k < n; ++k)
      if (cover[static_cast<size_t>(k)] < parts[k].count) covered = false;
    if (covered) {
      // The margin keeps the earlier of two covers whose costs are equal or nearly so.
      if (cost <= best - 1e-6) {
        best = cost;
        for (int32_t j = 0; j < activities.count(); ++j)
          activities.ItemAt(j)->quantity = mult[static_cast<size_t>(j)];
      }
      return;
    }
    if (depth >= activities.count()) return;
    const TActivity& a = *activities.ItemAt(depth);
    int32_t lo = 0;
    int32_t hi = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t per = a.counts[static_cast<size_t>(k)];
      if (per <= 0) continue;
      // Earlier patterns may have made too many, so this can be negative. Then need is zero or
      // below and raises neither bound: -3 left at 2 per bar gives -1, and the remainder test does
      // not round it up.
      const int32_t left = parts[k].count - cover[static_cast<size_t>(k)];
      int32_t need = left / per;
      if (left % per > 0) ++need;
      // Bars beyond hi would add nothing still wanted. For 7 left at 3 per bar, need is 2, rounded
      // up to 3.
      if (need > hi) hi = need;
      // A group marked with this depth has to be finished here, which lifts the first multiple
      // tried from 0 to its need.
      if (last_use[static_cast<size_t>(k)] == depth && need > lo) lo = need;
    }
    const double bar_cost = stock[a.stock].cost;
    for (int32_t m = lo; m <= hi; ++m) {
      mult[static_cast<size_t>(depth)] = m;
      for (int32_t k = 0; k < n; ++k)
        cover[static_cast<size_t>(k)] += m * a.counts[static_cast<size_t>(k)];
      Cover(depth + 1, cost + m * bar_cost);
      for (int32_t k = 0; k < n; ++k)
        cover[static_cast<size_t>(k)] -= m * a.counts[static_cast<size_t>(k)];
      mult[static_cast<size_t>(depth)] = 0;
    }
  }
};

// One pattern as the packing walk reads it: only the piece groups it cuts,
// and its length summed in group order (the order the walk always summed it).
struct PackedPattern {
  int32_t stock = 0;
  int32_t first_use = 0;  // index into PackSearch::uses
  int32_t use_count = 0;
  double length = 0.0;
};

struct PieceUse {
  int32_t group = 0;
  int32_t per = 0;
};

// Walks the patterns in list order, staying within the pieces wanted and the bars in stock, so
// pieces may stay uncut. The plan with the most packed length wins, and cost decides near ties.
// Prepare must run once before Pack: a second run would append to `uses` and add to the lengths
// again.
struct PackSearch {
  const part1d_array_merged& parts;
  const stock1d_array_merged& stock;
  TActivityList& activities;
  std::vector<int32_t> mult;
  std::vector<int32_t> cover;
  std::vector<int32_t> bars_used;
  std::vector<PackedPattern> patterns;
  std::vector<PieceUse> uses;
  // Starting both at 0 means that the empty plan is no improvement; if nothing can be cut, the
  // quantities stay as they came.
  double best_cost = 0.0;
  double best_length = 0.0;
  int64_t leaves = 0;
  double budget;
  int32_t n;

  void Prepare() {
    patterns.resize(static_cast<size_t>(activities.count()));
    for (int32_t j = 0; j < activities.count(); ++j) {
      const TActivity& a = *activities.ItemAt(j);
      PackedPattern& p = patterns[static_cast<size_t>(j)];
      p.stock = a.stock;
      p.first_use = static_cast<int32_t>(uses.size());
      for (int32_t k = 0; k < n; ++k) {
        const int32_t per = a.counts[static_cast<size_t>(k)];
        if (per <= 0) continue;
        uses.push_back({k, per});
        p.length += static_cast<double>(parts[k].length) * per;
      }
      p.use_count = static_cast<int32_t>(uses.size()) - p.first_use;
    }
  }

  // How many more bars of pattern `depth` the pieces and bars left allow;
  // a pattern that cuts nothing is limited by its bars alone.
  int32_t MostBars(int32_t depth) const {
    const PackedPattern& p = patterns[static_cast<size_t>(depth)];
    // Most patterns met deep in the walk cannot be cut even once: say so
    // before dividing.
    for (int32_t u = p.first_use; u < p.first_use + p.use_count; ++u) {
      const PieceUse& use = uses[static_cast<size_t>(u)];
      if (parts[use.group].count - cover[static_cast<size_t>(use.group)] < use.per) return 0;
    }
    // Stands for no piece limit; a pattern without uses keeps it and falls through to the bar
    // count.
    int32_t max = 2000000000;
    for (int32_t u = p.first_use; u < p.first_use + p.use_count; ++u) {
      const PieceUse& use = uses[static_cast<size_t>(u)];
      const int32_t fit = (parts[use.group].count - cover[static_cast<size_t>(use.group)]) / use.per;
      if (fit < max) max = fit;
    }
    const int32_t free_bars = stock[p.stock].count - bars_used[static_cast<size_t>(p.stock)];
    return free_bars < max ? free_bars : max;
  }

  void Pack(int32_t depth, double cost, double length) {
    // Once the budget is reached, pending calls return here while the loops above undo their bars;
    // the best plan so far is already in the quantities.
    if (static_cast<double>(leaves) >= budget) return;
    // Patterns that cannot be cut once more take no bars and change nothing:
    // the walk passes over them to the next one it can use.
    int32_t max = 0;
    while (depth < activities.count() && (max = MostBars(depth)) <= 0) mult[static_cast<size_t>(depth++)] = 0;
    if (depth >= activities.count()) {
      if (length > best_length || (std::fabs(length - best_length) <= 1e-6 && cost < best_cost)) {
        for (int32_t j = 0; j < activities.count(); ++j)
          activities.ItemAt(j)->quantity = mult[static_cast<size_t>(j)];
        best_cost = cost;
        best_length = length;
      }
      ++leaves;
      return;
    }
    const PackedPattern& p = patterns[static_cast<size_t>(depth)];
    const double bar_cost = stock[p.stock].cost;
    for (int32_t j = 0; j <= max; ++j) {
      Add(p, j);
      bars_used[static_cast<size_t>(p.stock)] += j;
      mult[static_cast<size_t>(depth)] = j;
      Pack(depth + 1, cost + j * bar_cost, length + j * p.length);
      // All levels of the recursion share cover, bars_used and mult, so they must be back to their
      // state on entry before the next multiple is tried.
      Add(p, -j);
      bars_used[static_cast<size_t>(p.stock)] -= j;
      mult[static_cast<size_t>(depth)] = 0;
    }
  }

  void Add(const PackedPattern& p, int32_t times) {
    for (int32_t u = p.first_use; u < p.first_use + p.use_count; ++u) {
      const PieceUse& use = uses[static_cast<size_t>(u)];
      cover[static_cast<size_t>(use.group)] += times * use.per;
    }
  }
};

}  // namespace

void TApplegate::EnumeratePatterns(const part1d_array_merged& parts,
                                   const stock1d_array_merged& stock, TActivityList& activities,
                                   std::vector<int32_t>& last_use) {
  const int32_t n = parts.count;
  // -1 matches no pattern index, so an unmarked group forces nothing in Cover. Entries already
  // present are kept.
  if (static_cast<int32_t>(last_use.size()) < n) last_use.resize(static_cast<size_t>(n), -1);
  TActivity work(n);
  Enumerator e{parts, activities, last_use, work, n, {}, {}};
  for (int32_t s = 0; s < stock.count && activities.count() < kPatternLimit; ++s) {
    work.Reset();
    work.stock = s;
    work.filled = 0.0;
    work.remaining = stock[s].length;
    e.Run();
  }
}

// Lists the patterns itself, unlike SolveByPacking, and bounds the search beforehand, since Cover
// has no budget test of its own. On false the patterns stay in `activities` but no quantities were
// searched; true says that the search ran to its end, not that a cover was found.
bool TApplegate::SolveByCover(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                              TActivityList& activities, int32_t effort_level) {
  const int32_t n = parts.count;
  std::vector<int32_t> last_use(static_cast<size_t>(n), -1);
  EnumeratePatterns(parts, stock, activities, last_use);
  if (activities.count() > kPatternLimit) return false;
  const double budget = Budget(effort_level);
  double size = 1.0;
  for (const auto& a : activities) {
    int32_t hi = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t per = a->counts[static_cast<size_t>(k)];
      if (per <= 0) continue;
      const int32_t need = (parts[k].count + per - 1) / per;
      if (need > hi) hi = need;
    }
    // A pattern takes at most hi + 1 values, zero included, so the product bounds the
    // combinations. At effort 1, five patterns needing 9 bars each give 100000, just within the
    // budget, and a sixth goes past it.
    size *= hi + 1;
    if (size > budget) return false;
  }
  CoverSearch search{parts,
                     stock,
                     activities,
                     last_use,
                     std::vector<int32_t>(static_cast<size_t>(activities.count()), 0),
                     std::vector<int32_t>(static_cast<size_t>(n), 0),
                     1.7e308,
                     n};
  search.Cover(0, 0.0);
  return true;
}

// Works on the patterns already in `activities`. False means that the leaf budget was reached; the
// quantities then still hold the best plan met so far, if one improved on the empty plan.
bool TApplegate::SolveByPacking(const part1d_array_merged& parts, const stock1d_array_merged& stock,
                                TActivityList& activities, int32_t effort_level) {
  const int32_t n = parts.count;
  PackSearch search{parts,
                    stock,
                    activities,
                    std::vector<int32_t>(static_cast<size_t>(activities.count()), 0),
                    std::vector<int32_t>(static_cast<size_t>(n), 0),
                    std::vector<int32_t>(static_cast<size_t>(stock.count), 0),
                    {},
                    {},
                    0.0,
                    0.0,
                    0,
                    Budget(effort_level),
                    n};
  search.Prepare();
  search.Pack(0, 0.0, 0.0);
  return static_cast<double>(search.leaves) < search.budget;
}

}  // namespace segra
