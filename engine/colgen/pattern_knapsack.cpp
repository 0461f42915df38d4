#include "colgen/pattern_knapsack.h"

#include <algorithm>
#include <cmath>

namespace segra {

namespace {

// The fillings DP gives up past this much work (fillings touched) or this
// many nodes, and branch and bound takes over.
constexpr double kFillingsWork = 2e8;
constexpr size_t kFillingsNodes = 8000000;
constexpr int64_t kSearchNodes = 2000000;
// On long bars the exact methods enumerate every nearly full filling when
// the values are nearly proportional to the sizes, as they are near the LP
// optimum. A short branch and bound first often finds a filling that beats
// the caller's floor clearly; only when it does not do the exact methods run.
constexpr int64_t kQuickNodes = 20000;
constexpr double kQuickMargin = 1e-6;
// Further fillings the DP hands back beside the best.
constexpr size_t kAlternatives = 8;

void ClearResult(size_t items, KnapsackResult& out) {
  out.counts.assign(items, 0);
  out.value = 0.0;
  out.upper_bound = 0.0;
  out.exact = true;
}

bool DenserFirst(double value_a, int64_t size_a, double value_b, int64_t size_b) {
  return value_a * static_cast<double>(size_b) > value_b * static_cast<double>(size_a);
}

}  // namespace

void PatternKnapsack::Collect(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                              const std::vector<double>& values, int64_t largest) {
  items_.clear();
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] < 1 || sizes[i] > largest || limits[i] <= 0) continue;
    items_.push_back({static_cast<int32_t>(i), sizes[i], std::min(limits[i], largest / sizes[i]), values[i]});
  }
}

void PatternKnapsack::SplitParts() {
  parts_.clear();
  for (size_t t = 0; t < items_.size(); ++t)
    for (int64_t k = 1, left = items_[t].limit; left > 0; k *= 2) {
      const int64_t part = std::min(k, left);
      parts_.push_back({static_cast<int32_t>(t), part});
      left -= part;
    }
}

void PatternKnapsack::SolveAll(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                               const std::vector<double>& values, const std::vector<int64_t>& capacities,
                               const PatternRules& rules, std::vector<KnapsackResult>& out, double floor) {
  out.resize(capacities.size());
  for (KnapsackResult& r : out) ClearResult(sizes.size(), r);
  alternatives_.assign(capacities.size(), {});
  work_ = 0.0;
  int64_t largest = 0;
  for (int64_t c : capacities) largest = std::max(largest, c);
  if (largest <= 0) return;
  Collect(sizes, limits, values, largest);
  if (!rules.Any()) {
    // Items worth nothing never help a filling without rules.
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& i) { return !(i.value > 0.0); }),
                 items_.end());
    SplitParts();
    // The fillings DP first: it gives up once it has done as much work as
    // the table would (or past its own limit), and the table, or above
    // table_cells_ cells (parts x sizes, and x piece counts under a limit)
    // branch and bound, takes over.
    const double table = static_cast<double>(parts_.size()) * static_cast<double>(largest + 1);
    if (quick_ && capacities.size() == 1 && floor > 0.0 && table > table_cells_ &&
        SolveQuickly(largest, rules, floor, out[0]))
      return;
    if (SolveByFillings(capacities, table > table_cells_ ? kFillingsWork : std::min(kFillingsWork, table), floor, out))
      return;
    plain_.SolveAll(sizes, limits, values, capacities, out, kSearchNodes);
    work_ += plain_.work();
    return;
  }
  // Under a window an item worth nothing may still move the leftover out of
  // it; negative values never help.
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const Item& i) { return rules.HasWindow() ? i.value < 0.0 : !(i.value > 0.0); }),
               items_.end());
  if (rules.max_count > 0)
    for (Item& item : items_) item.limit = std::min(item.limit, rules.max_count);
  SplitParts();
  const double layers = rules.max_count > 0 ? static_cast<double>(rules.max_count + 1) : 1.0;
  if (static_cast<double>(parts_.size()) * static_cast<double>(largest + 1) * layers <= table_cells_) {
    SolveByRuleTable(capacities, rules, out);
    return;
  }
  const std::vector<Item> all = items_;
  for (size_t j = 0; j < capacities.size(); ++j) {
    items_ = all;
    SolveBySearch(capacities[j], rules, {}, out[j]);
  }
}

