/*
 * Solves bounded knapsacks for one or more capacities, with a dynamic programming table while that
 * stays small and a depth-first search otherwise. Each call resets the results, gathers the items
 * that can add value into a shared list and picks the method by the table's cell count. The table
 * is filled once and read back per capacity, while the search runs anew for each capacity on a
 * list sorted by value per size. Both write counts by the caller's item numbers and leave skipped
 * items at the zeros set beforehand.
 */
#include "knapsack.h"

#include <algorithm>

namespace segra {

namespace {
// Above this many (capacity x split items) cells the table is too slow and the
// branch and bound search takes over.
constexpr int64_t kTableCells = 32000000;
}  // namespace

void BoundedKnapsack::Solve(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                            const std::vector<double>& values, int64_t capacity, KnapsackResult& out,
                            int64_t node_limit) {
  capacities_.assign(1, capacity);
  results_.resize(1);
  // Swapping the caller's result in and out again reuses its counts buffer instead of copying it.
  std::swap(results_[0], out);
  SolveAll(sizes, limits, values, capacities_, results_, node_limit);
  std::swap(results_[0], out);
}

void BoundedKnapsack::SolveAll(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                               const std::vector<double>& values, const std::vector<int64_t>& capacities,
                               std::vector<KnapsackResult>& out, int64_t node_limit) {
  out.resize(capacities.size());
  work_ = 0.0;
  int64_t largest = 0;
  for (size_t j = 0; j < capacities.size(); ++j) {
    out[j].counts.assign(sizes.size(), 0);
    out[j].value = 0.0;
    out[j].upper_bound = 0.0;
    out[j].exact = true;
    largest = std::max(largest, capacities[j]);
  }
  items_.clear();
  if (largest <= 0) return;
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Copies beyond what the largest capacity holds are useless and would only add parts: size 3
    // with limit 10 in a capacity of 20 leaves 6. The division relies on sizes >= 1.
    const int64_t limit = std::min(limits[i], largest / sizes[i]);
    if (values[i] > 0.0 && sizes[i] <= largest && limit > 0)
      items_.push_back({static_cast<int32_t>(i), sizes[i], limit, values[i]});
  }
  if (items_.empty()) return;

  int64_t splits = 0;
  for (const Item& item : items_) {
    for (int64_t k = 1, left = item.limit; left > 0; k *= 2) {
      left -= std::min(k, left);
      ++splits;
    }
  }
  if (splits * (largest + 1) <= kTableCells) {
    work_ = static_cast<double>(splits) * static_cast<double>(largest + 1);
    SolveByTable(capacities, out);
    return;
  }
  // The search sorts its items; every capacity starts from the same list.
  const std::vector<Item> all = items_;
  for (size_t j = 0; j < capacities.size(); ++j) {
    if (capacities[j] <= 0) continue;
    items_.clear();
    for (const Item& item : all) {
      // The limits were cut for the largest capacity, so a smaller one cuts them again and drops
      // items that no longer fit.
      const int64_t limit = std::min(item.limit, capacities[j] / item.size);
      if (limit > 0) items_.push_back({item.index, item.size, limit, item.value});
    }
    if (!items_.empty()) SolveBySearch(capacities[j], node_limit, out[j]);
    work_ += 10.0 * static_cast<double>(nodes_);
  }
}

