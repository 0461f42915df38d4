#pragma once
// The pricing problem of the improvement search: the most valuable filling of
// one bar,  max sum(values[i] * a[i])  s.t.  sum(sizes[i] * a[i]) <= capacity,
// 0 <= a[i] <= limits[i] whole, under the bar's rules: at most `max_count`
// pieces, a leftover (capacity - filled size) outside the forbidden window,
// and none of the patterns a caller has excluded.
//
// Every method is exact unless its result says otherwise (`exact` false);
// `upper_bound` is always a proven bound on the best allowed filling, so a
// dual bound built on it holds.

#include <cstdint>
#include <vector>

#include "bounds/knapsack.h"

namespace segra {

struct PatternRules {
  int64_t max_count = 0;   // pieces per bar, 0 = no limit
  int64_t window_min = 0;  // a leftover strictly between the two is refused;
  int64_t window_max = 0;  // both 0 = no window
  bool HasWindow() const { return window_min != 0 || window_max != 0; }
  bool Any() const { return max_count > 0 || HasWindow(); }
  bool AllowsLeftover(int64_t leftover) const {
    return !HasWindow() || leftover <= window_min || leftover >= window_max;
  }
};

// Keeps its working memory between calls; not thread-safe.
class PatternKnapsack {
 public:
  // One result per capacity. Without rules: with one long capacity and a
  // floor, a short branch and bound first, whose filling is taken when it
  // beats the floor clearly (not exact then: the bound is the relaxation's);
  // then the fillings DP below while it costs less than the bound module's
  // table, else that table where it is small, else branch and bound. With rules:
  // a table over (pieces, filled size) where it is small, else branch and
  // bound. Items with a value <= 0 are never chosen.
  // `floor`, with one capacity: a value some allowed filling is known to
  // reach (0: none); the fillings DP drops what cannot beat it.
  void SolveAll(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                const std::vector<double>& values, const std::vector<int64_t>& capacities,
                const PatternRules& rules, std::vector<KnapsackResult>& out, double floor = 0.0);
  // One capacity, never choosing a filling listed in `excluded` (counts by
  // item): branch and bound.
  void SolveExcluding(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                      const std::vector<double>& values, int64_t capacity, const PatternRules& rules,
                      const std::vector<std::vector<int64_t>>& excluded, KnapsackResult& out);
  // After SolveAll: for capacity j, some further good fillings (counts by
  // item, falling value) where the method found them at no extra cost;
  // often empty.
  const std::vector<std::vector<int64_t>>& Alternatives(size_t j) const { return alternatives_[j]; }
  // Most cells a table may have before the next method takes over (tests
  // lower it to reach the other methods on small cases).
  void SetTableLimit(double cells) { table_cells_ = cells; }
  // Whether SolveAll may take the short search's filling (the default): off,
  // every answer is exact.
  void SetQuickSearch(bool on) { quick_ = on; }
  // Deterministic work of the last call: table cells, fillings touched, ten
  // per search node.
  double work() const { return work_; }

 private:
  using Item = KnapsackItem;
  // Parts of 1, 2, 4, ... copies of an item: a 0/1 problem over them.
  struct Part {
    int32_t item;  // in items_
    int64_t copies;
  };

  void Collect(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
               const std::vector<double>& values, int64_t largest);
  void SplitParts();
  bool SolveByFillings(const std::vector<int64_t>& capacities, double work_limit, double floor,
                       std::vector<KnapsackResult>& out);
  void SolveByRuleTable(const std::vector<int64_t>& capacities, const PatternRules& rules,
                        std::vector<KnapsackResult>& out);
  bool SolveQuickly(int64_t capacity, const PatternRules& rules, double floor, KnapsackResult& out);
  void SolveBySearch(int64_t capacity, const PatternRules& rules,
                     const std::vector<std::vector<int64_t>>& excluded, KnapsackResult& out);
  double Relaxation(size_t from, int64_t room) const;
  void Search(size_t from, int64_t room, int64_t count, double value);
  bool Excluded() const;

  BoundedKnapsack plain_;
  double table_cells_ = 32e6;
  bool quick_ = true;
  std::vector<Item> items_;
  std::vector<Part> parts_;
  double work_ = 0.0;
  // Fillings DP: the fillings not beaten by a smaller one, by rising size;
  // each names the node that reached it (its part and the filling before).
  struct Filling {
    int64_t size;
    double value;
    int32_t node;
  };
  struct Node {
    int32_t part;
    int32_t parent;
  };
  std::vector<Filling> fillings_, merged_;
  std::vector<std::vector<std::vector<int64_t>>> alternatives_;
  std::vector<Node> nodes_;
  // Rule table: best_[(k * width) + c] is the best value of exactly c filled
  // with exactly k pieces (k only with a piece limit); taken_ per part.
  std::vector<double> best_;
  std::vector<uint64_t> taken_;
  // Search.
  const PatternRules* rules_ = nullptr;
  std::vector<std::vector<int64_t>> excluded_;  // by search position
  std::vector<int64_t> current_, best_counts_;
  double best_value_ = 0.0;
  int64_t node_count_ = 0;
  int64_t search_nodes_ = 2000000;  // of the current search
  bool aborted_ = false;
};

}  // namespace segra