// The short branch and bound: true when it settled the problem (exact, or a
// filling clearly above `floor` with the relaxation as the bound).
bool PatternKnapsack::SolveQuickly(int64_t capacity, const PatternRules& rules, double floor, KnapsackResult& out) {
  const std::vector<Item> all = items_;
  search_nodes_ = kQuickNodes;
  SolveBySearch(capacity, rules, {}, out);
  search_nodes_ = kSearchNodes;
  items_ = all;
  SplitParts();
  if (out.exact || out.value > floor * (1.0 + kQuickMargin)) return true;
  ClearResult(out.counts.size(), out);
  return false;
}

void PatternKnapsack::SolveExcluding(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                                     const std::vector<double>& values, int64_t capacity,
                                     const PatternRules& rules, const std::vector<std::vector<int64_t>>& excluded,
                                     KnapsackResult& out) {
  ClearResult(sizes.size(), out);
  work_ = 0.0;
  if (capacity <= 0) return;
  Collect(sizes, limits, values, capacity);
  // An item worth nothing added to an excluded filling makes another one
  // worth as much, so it stays.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [](const Item& i) { return i.value < 0.0; }),
               items_.end());
  if (rules.max_count > 0)
    for (Item& item : items_) item.limit = std::min(item.limit, rules.max_count);
  SolveBySearch(capacity, rules, excluded, out);
}

