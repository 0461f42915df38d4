#include "permutation_search.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "run_state.h"
#include "engine.h"

namespace segra {

namespace {

// One search. Both enumerations keep their own stacks (a cursor per depth), so
// thousands of stock records or pieces cannot exhaust the call stack; the order
// in which they visit orders and subsets is that of the plain depth-first
// recursion, lowest position first.
struct PermutationState {
  Engine& engine;
  SolutionSegra& plan;
  const part1d_array& P;
  const stock1d_array& K;
  int32_t limit;

  // Stock orders.
  std::vector<int32_t> order;       // order[d]: position in K of the record cut d-th
  std::vector<int32_t> stock_used;  // by position in K
  std::vector<int32_t> order_next;  // by depth: next position in K to try

  // One leaf.
  SolutionSegra candidate;
  std::vector<int32_t> piece_used;   // by position in P
  std::vector<int32_t> chosen;       // by depth: position in P of the chosen piece
  std::vector<int32_t> recorded;     // positions in P of the subset on the bar
  std::vector<int32_t> subset_next;  // by depth: next position in P to try
  std::vector<int64_t> consumed;     // by depth: length consumed before the piece
  std::vector<double> placed_value;  // by depth: value placed before the piece

  PermutationState(Engine& e, SolutionSegra& s, const part1d_array& p, const stock1d_array& k)
      : engine(e), plan(s), P(p), K(k), limit(e.effort_level * 1000) {
    const size_t nk = static_cast<size_t>(std::max(K.count, 0));
    const size_t np = static_cast<size_t>(std::max(P.count, 0));
    order.assign(nk, 0);
    stock_used.assign(nk, 0);
    order_next.assign(nk + 1, 0);
    candidate.SetCounts(K.count, P.count, plan.stock_count, plan.part_count);
    piece_used.assign(np, 0);
    chosen.assign(np + 1, -1);
    recorded.reserve(np);
    subset_next.assign(np + 1, 0);
    consumed.assign(np + 1, 0);
    placed_value.assign(np + 1, 0.0);
  }

  bool BudgetLeft() const { return engine.State().search_nodes < limit; }

  // The subset chosen[0 .. depth - 1] is on hand, having consumed b of a.
  void Record(BarUtilization& bar, const stock1d& k, int32_t depth, int64_t a, int64_t b,
              double c) {
    const int32_t w = engine.saw_width;
    bar.count = depth;
    bar.waste = static_cast<double>(a - b);
    bar.value = c;
    bar.placements.resize(static_cast<size_t>(depth));
    recorded.assign(chosen.begin(), chosen.begin() + depth);
    int64_t length = 0;
    for (int32_t d = 0; d < depth; ++d) {
      const part1d& piece = P[chosen[static_cast<size_t>(d)]];
      bar.placements[static_cast<size_t>(d)] = PartPlacement{0, 0, 0, piece.index};
      length += piece.length;
    }
    bar.parts_length = length;
    // The last piece was followed by a saw cut unless it used up the bar (b = a)
    // with less than a saw width to spare; then the cut is the room it left.
    bar.end_cut = b >= a ? static_cast<double>(a - length - static_cast<int64_t>(depth - 1) * w)
                         : static_cast<double>(w);
    bar.cost = k.cost;
    bar.gross_remainder = static_cast<double>(bar.stock_length - bar.parts_length);
  }