// 0/1 table over capacities, each item split into parts of 1, 2, 4, ... copies.
// best_[c] is the best value within size c for every c, so one table serves
// every capacity up to the largest.
void BoundedKnapsack::SolveByTable(const std::vector<int64_t>& capacities, std::vector<KnapsackResult>& outs) {
  int64_t capacity = 0;
  for (int64_t c : capacities) capacity = std::max(capacity, c);
  split_item_.clear();
  split_count_.clear();
  for (size_t t = 0; t < items_.size(); ++t) {
    for (int64_t k = 1, left = items_[t].limit; left > 0; k *= 2) {
      // The last part is whatever remains, so the parts add up to the limit exactly: 6 copies
      // become 1, 2 and 3, which form every count from 0 to 6.
      const int64_t part = std::min(k, left);
      split_item_.push_back(static_cast<int32_t>(t));
      split_count_.push_back(part);
      left -= part;
    }
  }
  const size_t width = static_cast<size_t>(capacity) + 1;
  const size_t words = (width + 63) / 64;
  best_.assign(width, 0.0);
  taken_.assign(words * split_item_.size(), 0);
  for (size_t p = 0; p < split_item_.size(); ++p) {
    const Item& item = items_[static_cast<size_t>(split_item_[p])];
    const int64_t size = item.size * split_count_[p];
    const double value = item.value * static_cast<double>(split_count_[p]);
    uint64_t* row = &taken_[p * words];
    // Running downwards, best_[c - size] still excludes this part, so no part is taken twice.
    for (int64_t c = capacity; c >= size; --c) {
      const double with = best_[static_cast<size_t>(c - size)] + value;
      if (with > best_[static_cast<size_t>(c)]) {
        best_[static_cast<size_t>(c)] = with;
        row[static_cast<size_t>(c) / 64] |= uint64_t{1} << (static_cast<size_t>(c) % 64);
      }
    }
  }
  for (size_t j = 0; j < capacities.size(); ++j) {
    KnapsackResult& out = outs[j];
    if (capacities[j] <= 0) continue;
    int64_t c = capacities[j];
    // A part's bit at c tells whether the best choice among the parts up to it takes it, so the
    // walk must go from the last part to the first, giving back its size each time.
    for (size_t p = split_item_.size(); p-- > 0;) {
      const uint64_t* row = &taken_[p * words];
      if (row[static_cast<size_t>(c) / 64] >> (static_cast<size_t>(c) % 64) & 1) {
        const Item& item = items_[static_cast<size_t>(split_item_[p])];
        out.counts[static_cast<size_t>(item.index)] += split_count_[p];
        c -= item.size * split_count_[p];
      }
    }
    double value = 0.0;
    // Summed afresh from the counts, since the table added in another order and may round
    // differently; the bound then takes the larger of the two.
    for (const Item& item : items_)
      value += item.value * static_cast<double>(out.counts[static_cast<size_t>(item.index)]);
    out.value = value;
    out.upper_bound = std::max(value, best_[static_cast<size_t>(capacities[j])]);
    out.exact = true;
  }
}

double GreedyRelaxation(const std::vector<KnapsackItem>& items, size_t from, int64_t room) {
  double value = 0.0;
  for (size_t t = from; t < items.size() && room > 0; ++t) {
    const KnapsackItem& item = items[t];
    const int64_t whole = std::min(item.limit, room / item.size);
    value += item.value * static_cast<double>(whole);
    room -= whole * item.size;
    // With room 10 and an item of size 4, value 6 and limit 5, two copies give 12 and the 2 left
    // over add 6 * 2 / 4 = 3, so 15.
    if (whole < item.limit && room > 0) {
      value += item.value * static_cast<double>(room) / static_cast<double>(item.size);
      break;
    }
  }
  return value;
}

double StoreBestChoice(const std::vector<KnapsackItem>& items, const std::vector<int64_t>& best_counts,
                       KnapsackResult& out) {
  double value = 0.0;
  for (size_t t = 0; t < items.size(); ++t) {
    out.counts[static_cast<size_t>(items[t].index)] = best_counts[t];
    value += items[t].value * static_cast<double>(best_counts[t]);
  }
  return value;
}

double BoundedKnapsack::Relaxation(size_t from, int64_t room) const { return GreedyRelaxation(items_, from, room); }

void BoundedKnapsack::Search(size_t from, int64_t room, double value) {
  if (++nodes_ > node_limit_) {
    aborted_ = true;
    return;
  }
  // Every node is a valid choice with the later items at 0, so it can be recorded before the last
  // item is reached.
  if (value > best_value_) {
    best_value_ = value;
    best_counts_ = current_;
  }
  if (from == items_.size()) return;
  if (value + Relaxation(from, room) <= best_value_) return;
  const Item& item = items_[from];
  // Most copies first makes the first descent the greedy fill, which gives the pruning a good
  // value early.
  for (int64_t k = std::min(item.limit, room / item.size); k >= 0; --k) {
    current_[from] = k;
    Search(from + 1, room - k * item.size, value + item.value * static_cast<double>(k));
    if (aborted_) break;
  }
  // Reset so that a choice recorded later at a shallower node carries no stale count.
  current_[from] = 0;
}

void BoundedKnapsack::SolveBySearch(int64_t capacity, int64_t node_limit, KnapsackResult& out) {
  // Falling value per size, compared by cross-multiplying; Relaxation is an upper bound only in
  // this order.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    return a.value * static_cast<double>(b.size) > b.value * static_cast<double>(a.size);
  });
  current_.assign(items_.size(), 0);
  best_counts_.assign(items_.size(), 0);
  best_value_ = 0.0;
  nodes_ = 0;
  node_limit_ = node_limit;
  aborted_ = false;
  const double relaxation = Relaxation(0, capacity);
  Search(0, capacity, 0.0);
  const double value = StoreBestChoice(items_, best_counts_, out);
  out.value = value;
  out.exact = !aborted_;
  // A finished search proves its own value; a stopped one has only the relaxation of the whole
  // problem to offer.
  out.upper_bound = aborted_ ? std::max(relaxation, value) : value;
}

}  // namespace segra