// Dynamic programming over the fillings themselves instead of every size:
// a filling is dropped as soon as a smaller one is worth as much (whatever
// completes the larger completes the smaller, within the same capacity), so
// the list stays far shorter than the capacity when the sizes are large.
// Items go densest first; with one capacity a filling is also dropped when
// the linear relaxation of the items still to come, in the room it leaves,
// cannot lift it to the best filling already known: it cannot lead to a
// better one.
bool PatternKnapsack::SolveByFillings(const std::vector<int64_t>& capacities, double work_limit, double floor,
                                      std::vector<KnapsackResult>& out) {
  int64_t largest = 0;
  for (int64_t c : capacities) largest = std::max(largest, c);
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return DenserFirst(a.value, a.size, b.value, b.size); });
  SplitParts();
  const bool bounded = capacities.size() == 1;
  // Prefix sums over the items (all copies), densest first, for the
  // relaxation of the items from u on: the greedy fill with a fraction.
  const size_t n_items = items_.size();
  std::vector<double> prefix_size(n_items + 1, 0.0), prefix_value(n_items + 1, 0.0);
  for (size_t t = 0; t < n_items; ++t) {
    prefix_size[t + 1] = prefix_size[t] + static_cast<double>(items_[t].size * items_[t].limit);
    prefix_value[t + 1] = prefix_value[t] + items_[t].value * static_cast<double>(items_[t].limit);
  }
  // The smallest size among the items from u on: a room below it stays empty.
  std::vector<int64_t> suffix_min(n_items + 1, INT64_MAX);
  for (size_t t = n_items; t-- > 0;) suffix_min[t] = std::min(suffix_min[t + 1], items_[t].size);
  auto relax_items = [&](size_t u, double room) {
    if (u >= n_items || room <= 0.0) return 0.0;
    // The first item w >= u whose copies no longer all fit.
    const double target = prefix_size[u] + room;
    const size_t w = static_cast<size_t>(std::upper_bound(prefix_size.begin() + static_cast<std::ptrdiff_t>(u) + 1,
                                                          prefix_size.end(), target) -
                                         prefix_size.begin()) - 1;
    if (w >= n_items) return prefix_value[n_items] - prefix_value[u];
    const double left = target - prefix_size[w];
    return prefix_value[w] - prefix_value[u] + left * items_[w].value / static_cast<double>(items_[w].size);
  };
  // A lower bound for the pruning: the caller's, or the greedy filling,
  // densest first.
  double known = floor;
  if (bounded) {
    int64_t room = largest;
    double greedy = 0.0;
    for (const Item& item : items_) {
      const int64_t take = std::min(item.limit, room / item.size);
      greedy += item.value * static_cast<double>(take);
      room -= take * item.size;
    }
    known = std::max(known, greedy);
  }
  fillings_.assign(1, Filling{0, 0.0, -1});
  nodes_.clear();
  int64_t copies_done = 0;  // of the current item, in the parts so far
  for (size_t p = 0; p < parts_.size(); ++p) {
    const size_t t = static_cast<size_t>(parts_[p].item);
    const Item& item = items_[t];
    if (p == 0 || parts_[p - 1].item != parts_[p].item) copies_done = 0;
    copies_done += parts_[p].copies;
    const int64_t size = item.size * parts_[p].copies;
    const double value = item.value * static_cast<double>(parts_[p].copies);
    const double density = item.value / static_cast<double>(item.size);
    const double rest_size = static_cast<double>(item.size * (item.limit - copies_done));
    const double rest_value = item.value * static_cast<double>(item.limit - copies_done);
    // What the parts after this one can add in `room`, at most.
    const double smallest_left =
        static_cast<double>(copies_done < item.limit ? std::min(item.size, suffix_min[t + 1]) : suffix_min[t + 1]);
    auto relax = [&](double room) {
      if (room < smallest_left) return 0.0;
      if (room <= rest_size) return room * density;
      return rest_value + relax_items(t + 1, room - rest_size);
    };
    merged_.clear();
    double top = -1.0;
    size_t a = 0, b = 0;
    const size_t n = fillings_.size();
    auto offer = [&](int64_t s, double v, int32_t node, bool shifted, int32_t parent) {
      if (!(v > top)) return;  // a smaller filling is worth as much
      if (bounded) {
        const double room = static_cast<double>(largest - s);
        const double slack = 1e-9 * std::max(1.0, known);
        if (v + room * density < known - slack || v + relax(room) < known - slack) return;
      }
      if (shifted) {
        node = static_cast<int32_t>(nodes_.size());
        nodes_.push_back({static_cast<int32_t>(p), parent});
      }
      merged_.push_back({s, v, node});
      top = v;
      if (bounded) known = std::max(known, v);
    };
    while (a < n || b < n) {
      const bool b_fits = b < n && fillings_[b].size + size <= largest;
      if (!b_fits) b = n;
      if (b >= n) {
        if (a >= n) break;
        offer(fillings_[a].size, fillings_[a].value, fillings_[a].node, false, 0);
        ++a;
        continue;
      }
      const int64_t sb = fillings_[b].size + size;
      const double vb = fillings_[b].value + value;
      if (a < n && fillings_[a].size < sb) {
        offer(fillings_[a].size, fillings_[a].value, fillings_[a].node, false, 0);
        ++a;
      } else if (a < n && fillings_[a].size == sb) {
        // Equal sizes: the old filling unless the new one is worth more.
        if (vb > fillings_[a].value)
          offer(sb, vb, 0, true, fillings_[b].node);
        else
          offer(fillings_[a].size, fillings_[a].value, fillings_[a].node, false, 0);
        ++a;
        ++b;
      } else {
        offer(sb, vb, 0, true, fillings_[b].node);
        ++b;
      }
    }
    std::swap(fillings_, merged_);
    work_ += static_cast<double>(n);
    if (work_ > work_limit || nodes_.size() > kFillingsNodes) return false;
  }
  alternatives_.assign(capacities.size(), {});
  auto counts_of = [&](size_t f, std::vector<int64_t>& counts) {
    for (int32_t node = fillings_[f].node; node >= 0; node = nodes_[static_cast<size_t>(node)].parent) {
      const Part& part = parts_[static_cast<size_t>(nodes_[static_cast<size_t>(node)].part)];
      counts[static_cast<size_t>(items_[static_cast<size_t>(part.item)].index)] += part.copies;
    }
  };
  for (size_t j = 0; j < capacities.size(); ++j) {
    // The fillings' values rise with their sizes: the last that fits is best.
    size_t best = 0;
    for (size_t f = 0; f < fillings_.size() && fillings_[f].size <= capacities[j]; ++f) best = f;
    counts_of(best, out[j].counts);
    double v = 0.0;
    for (const Item& item : items_) v += item.value * static_cast<double>(out[j].counts[static_cast<size_t>(item.index)]);
    out[j].value = v;
    out[j].upper_bound = std::max(v, fillings_[best].value);
    out[j].exact = true;
    // The next most valuable fillings, for more columns per round.
    for (size_t f = best; f-- > 0 && alternatives_[j].size() < kAlternatives && fillings_[f].size > 0;) {
      alternatives_[j].emplace_back(out[j].counts.size(), 0);
      counts_of(f, alternatives_[j].back());
    }
  }
  return true;
}

