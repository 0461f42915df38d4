// Ejection chains: a pattern's pieces placed in the layout's other patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pattern_ejection.h"

namespace segra::io {
namespace {

// Piece types 0..5 are 8, 7, 6, 3, 2, 1 long; one stock 10 long.
const std::vector<int64_t> kSizes = {8, 7, 6, 3, 2, 1};

std::vector<Bin> Layout(const std::vector<std::pair<Items, int>>& patterns) {
  std::vector<Bin> bins;
  for (const auto& [items, n] : patterns) {
    int64_t used = 0;
    for (int t : items) used += kSizes[static_cast<size_t>(t)];
    for (int k = 0; k < n; ++k) bins.push_back({0, items, 10 - used});
  }
  return bins;
}

int Distinct(const std::vector<Bin>& bins) {
  std::set<Items> seen;
  for (const Bin& b : bins) seen.insert(b.items);
  return static_cast<int>(seen.size());
}

std::vector<int> Pieces(const std::vector<Bin>& bins) {
  std::vector<int> all;
  for (const Bin& b : bins) all.insert(all.end(), b.items.begin(), b.items.end());
  std::sort(all.begin(), all.end());
  return all;
}

TEST(PatternEjection, ChainsEndRarePatterns) {
  struct Case {
    const char* name;
    std::vector<std::pair<Items, int>> patterns;
    int64_t forbidden_room;  // -1: none
    int patterns_after;
  };
  const Case cases[] = {
      // [7 2]: its 7 joins a [7 3] whose 3 comes from [3 3 2]; the 2, 3 and
      // 2 left become one new bar [3 2 2].
      {"one takeover", {{{1, 4}, 1}, {{1, 3}, 2}, {{3, 3, 4}, 1}}, -1, 2},
      {"new pattern's leftover forbidden", {{{1, 4}, 1}, {{1, 3}, 2}, {{3, 3, 4}, 1}}, 3, 3},
      // [8 2]: its 8 joins an [8 1 1] whose 1s come from two bars, [6 3 1]
      // and [7 2 1]; of what they leave, 6 2 2 join the [6 2 2] bars and
      // 7 3 make one new bar: three patterns of five.
      {"two takeovers", {{{0, 4}, 1}, {{0, 5, 5}, 2}, {{2, 3, 5}, 1}, {{1, 4, 5}, 1}, {{2, 4, 4}, 2}}, -1, 3},
  };
  for (const Case& c : cases) {
    std::vector<Bin> bins = Layout(c.patterns);
    const std::vector<Bin> before = bins;
    const int64_t forbidden = c.forbidden_room;
    const BinRoom room{kSizes, {10}, 0, [forbidden](int64_t free) { return free != forbidden; }};
    int64_t work = 0;
    EXPECT_EQ(EjectPatterns(bins, room, 1000000, work), c.patterns_after < Distinct(before)) << c.name;
    EXPECT_EQ(Distinct(bins), c.patterns_after) << c.name;
    ASSERT_EQ(bins.size(), before.size()) << c.name;
    EXPECT_EQ(Pieces(bins), Pieces(before)) << c.name;
    for (const Bin& b : bins) {
      int64_t used = 0;
      for (int t : b.items) used += kSizes[static_cast<size_t>(t)];
      EXPECT_EQ(b.free, 10 - used) << c.name;
      EXPECT_GE(b.free, 0) << c.name;
      EXPECT_NE(b.free, forbidden) << c.name;
    }
  }
}

}  // namespace
}  // namespace segra::io
