#include "colgen/pattern_knapsack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace segra {
namespace {

struct Instance {
  std::vector<int64_t> sizes, limits;
  std::vector<double> values;
  std::vector<int64_t> capacities;
};

// Small instances with a fixed generator: a handful of items, a few copies
// each, values that are sometimes 0, two capacities.
Instance Draw(uint32_t& state) {
  auto draw = [&](uint32_t span) {
    state = state * 1103515245u + 12345u;
    return static_cast<int64_t>((state >> 16) % span);
  };
  Instance in;
  const int64_t items = 2 + draw(5);
  for (int64_t i = 0; i < items; ++i) {
    in.sizes.push_back(5 + draw(60));
    in.limits.push_back(1 + draw(3));
    in.values.push_back(draw(4) == 0 ? 0.0 : static_cast<double>(1 + draw(100)) / 7.0);
  }
  in.capacities = {60 + draw(120), 30 + draw(60)};
  return in;
}

// The best allowed filling by enumerating every one; -1 when none is
// allowed (the empty filling counts, worth 0).
double BruteForce(const Instance& in, int64_t capacity, const PatternRules& rules,
                  const std::vector<std::vector<int64_t>>& excluded) {
  std::vector<int64_t> a(in.sizes.size(), 0);
  double best = -1.0;
  for (;;) {
    int64_t size = 0, count = 0;
    double value = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      size += a[i] * in.sizes[i];
      count += a[i];
      value += static_cast<double>(a[i]) * in.values[i];
    }
    bool allowed = size <= capacity && (rules.max_count == 0 || count <= rules.max_count) &&
                   rules.AllowsLeftover(capacity - size);
    for (const auto& e : excluded) allowed = allowed && e != a;
    if (allowed && value > best) best = value;
    size_t i = 0;
    while (i < a.size() && a[i] == in.limits[i]) a[i++] = 0;
    if (i == a.size()) return best;
    ++a[i];
  }
}

// What a result must satisfy whatever the method: a filling within the
// limits and the rules, worth what it says, and as much as the best.
void ExpectBest(const Instance& in, int64_t capacity, const PatternRules& rules,
                const std::vector<std::vector<int64_t>>& excluded, const KnapsackResult& r, const std::string& where) {
  int64_t size = 0, count = 0;
  double value = 0.0;
  for (size_t i = 0; i < r.counts.size(); ++i) {
    ASSERT_GE(r.counts[i], 0) << where;
    ASSERT_LE(r.counts[i], in.limits[i]) << where;
    size += r.counts[i] * in.sizes[i];
    count += r.counts[i];
    value += static_cast<double>(r.counts[i]) * in.values[i];
  }
  const double best = BruteForce(in, capacity, rules, excluded);
  EXPECT_LE(size, capacity) << where;
  if (rules.max_count > 0) {
    EXPECT_LE(count, rules.max_count) << where;
  }
  for (const auto& e : excluded) EXPECT_NE(e, r.counts) << where;
  EXPECT_NEAR(r.value, value, 1e-9) << where;
  EXPECT_NEAR(r.value, best < 0.0 ? 0.0 : best, 1e-9) << where;
  EXPECT_GE(r.upper_bound, r.value - 1e-9) << where;
  // An empty filling stands for "no pattern": only a real one must keep out
  // of the window.
  if (count > 0) {
    EXPECT_TRUE(rules.AllowsLeftover(capacity - size)) << where;
  }
}