// 0/1 table over the parts, by exact filled size (and exact piece count
// under a limit), so that the final choice can skip sizes whose leftover
// lies in the window.
void PatternKnapsack::SolveByRuleTable(const std::vector<int64_t>& capacities, const PatternRules& rules,
                                       std::vector<KnapsackResult>& out) {
  int64_t largest = 0;
  for (int64_t c : capacities) largest = std::max(largest, c);
  const bool counted = rules.max_count > 0;
  const size_t layers = counted ? static_cast<size_t>(rules.max_count) + 1 : 1;
  const size_t width = static_cast<size_t>(largest) + 1;
  const size_t cells = layers * width;
  const size_t words = (cells + 63) / 64;
  best_.assign(cells, -HUGE_VAL);
  best_[0] = 0.0;
  taken_.assign(words * parts_.size(), 0);
  for (size_t p = 0; p < parts_.size(); ++p) {
    const Item& item = items_[static_cast<size_t>(parts_[p].item)];
    const size_t step = counted ? static_cast<size_t>(parts_[p].copies) : 0;
    const int64_t size = item.size * parts_[p].copies;
    const double value = item.value * static_cast<double>(parts_[p].copies);
    uint64_t* row = &taken_[p * words];
    for (size_t k = layers; k-- > step;) {
      const double* from = &best_[(k - step) * width];
      double* to = &best_[k * width];
      for (int64_t c = largest; c >= size; --c) {
        const double base = from[static_cast<size_t>(c - size)];
        if (base == -HUGE_VAL) continue;
        if (base + value > to[static_cast<size_t>(c)]) {
          to[static_cast<size_t>(c)] = base + value;
          const size_t cell = k * width + static_cast<size_t>(c);
          row[cell / 64] |= uint64_t{1} << (cell % 64);
        }
      }
    }
  }
  work_ = static_cast<double>(parts_.size()) * static_cast<double>(cells);
  for (size_t j = 0; j < capacities.size(); ++j) {
    const int64_t capacity = capacities[j];
    if (capacity <= 0) continue;
    // The most valuable allowed filling; among equal ones the fewest pieces,
    // then the fullest.
    size_t best_cell = 0;
    double best_value = 0.0;
    for (size_t k = 0; k < layers; ++k)
      for (int64_t c = capacity; c >= 0; --c) {
        const double v = best_[k * width + static_cast<size_t>(c)];
        if (v > best_value && rules.AllowsLeftover(capacity - c)) {
          best_value = v;
          best_cell = k * width + static_cast<size_t>(c);
        }
      }
    size_t k = best_cell / width;
    int64_t c = static_cast<int64_t>(best_cell % width);
    for (size_t p = parts_.size(); p-- > 0 && c > 0;) {
      const size_t cell = k * width + static_cast<size_t>(c);
      if (!(taken_[p * words + cell / 64] >> (cell % 64) & 1)) continue;
      const Item& item = items_[static_cast<size_t>(parts_[p].item)];
      out[j].counts[static_cast<size_t>(item.index)] += parts_[p].copies;
      c -= item.size * parts_[p].copies;
      if (counted) k -= static_cast<size_t>(parts_[p].copies);
    }
    double v = 0.0;
    for (const Item& item : items_) v += item.value * static_cast<double>(out[j].counts[static_cast<size_t>(item.index)]);
    out[j].value = v;
    out[j].upper_bound = std::max(v, best_value);
    out[j].exact = true;
  }
}

