#pragma once
// The bounded integer knapsack that prices columns for the lower bound:
// maximise sum(values[i] * a[i]) subject to sum(sizes[i] * a[i]) <= capacity
// and 0 <= a[i] <= limits[i], a[i] integer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace segra {

struct KnapsackResult {
  double value = 0.0;           // value of `counts`
  double upper_bound = 0.0;     // proven: no choice is worth more
  std::vector<int64_t> counts;  // the best choice found, one count per item
  bool exact = true;            // value == upper_bound: the search finished
};

// One item type of a knapsack, as the solvers keep it: its place in the
// caller's lists, size, most copies and value of one copy.
struct KnapsackItem {
  int32_t index;
  int64_t size;
  int64_t limit;
  double value;
};

// Value of the linear relaxation of items[from..] in a room of `room`. The
// items must be in falling value per unit of size: then the greedy fill with
// a fraction of the first item that no longer fits is the relaxation's
// optimum, so no integer choice from these items is worth more.
double GreedyRelaxation(const std::vector<KnapsackItem>& items, std::size_t from, int64_t room);

// Writes a search's best choice (`best_counts`, one per item in `items`'
// order) into `out.counts` by the caller's item numbers and returns its value.
double StoreBestChoice(const std::vector<KnapsackItem>& items, const std::vector<int64_t>& best_counts,
                       KnapsackResult& out);

// Keeps its working memory between calls; not thread-safe.
class BoundedKnapsack {
 public:
  // Items with a value <= 0 or a size above the capacity are never chosen.
  // Sizes must be >= 1. Small capacities are solved by dynamic programming,
  // larger ones by depth-first branch and bound; when that search exceeds
  // `node_limit` nodes, the best choice so far is returned with the bound of
  // the linear relaxation as `upper_bound`.
  void Solve(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
             const std::vector<double>& values, int64_t capacity, KnapsackResult& out,
             int64_t node_limit = 2000000);
  // The same for several capacities at once (one result each); the table
  // method fills one table for the largest and reads every other off it.
  // Work of the last call: table cells, or ten per search node.
  double work() const { return work_; }

  void SolveAll(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                const std::vector<double>& values, const std::vector<int64_t>& capacities,
                std::vector<KnapsackResult>& out, int64_t node_limit = 2000000);

 private:
  using Item = KnapsackItem;

  void SolveByTable(const std::vector<int64_t>& capacities, std::vector<KnapsackResult>& out);
  void SolveBySearch(int64_t capacity, int64_t node_limit, KnapsackResult& out);
  double Relaxation(std::size_t from, int64_t room) const;
  void Search(std::size_t from, int64_t room, double value);

  std::vector<Item> items_;
  std::vector<int64_t> capacities_;
  std::vector<KnapsackResult> results_;
  // Table method: best[c] and, per split item, whether it was taken at c.
  std::vector<double> best_;
  std::vector<uint64_t> taken_;
  std::vector<int32_t> split_item_;
  std::vector<int64_t> split_count_;
  // Search method.
  std::vector<int64_t> current_;
  std::vector<int64_t> best_counts_;
  double best_value_ = 0.0;
  int64_t nodes_ = 0;
  int64_t node_limit_ = 0;
  bool aborted_ = false;
  double work_ = 0.0;
};

}  // namespace segra