struct MethodCase {
  const char* name;
  PatternRules rules;
  double table_limit;  // 0 forces the fillings DP (no rules) or the search (rules)
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class PatternKnapsackMethods : public testing::TestWithParam<MethodCase> {};

TEST_P(PatternKnapsackMethods, FindTheBestAllowedFilling) {
  const MethodCase& c = GetParam();
  PatternKnapsack knapsack;
  knapsack.SetTableLimit(c.table_limit);
  std::vector<KnapsackResult> out;
  uint32_t state = 2024;
  for (int n = 0; n < 150; ++n) {
    const Instance in = Draw(state);
    knapsack.SolveAll(in.sizes, in.limits, in.values, in.capacities, c.rules, out);
    ASSERT_EQ(out.size(), in.capacities.size());
    for (size_t j = 0; j < out.size(); ++j) {
      const std::string where = "instance " + std::to_string(n) + ", capacity " + std::to_string(j);
      ASSERT_EQ(out[j].counts.size(), in.sizes.size()) << where;
      ASSERT_TRUE(out[j].exact) << where;
      ExpectBest(in, in.capacities[j], c.rules, {}, out[j], where);
    }
    // One capacity with the best value already known as a floor (what the
    // master's best column gives the pricing): the best is still found.
    const double best = BruteForce(in, in.capacities[0], c.rules, {});
    knapsack.SolveAll(in.sizes, in.limits, in.values, {in.capacities[0]}, c.rules, out,
                      std::max(0.0, best) * (1.0 - 1e-9));
    ExpectBest(in, in.capacities[0], c.rules, {}, out[0], "instance " + std::to_string(n) + " with a floor");
  }
}

TEST_P(PatternKnapsackMethods, FindTheNextBestWhenTheBestIsExcluded) {
  const MethodCase& c = GetParam();
  PatternKnapsack knapsack;
  knapsack.SetTableLimit(c.table_limit);
  std::vector<KnapsackResult> out;
  KnapsackResult again;
  uint32_t state = 77;
  for (int n = 0; n < 100; ++n) {
    const Instance in = Draw(state);
    const int64_t capacity = in.capacities[0];
    knapsack.SolveAll(in.sizes, in.limits, in.values, {capacity}, c.rules, out);
    std::vector<std::vector<int64_t>> excluded = {out[0].counts};
    // Twice: the best, then the best two, are ruled out. The empty filling
    // is never a pattern, so it is never excluded.
    auto empty = [](const std::vector<int64_t>& counts) {
      for (int64_t k : counts)
        if (k != 0) return false;
      return true;
    };
    for (int round = 0; round < 2 && !empty(excluded.back()); ++round) {
      knapsack.SolveExcluding(in.sizes, in.limits, in.values, capacity, c.rules, excluded, again);
      ExpectBest(in, capacity, c.rules, excluded, again, "instance " + std::to_string(n));
      excluded.push_back(again.counts);
    }
  }
}

// Long bars, many items, values nearly proportional to the sizes (as near
// the LP optimum): the short search that runs first under a floor may stop
// early. Whatever it returns is a real filling; taken without proof only
// when it clearly beats the floor, and then its bound still covers the best.
// A floor just below the best leaves the answer to the exact methods, as
// does turning the short search off.
TEST(PatternKnapsackFloor, ShortSearchOnLongBarsNeverMissesWhatTheFloorAsks) {
  PatternKnapsack knapsack;
  knapsack.SetTableLimit(1e5);  // these bars are "long"
  std::vector<KnapsackResult> exact, quick;
  uint32_t state = 99;
  int unproven = 0;  // answers the short search gave without proof
  auto draw = [&](uint32_t span) {
    state = state * 1103515245u + 12345u;
    return static_cast<int64_t>((state >> 16) % span);
  };
  for (int n = 0; n < 12; ++n) {
    Instance in;
    for (int i = 0; i < 60; ++i) {
      in.sizes.push_back(20000 + draw(200000));
      in.limits.push_back(1 + draw(4));
      in.values.push_back(static_cast<double>(in.sizes.back()) * (1.0 + static_cast<double>(draw(1000)) * 1e-6));
    }
    const int64_t capacity = 500000;
    knapsack.SolveAll(in.sizes, in.limits, in.values, {capacity}, {}, exact);
    ASSERT_TRUE(exact[0].exact);
    for (double share : {0.9, 1.0 - 1e-9}) {
      const double floor = exact[0].value * share;
      const std::string where = "instance " + std::to_string(n) + ", floor share " + std::to_string(share);
      knapsack.SolveAll(in.sizes, in.limits, in.values, {capacity}, {}, quick, floor);
      int64_t size = 0;
      double value = 0.0;
      for (size_t i = 0; i < in.sizes.size(); ++i) {
        ASSERT_GE(quick[0].counts[i], 0) << where;
        ASSERT_LE(quick[0].counts[i], in.limits[i]) << where;
        size += quick[0].counts[i] * in.sizes[i];
        value += static_cast<double>(quick[0].counts[i]) * in.values[i];
      }
      EXPECT_LE(size, capacity) << where;
      EXPECT_NEAR(quick[0].value, value, 1e-6 * value) << where;
      EXPECT_LE(quick[0].value, exact[0].value * (1.0 + 1e-12)) << where;
      EXPECT_GE(quick[0].upper_bound, exact[0].value * (1.0 - 1e-12)) << where;
      if (quick[0].exact) {
        EXPECT_NEAR(quick[0].value, exact[0].value, 1e-9 * exact[0].value) << where;
      } else {
        EXPECT_GT(quick[0].value, floor) << where;
        ++unproven;
        // With the short search off, the same question gets the proven best.
        knapsack.SetQuickSearch(false);
        knapsack.SolveAll(in.sizes, in.limits, in.values, {capacity}, {}, quick, floor);
        knapsack.SetQuickSearch(true);
        EXPECT_TRUE(quick[0].exact) << where;
        EXPECT_NEAR(quick[0].value, exact[0].value, 1e-9 * exact[0].value) << where;
      }
    }
  }
  EXPECT_GT(unproven, 0) << "the fixture no longer reaches the short search's early stop";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PatternKnapsackMethods,
    testing::Values(MethodCase{"NoRulesTable", {}, 32e6}, MethodCase{"NoRulesFillings", {}, 0},
                    MethodCase{"PieceLimitTable", {2, 0, 0}, 32e6}, MethodCase{"PieceLimitSearch", {2, 0, 0}, 0},
                    MethodCase{"WindowTable", {0, 3, 25}, 32e6}, MethodCase{"WindowSearch", {0, 3, 25}, 0},
                    MethodCase{"WindowFromZeroTable", {0, 0, 12}, 32e6},
                    MethodCase{"LimitAndWindowTable", {3, 5, 20}, 32e6},
                    MethodCase{"LimitAndWindowSearch", {3, 5, 20}, 0}),
    [](const testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace segra
