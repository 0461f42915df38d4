// The parts of the LP bound: the knapsack that prices patterns, the first fit
// decreasing packing that caps the search, and the LP bound cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "bounds/first_fit.h"
#include "bounds/gilmore_gomory.h"
#include "bounds/knapsack.h"

namespace segra {
namespace {

double BruteForceKnapsack(const std::vector<int64_t>& sizes, const std::vector<int64_t>& limits,
                          const std::vector<double>& values, int64_t capacity) {
  double best = 0.0;
  std::function<void(size_t, int64_t, double)> go = [&](size_t i, int64_t room, double value) {
    best = std::max(best, value);
    if (i == sizes.size()) return;
    for (int64_t k = 0; k <= limits[i] && k * sizes[i] <= room; ++k)
      go(i + 1, room - k * sizes[i], value + static_cast<double>(k) * values[i]);
  };
  go(0, capacity, 0.0);
  return best;
}

// Every capacity of one call, by the table and by the search (capacities far
// beyond the table's reach), against trying every choice.
TEST(BoundedKnapsack, SolvesEveryCapacityOfOneCallExactly) {
  std::mt19937 random(7);
  BoundedKnapsack knapsack;
  std::vector<KnapsackResult> results;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool huge = trial % 4 == 0;
    const int64_t scale = huge ? 10000000 : 1;
    const size_t n = 1 + random() % 5;
    std::vector<int64_t> sizes(n), limits(n);
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
      sizes[i] = (1 + static_cast<int64_t>(random() % 20)) * scale + static_cast<int64_t>(random() % 3);
      limits[i] = 1 + static_cast<int64_t>(random() % 4);
      values[i] = static_cast<double>(random() % 100) / 10.0 - 1.0;  // some not worth taking
    }
    const std::vector<int64_t> capacities = {(10 + static_cast<int64_t>(random() % 30)) * scale,
                                             (5 + static_cast<int64_t>(random() % 10)) * scale, 0};
    knapsack.SolveAll(sizes, limits, values, capacities, results);
    ASSERT_EQ(results.size(), capacities.size());
    for (size_t j = 0; j < capacities.size(); ++j) {
      const double best = BruteForceKnapsack(sizes, limits, values, capacities[j]);
      const KnapsackResult& r = results[j];
      EXPECT_TRUE(r.exact);
      EXPECT_NEAR(r.value, best, 1e-9);
      EXPECT_GE(r.upper_bound, best - 1e-9);
      int64_t used = 0;
      double value = 0.0;
      for (size_t i = 0; i < n; ++i) {
        EXPECT_GE(r.counts[i], 0);
        EXPECT_LE(r.counts[i], limits[i]);
        used += r.counts[i] * sizes[i];
        value += static_cast<double>(r.counts[i]) * values[i];
      }
      EXPECT_LE(used, capacities[j]);
      EXPECT_NEAR(value, r.value, 1e-9);
    }
  }
}

TEST(FirstFitDecreasing, PacksLargestFirstIntoTheFirstBarWithRoom) {
  struct Case {
    const char* name;
    std::vector<CsItem> items;
    int64_t capacity;
    int64_t bars;
  };
  const std::vector<Case> cases = {
      {"none", {}, 10, 0},
      {"a small piece fills an earlier bar", {{9, 1}, {5, 1}, {4, 3}, {3, 1}}, 10, 4},
      {"exact fit", {{6, 2}, {4, 2}}, 10, 2},
      // Thousands of bars: the room tree has to grow many times.
      {"many copies", {{3, 10000}}, 10, 3334},
      {"many copies with fillers", {{7, 5000}, {3, 5000}, {1, 1}}, 10, 5001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PackedBar> patterns;
    EXPECT_EQ(FirstFitDecreasing(c.items, c.capacity, &patterns), c.bars);
    // The patterns account for every piece and fit their bar.
    int64_t bars = 0;
    std::vector<int64_t> copies(c.items.size(), 0);
    for (const PackedBar& p : patterns) {
      bars += p.bars;
      int64_t used = 0;
      for (const auto& [item, count] : p.counts) {
        used += count * c.items[static_cast<size_t>(item)].size;
        copies[static_cast<size_t>(item)] += count * p.bars;
      }
      EXPECT_LE(used, c.capacity);
    }
    EXPECT_EQ(bars, c.bars);
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(copies[i], c.items[i].demand);
  }
}

// Stopped at any point, the LP bound stays between the continuous bound it
// starts from and the LP optimum.
TEST(GilmoreGomoryBound, StaysValidWhenItsWorkIsCut) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int64_t capacity = 1000;
    std::vector<CsItem> items;
    double total = 0.0;
    for (int i = 0; i < 60; ++i) {
      items.push_back({100 + static_cast<int64_t>(random() % 500), 1 + static_cast<int64_t>(random() % 3)});
      total += static_cast<double>(items.back().size * items.back().demand);
    }
    std::vector<CsStock> stock = {{capacity, 1.0}};
    if (trial % 2) stock.push_back({700, 0.75});
    const LpBound full = GilmoreGomoryBound(items, stock);
    ASSERT_TRUE(full.converged);
    const double continuous = total / static_cast<double>(capacity);
    for (double limit : {1.0, 1e5, 1e6, 1e7}) {
      LpOptions options;
      options.work_limit = limit;
      const LpBound cut = GilmoreGomoryBound(items, stock, options);
      EXPECT_LE(cut.value, full.value * (1.0 + 1e-9)) << limit;
      EXPECT_GE(cut.value, continuous * (1.0 - 1e-9)) << limit;
    }
  }
}

}  // namespace
}  // namespace segra