double PatternKnapsack::Relaxation(size_t from, int64_t room) const { return GreedyRelaxation(items_, from, room); }

bool PatternKnapsack::Excluded() const {
  for (const std::vector<int64_t>& e : excluded_)
    if (e == current_) return true;
  return false;
}

void PatternKnapsack::Search(size_t from, int64_t room, int64_t count, double value) {
  if (++node_count_ > search_nodes_) {
    aborted_ = true;
    return;
  }
  if (value > best_value_ && rules_->AllowsLeftover(room) && !Excluded()) {
    best_value_ = value;
    best_counts_ = current_;
  }
  if (from == items_.size()) return;
  // The relaxation ignores the rules, so it bounds the allowed fillings too.
  if (value + Relaxation(from, room) <= best_value_) return;
  const Item& item = items_[from];
  int64_t most = std::min(item.limit, room / item.size);
  if (rules_->max_count > 0) most = std::min(most, rules_->max_count - count);
  for (int64_t k = most; k >= 0; --k) {
    current_[from] = k;
    Search(from + 1, room - k * item.size, count + k, value + item.value * static_cast<double>(k));
    if (aborted_) break;
  }
  current_[from] = 0;
}

void PatternKnapsack::SolveBySearch(int64_t capacity, const PatternRules& rules,
                                    const std::vector<std::vector<int64_t>>& excluded, KnapsackResult& out) {
  if (capacity <= 0) return;
  std::vector<Item> kept;
  for (const Item& item : items_) {
    const int64_t limit = std::min(item.limit, capacity / item.size);
    if (limit > 0) kept.push_back({item.index, item.size, limit, item.value});
  }
  items_ = std::move(kept);
  std::stable_sort(items_.begin(), items_.end(),
                   [](const Item& a, const Item& b) { return DenserFirst(a.value, a.size, b.value, b.size); });
  // Excluded fillings by search position; one that uses an item left out
  // can never be chosen anyway.
  excluded_.clear();
  for (const std::vector<int64_t>& e : excluded) {
    std::vector<int64_t> by_position(items_.size(), 0);
    int64_t matched = 0, total = 0;
    for (size_t t = 0; t < items_.size(); ++t) {
      by_position[t] = e[static_cast<size_t>(items_[t].index)];
      matched += by_position[t];
    }
    for (int64_t copies : e) total += copies;
    if (matched == total) excluded_.push_back(std::move(by_position));
  }
  rules_ = &rules;
  current_.assign(items_.size(), 0);
  best_counts_.assign(items_.size(), 0);
  best_value_ = 0.0;
  node_count_ = 0;
  aborted_ = false;
  Search(0, capacity, 0, 0.0);
  work_ += 10.0 * static_cast<double>(node_count_);
  const double value = StoreBestChoice(items_, best_counts_, out);
  out.value = value;
  out.exact = !aborted_;
  out.upper_bound = aborted_ ? std::max(Relaxation(0, capacity), value) : value;
}

}  // namespace segra
