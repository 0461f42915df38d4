// Fewer patterns by laying the bins of several patterns out again together.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "pattern_combine.h"

namespace segra::io {
namespace {

// Piece types 0..4 are 6, 4, 3, 2, 1 long; one stock 12 long.
const std::vector<int64_t> kSizes = {6, 4, 3, 2, 1};

int64_t Used(const Items& items) {
  int64_t used = 0;
  for (int t : items) used += kSizes[static_cast<size_t>(t)];
  return used;
}

TEST(PatternCombine, LaysSeveralPatternsOutWithFewer) {
  struct Case {
    const char* name;
    std::vector<Items> bins;  // sorted
    int max_pieces;
    bool forbid_two;         // a room of 2 is a forbidden leftover
    std::vector<Items> after;  // sorted; empty: left as it was
  };
  const Case cases[] = {
      // [6 6] and [3 3 3 3] are two halves of [6 3 3].
      {"two into one", {{0, 0}, {2, 2, 2, 2}}, 0, false, {{0, 2, 2}, {0, 2, 2}}},
      // No two of the three merge, but all three are [6 4 2] twice and
      // [4 4 3 1].
      {"three into two", {{0, 0}, {1, 1, 1}, {1, 2, 3, 3, 4}}, 0, false, {{0, 1, 3}, {0, 1, 3}, {1, 1, 2, 4}}},
      // The two rare bars become the common pattern: no set-up of their own.
      {"the others' pattern",
       {{0, 0}, {0, 1, 3}, {0, 1, 3}, {0, 1, 3}, {1, 1, 3, 3}},
       0,
       false,
       {{0, 1, 3}, {0, 1, 3}, {0, 1, 3}, {0, 1, 3}, {0, 1, 3}}},
      // [6 3 1] twice would leave 2 on each bar.
      {"forbidden leftover", {{0, 0}, {2, 2, 4, 4}}, 0, true, {}},
      // [6 3 3] has three pieces.
      {"most pieces a bar", {{0, 0}, {2, 2, 2, 2}}, 2, false, {}},
      {"nothing shared", {{0, 0}, {1, 1, 1}}, 0, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<Bin> bins;
    for (const Items& items : c.bins) bins.push_back({0, items, 12 - Used(items)});
    const bool forbid = c.forbid_two;
    const BinRoom room{kSizes, {12}, c.max_pieces, [forbid](int64_t free) { return !forbid || free != 2; }};
    int64_t work = 0;
    EXPECT_EQ(CombinePatterns(bins, room, 1000000, work), !c.after.empty()) << c.name;
    std::vector<Items> got;
    for (const Bin& b : bins) {
      EXPECT_EQ(b.free, 12 - Used(b.items)) << c.name;
      EXPECT_TRUE(std::is_sorted(b.items.begin(), b.items.end())) << c.name;
      got.push_back(b.items);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.after.empty() ? c.bins : c.after) << c.name;
  }
}

// Bins of another stock are neither taken nor given pieces: [6 6] on the
// 12 bar and [3 3 3 3] on the 13 bar would be halves of [6 3 3] otherwise.
TEST(PatternCombine, KeepsEachBinOnItsStock) {
  std::vector<Bin> bins = {{0, {0, 0}, 0}, {1, {2, 2, 2, 2}, 1}};
  const BinRoom room{kSizes, {12, 13}, 0, [](int64_t) { return true; }};
  int64_t work = 0;
  EXPECT_FALSE(CombinePatterns(bins, room, 1000000, work));
  EXPECT_EQ(bins[0].items, (Items{0, 0}));
  EXPECT_EQ(bins[1].items, (Items{2, 2, 2, 2}));
}

}  // namespace
}  // namespace segra::io