  // The most valuable subset of the free pieces, in P's order, that fits on a
  // bar cut from k: the first subset found is recorded, a later one replaces it
  // only with a strictly larger value.
  void BestSubset(BarUtilization& bar, const stock1d& k) {
    const int64_t a = k.length;
    const int64_t w = engine.saw_width;
    const int32_t max_parts = engine.max_parts_per_bar;
    int32_t depth = 0;
    consumed[0] = 0;
    placed_value[0] = 0.0;
    subset_next[0] = 0;
    bool entering = true;
    while (depth >= 0) {
      const size_t d = static_cast<size_t>(depth);
      if (entering) {
        entering = false;
        if (depth > 0) {
          if (bar.count == 0 || bar.value < placed_value[d])
            Record(bar, k, depth, a, consumed[d], placed_value[d]);
          engine.State().search_nodes += 1;
        }
        const bool stop = !BudgetLeft() || (max_parts != 0 && depth >= max_parts) ||
                          consumed[d] >= a;
        if (stop) {
          depth = Pop(depth);
          continue;
        }
        subset_next[d] = depth == 0 ? 0 : chosen[d - 1] + 1;
      }
      int32_t i = subset_next[d];
      int64_t next_b = 0;
      for (; i < P.count && BudgetLeft(); ++i) {
        if (piece_used[static_cast<size_t>(i)] != 0) continue;
        const int64_t l = P[i].length;
        if (l < 1) continue;  // never cut
        if (consumed[d] + l + w <= a) {
          next_b = consumed[d] + l + w;
          break;
        }
        if (consumed[d] + l <= a) {
          next_b = a;  // fits only without a saw cut after it: nothing can follow
          break;
        }
      }
      if (i >= P.count || !BudgetLeft()) {
        depth = Pop(depth);
        continue;
      }
      subset_next[d] = i + 1;
      chosen[d] = i;
      piece_used[static_cast<size_t>(i)] = 1;
      consumed[d + 1] = next_b;
      placed_value[d + 1] = placed_value[d] + P[i].value;
      ++depth;
      entering = true;
    }
  }

  // Leaves depth and frees the piece that led to it.
  int32_t Pop(int32_t depth) {
    if (depth > 0) piece_used[static_cast<size_t>(chosen[static_cast<size_t>(depth - 1)])] = 0;
    return depth - 1;
  }

  // Cuts the bars in the order of `order`, each with its best subset, and keeps
  // the plan if it beats the best so far.
  void EvaluateOrder() {
    candidate.Reset();
    std::fill(piece_used.begin(), piece_used.end(), 0);
    int32_t placed = 0;
    for (int32_t d = 0; d < K.count; ++d) {
      const stock1d& k = K[order[static_cast<size_t>(d)]];
      auto bar = std::make_unique<BarUtilization>();
      bar->stock_index = k.index;
      bar->stock_length = k.length;
      BestSubset(*bar, k);
      if (bar->count > 0) {
        for (int32_t pos : recorded) piece_used[static_cast<size_t>(pos)] = 1;
        placed += bar->count;
        candidate.AddBar(std::move(bar));
      }
      if (placed == P.count || !BudgetLeft()) break;
    }
    candidate.used_length = 0;
    for (const auto& bar : candidate.bars) candidate.used_length += bar->stock_length;
    if (BudgetLeft() && IsBetterThan(candidate, plan, engine.objective, engine.tolerance))
      plan.CopyFrom(candidate);
  }

  // Every order of K's records in which records of equal length keep their
  // relative order: among equal neighbours only the first free one may come
  // next, so each sequence of lengths is tried once.
  void PermuteStock() {
    const int32_t n = K.count;
    int32_t depth = 0;
    order_next[0] = 0;
    while (depth >= 0) {
      const size_t d = static_cast<size_t>(depth);
      if (depth == n) {
        if (BudgetLeft()) EvaluateOrder();
        depth = PopStock(depth);
        continue;
      }
      int32_t i = order_next[d];
      if (BudgetLeft()) {
        for (; i < n; ++i) {
          const size_t u = static_cast<size_t>(i);
          if (stock_used[u] == 0 &&
              (i == 0 || K[i].length != K[i - 1].length || stock_used[u - 1] == 1))
            break;
        }
      } else {
        i = n;
      }
      if (i >= n) {
        depth = PopStock(depth);
        continue;
      }
      order_next[d] = i + 1;
      order[d] = i;
      stock_used[static_cast<size_t>(i)] = 1;
      ++depth;
      order_next[static_cast<size_t>(depth)] = 0;
    }
  }

  int32_t PopStock(int32_t depth) {
    if (depth > 0) stock_used[static_cast<size_t>(order[static_cast<size_t>(depth - 1)])] = 0;
    return depth - 1;
  }
};

}  // namespace

void PermutationSearch(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                       const stock1d_array& K) {
  engine.State().search_nodes = 0;
  PermutationState state(engine, plan, P, K);
  state.PermuteStock();
  plan.total_gross_remainder = static_cast<double>(plan.used_length - plan.placed_length);
}

}  // namespace segra
