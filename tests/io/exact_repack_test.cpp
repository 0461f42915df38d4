// Repeated patterns on full bars by packing the rest anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "exact_repack.h"

namespace segra::io {
namespace {

// Piece types 0..4 are 6, 4, 3, 2, 1 long; one stock 12 long.
const std::vector<int64_t> kSizes = {6, 4, 3, 2, 1};

TEST(ExactRepack, RepeatsAPatternWhenTheRestStillPacks) {
  struct Case {
    const char* name;
    std::vector<Items> bins;
    std::vector<Items> known;  // the other bars' patterns
    std::vector<Items> after;  // sorted; empty: left as it was
  };
  const Case cases[] = {
      // Full bars trade a piece only for one as long; packed anew, [6 4 2]
      // twice leaves 4 3 3 2 for the third.
      {"full bars", {{0, 1, 3}, {0, 2, 2}, {1, 1, 3, 3}}, {}, {{0, 1, 3}, {0, 1, 3}, {1, 2, 2, 3}}},
      // Room to spare, all of it left on one bar: [6 4 2] twice, full, and
      // 3 3 1 1.
      {"room to spare", {{0, 2, 3}, {0, 1, 4}, {1, 2, 3, 4}}, {}, {{0, 1, 3}, {0, 1, 3}, {2, 2, 4, 4}}},
      // No pattern twice, but one bar takes the others' [6 4 2].
      {"known pattern", {{0, 1, 4, 4}, {0, 2, 3, 4}}, {{0, 1, 3}}, {{0, 1, 3}, {0, 2, 4, 4, 4}}},
      {"no piece twice", {{0, 3, 4}, {1, 2}}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Bin> bins;
    for (const Items& items : c.bins) {
      int64_t used = 0;
      for (int t : items) used += kSizes[static_cast<size_t>(t)];
      bins.push_back({0, items, 12 - used});
    }
    const BinRoom room{kSizes, {12}, 0, [](int64_t) { return true; }};
    int64_t work = 0;
    EXPECT_EQ(RepeatByRepacking(bins, room, c.known, 1000000, work), !c.after.empty()) << c.name;
    std::vector<Items> got;
    for (const Bin& b : bins) {
      int64_t used = 0;
      for (int t : b.items) used += kSizes[static_cast<size_t>(t)];
      EXPECT_EQ(b.free, 12 - used) << c.name;
      got.push_back(b.items);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.after.empty() ? c.bins : c.after) << c.name;
  }
}

}  // namespace
}  // namespace segra::io
