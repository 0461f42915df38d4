/*
 * Checks the planner's building blocks against values worked out by hand: tolerant comparison of
 * doubles, the random generator, part and stock equality, the length sort, the angle rules and the
 * two containers. The tests share no state, and a small helper builds the parts they need. Exact
 * draws and tie orders are pinned as well as general properties, so a change that still sorts
 * correctly can fail here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compare.h"
#include "random.h"
#include "records.h"

namespace segra {
namespace {

TEST(SameValue, ToleranceTable) {
  struct Case {
    double a, b, eps;
    bool same;
  };
  // With eps 0 the allowance grows with the values: near 1000 it is 1e-9, so a gap of 5e-10 passes
  // and 1e-6 fails. A positive eps is not scaled: at 3.0 a gap of 2e-5 fails against 1e-5, though
  // 3 * 1e-5 would have let it pass.
  const Case cases[] = {
      {0.0, 1e-13, 0.0, true},                  // floor of the relative form
      {1000.0, 1000.0000000005, 0.0, true},     // eps scales to 1e-9
      {1000.0, 1000.000001, 0.0, false},
      {100.0, 100.000001, 1e-5, true},
      {3.0, 3.00002, 1e-5, false},
      {-2.0, -2.0, 0.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameValue(c.a, c.b, c.eps), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(SameValue(c.b, c.a, c.eps), c.same) << "symmetry " << c.a << " vs " << c.b;
  }
}

TEST(CompareValue, OrdersOutsideTolerance) {
  EXPECT_EQ(CompareValue(1.0, 2.0, 1e-5), -1);
  EXPECT_EQ(CompareValue(2.0, 1.0, 1e-5), 1);
  EXPECT_EQ(CompareValue(2.0, 2.000001, 1e-5), 0);
}

TEST(TRandom, FollowsTheFixedRecurrence) {
  TRandom r;
  // The discarded draw turns seed 0 into 0 * 22695477 + 1 = 1.
  r.Seed(0);  // state 1 after the discarded draw
  EXPECT_EQ(r.state, 1u);
  // 1 * 22695477 + 1 = 22695478; >> 16 = 346; & 0x7FFF = 346.
  EXPECT_EQ(r.Draw(), 346);
  TRandom a, b;
  a.Seed(12345);
  b.Seed(12345);
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Draw();
    ASSERT_EQ(x, b.Draw());
    ASSERT_GE(x, 0);
    ASSERT_LE(x, 32767);
  }
}

part1d Piece(int length, double a1, double a2, double value = 0.0) {
  part1d p;
  p.length = length;
  p.angle1 = a1;
  p.angle2 = a2;
  p.value = value;
  return p;
}

TEST(SamePart, ComparesLengthAnglesAndValueOnly) {
  // The angle tolerance lies between these two cases: a gap of 5e-7 degrees counts as equal, 1e-5
  // does not.
  EXPECT_TRUE(SamePart(Piece(500, 45, 90), Piece(500, 45.0000005, 90)));
  EXPECT_FALSE(SamePart(Piece(500, 45, 90), Piece(500, 45.00001, 90)));
  EXPECT_FALSE(SamePart(Piece(500, 45, 90), Piece(501, 45, 90)));
  EXPECT_FALSE(SamePart(Piece(500, 45, 90, 1.0), Piece(500, 45, 90, 2.0)));
  part1d p = Piece(500, 45, 90), q = Piece(500, 45, 90);
  q.id = 9;
  q.group = 3;
  q.index = 4;
  EXPECT_TRUE(SamePart(p, q));
}

TEST(SameStock, GroupMattersIdDoesNot) {
  stock1d s{6000, 0, 1, 0, 2.0}, t{6000, 0, 2, 5, 2.0000001};
  EXPECT_TRUE(SameStock(s, t));
  t.group = 1;
  EXPECT_FALSE(SameStock(s, t));
}

TEST(SortPartsByLength, SortsAscendingWithTheSpecifiedTieOrder) {
  std::vector<part1d> items;
  const int lengths[] = {7, 2, 7, 2, 2};
  for (int i = 0; i < 5; ++i) {
    part1d p = Piece(lengths[i], 90, 90);
    p.index = i;
    items.push_back(p);
  }
  // By index, the first partition swaps 0 with 4 and 2 with 3, giving 4 1 3 | 2 0. Sorting each
  // side swaps its ends, equal lengths included, which gives 3 1 4 | 0 2.
  SortPartsByLength(items, 0, 4);
  std::vector<int> got_len, got_index;
  for (const part1d& p : items) {
    got_len.push_back(p.length);
    got_index.push_back(p.index);
  }
  EXPECT_EQ(got_len, (std::vector<int>{2, 2, 2, 7, 7}));
  // Hand-run of the Hoare partition: pivot 7 (position 2); the ties come out
  // in this order, which later steps see.
  EXPECT_EQ(got_index, (std::vector<int>{3, 1, 4, 0, 2}));
}

TEST(SortPartsByLength, LeavesTrivialRangesAlone) {
  // The items start out of order, so a sort that strayed outside the one-item or empty range would
  // show.
  std::vector<part1d> items = {Piece(5, 90, 90), Piece(3, 90, 90)};
  SortPartsByLength(items, 1, 1);
  SortPartsByLength(items, 1, 0);
  EXPECT_EQ(items[0].length, 5);
  EXPECT_EQ(items[1].length, 3);
}

TEST(SortPartsByLength, HandlesLargeAdversarialInputWithoutDeepRecursion) {
  std::vector<part1d> items;
  // Odd positions rise while even ones fall: 200000, 1, 199998, 3 and so on.
  for (int i = 0; i < 200000; ++i) items.push_back(Piece(i % 2 ? i : 200000 - i, 90, 90));
  SortPartsByLength(items, 0, static_cast<int>(items.size()) - 1);
  for (size_t i = 1; i < items.size(); ++i) ASSERT_LE(items[i - 1].length, items[i].length);
}

TEST(EffectiveAngles, AppliesMirrorThenReverseThenSwap) {
  const part1d p = Piece(100, 30, 60);
  struct Case {
    PartPlacement flags;
    double a1, a2;
  };
  // Mirroring takes each angle from 180; reversing does that and also exchanges the two ends. Both
  // together turn 30/60 into 150/120 and then 60/30, a plain exchange, which the swap flag undoes.
  const Case cases[] = {
      {{0, 0, 0, 0}, 30, 60},   {{1, 0, 0, 0}, 150, 120}, {{0, 1, 0, 0}, 120, 150},
      {{0, 0, 1, 0}, 60, 30},   {{1, 1, 0, 0}, 60, 30},   {{1, 1, 1, 0}, 30, 60},
  };
  for (const Case& c : cases) {
    double a1, a2;
    EffectiveAngles(p, c.flags, a1, a2);
    EXPECT_DOUBLE_EQ(a1, c.a1);
    EXPECT_DOUBLE_EQ(a2, c.a2);
  }
}

TEST(RecordArray, AllocatesDefaultRecordsAndFreesOldOnes) {
  stock1d_array s;
  ASSERT_TRUE(s.Allocate(3));
  s[1].length = 99;
  // The smaller allocation must not keep the 99 written before it: records start again from their
  // defaults.
  ASSERT_TRUE(s.Allocate(2));
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s[1].length, 0);
  EXPECT_EQ(s[1].cost, 1.0);
  part1d_array p;
  ASSERT_TRUE(p.Allocate(1));
  EXPECT_EQ(p[0].angle1, 90.0);
  EXPECT_EQ(p[0].angle2, 90.0);
  // Allocating zero records succeeds but leaves no array behind.
  ASSERT_TRUE(p.Allocate(0));
  EXPECT_EQ(p.count, 0);
  EXPECT_FALSE(p.Exists());
}

TEST(TLista, RemoveAtHandsBackTheItemAndIgnoresBadIndexes) {
  TLista<int> list;
  EXPECT_EQ(list.RemoveAt(0), nullptr);
  EXPECT_EQ(list.ItemAt(0), nullptr);
  list.Append(std::make_unique<int>(1));
  list.Append(std::make_unique<int>(2));
  list.Append(std::make_unique<int>(3));
  EXPECT_EQ(list.RemoveAt(3), nullptr);
  EXPECT_EQ(list.count(), 3);
  auto last = list.RemoveAt(2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, 3);
  // Removing the first item moves the rest down, so 2 is now at index 0.
  auto first = list.RemoveAt(0);
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*list.ItemAt(0), 2);
  EXPECT_EQ(list.ItemAt(1), nullptr);
  TLista<int> other;
  other.Append(std::make_unique<int>(4));
  // The items move over rather than being copied, which leaves the source list empty.
  list.AppendAll(other);
  EXPECT_EQ(other.count(), 0);
  EXPECT_EQ(*list.ItemAt(1), 4);
}

}  // namespace
}  // namespace segra
