/*
 * Checks that runs of equal neighbouring pieces or bars collapse into groups, and that activities
 * copy and reset as expected. Small helpers build the input, the merge fills a second array, and
 * each group is compared by its length, its count and the index where its run starts in the
 * unmerged array. Piece values and bar costs count as equal when they differ by less than about
 * 1e-6.
 */
#include "lp/merged.h"

#include <gtest/gtest.h>

namespace segra {
namespace {

part1d Piece(int length, double value = 0.0) {
  part1d p;
  p.length = length;
  p.value = value;
  return p;
}

stock1d Bar(int length, int group = 0, double cost = 1.0) {
  stock1d s;
  s.length = length;
  s.group = group;
  s.cost = cost;
  return s;
}

struct GroupRow {
  int length, count, first;
  bool operator==(const GroupRow&) const = default;
};

// The loop is bounded by m.count, so merging nothing yields an empty vector, which is what the
// empty input case compares against.
std::vector<GroupRow> Groups(const part1d_array_merged& m) {
  std::vector<GroupRow> out;
  for (int i = 0; i < m.count; ++i) out.push_back({m[i].length, m[i].count, m[i].first});
  return out;
}

TEST(MergeParts, GroupsOnlyNeighbouringEqualPieces) {
  struct Case {
    const char* name;
    std::vector<part1d> pieces;
    std::vector<GroupRow> expected;
  };
  const std::vector<Case> cases = {
      {"five 7s then five 2s",
       {Piece(7), Piece(7), Piece(7), Piece(7), Piece(7), Piece(2), Piece(2), Piece(2), Piece(2),
        Piece(2)},
       {{7, 5, 0}, {2, 5, 5}}},
      {"values within 1e-6 are equal", {Piece(5, 1.0), Piece(5, 1.0000005)}, {{5, 2, 0}}},
      {"values further apart split", {Piece(5, 1.0), Piece(5, 1.00001)}, {{5, 1, 0}, {5, 1, 1}}},
      {"A B A stays three groups",
       {Piece(4), Piece(3), Piece(4)},
       {{4, 1, 0}, {3, 1, 1}, {4, 1, 2}}},
      {"empty input", {}, {}},
  };
  for (const Case& c : cases) {
    part1d_array parts;
    parts.Allocate(static_cast<int32_t>(c.pieces.size()));
    for (size_t i = 0; i < c.pieces.size(); ++i) parts[static_cast<int32_t>(i)] = c.pieces[i];
    part1d_array_merged merged;
    MergeParts(parts, merged);
    EXPECT_EQ(Groups(merged), c.expected) << c.name;
  }
}

// The nine bars form the runs 0 to 5, 6 to 7 and 8, so each first is the sum of the counts before
// it: 0, 6 and 8.
TEST(MergeStock, SplitsOnLengthGroupOrCost) {
  stock1d_array stock;
  stock.Allocate(9);
  for (int i = 0; i < 6; ++i) stock[i] = Bar(10, 0, 4.0);
  stock[6] = Bar(10, 1, 4.0);        // other group
  stock[7] = Bar(10, 1, 4.0000005);  // cost within 1e-6
  stock[8] = Bar(10, 1, 5.0);        // other cost
  stock1d_array_merged merged;
  MergeStock(stock, merged);
  ASSERT_EQ(merged.count, 3);
  EXPECT_EQ(merged[0].length, 10);
  EXPECT_EQ(merged[0].count, 6);
  EXPECT_EQ(merged[0].first, 0);
  EXPECT_DOUBLE_EQ(merged[0].cost, 4.0);
  EXPECT_EQ(merged[1].count, 2);
  EXPECT_EQ(merged[1].first, 6);
  EXPECT_EQ(merged[2].first, 8);
  EXPECT_DOUBLE_EQ(merged[2].cost, 5.0);
}

TEST(TActivity, CopyIsIndependentAndResetKeepsSize) {
  TActivity a(3);
  a.stock = 2;
  a.counts = {1, 0, 4};
  a.quantity = 2.5;
  a.filled = 30;
  TActivity b(a);
  // If the two activities shared their counts, this write would show up in a.
  b.counts[0] = 9;
  EXPECT_EQ(a.counts[0], 1);
  EXPECT_EQ(b.stock, 2);
  EXPECT_DOUBLE_EQ(b.quantity, 2.5);

  // Reset zeroes the counts but keeps all three of them, so the activity can be refilled without
  // resizing. The stock index goes back to -1 because 0 is a valid group.
  a.Reset();
  EXPECT_EQ(a.stock, -1);
  EXPECT_EQ(a.group_count, 3);
  EXPECT_EQ(a.counts, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_DOUBLE_EQ(a.quantity + a.filled + a.remaining + a.dual_value, 0.0);

  // Zero groups is a legal size: the copy stays empty and must not allocate, hence the capacity of
  // 0.
  TActivity empty(0);
  TActivity copy(empty);
  EXPECT_EQ(copy.group_count, 0);
  EXPECT_EQ(copy.counts.capacity(), 0u);
}

}  // namespace
}  // namespace segra
