/*
 * Lays short lists of mitred and square pieces on a bar with FillInOrder and checks which pieces
 * land, how they are turned and how much bar they use. The fill tests build pieces and a Bar, pass
 * them through Fill, and compare the placements and the lengths that the fill writes into the
 * chromosome. Some of them hand that chromosome on to BarLeftover, so the fill has to come first.
 * The last test takes TrailingAngle alone, the rule for how the three turns change the cut that
 * the next piece meets.
 */
#include "singlebar/fill_in_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "singlebar/single_bar_optimization.h"

namespace segra {
namespace {

// Angles are in degrees, with 90 for a square cut. While no flag is set, a1 is the end that leads
// and a2 the end that trails.
part1d Piece(int32_t length, double a1, double a2) {
  part1d p;
  p.length = length;
  p.angle1 = a1;
  p.angle2 = a2;
  return p;
}

// With the default height of 100 a nested 45 degree joint saves 100 / tan 45 = 100 of bar, while
// saw and allowance add nothing until a test sets them. A max_parts of 0 means no limit.
struct Bar {
  int32_t length = 3000;
  int32_t saw = 0;
  int32_t height = 100;
  double allowance = 0.0;
  int32_t max_parts = 0;
};

// Lays `order` (positions in `pieces`) and returns the placements.
struct FillResult {
  std::vector<PartPlacement> placements;
  // Carries the order into the fill, and parts_length, used_length and net_length out of it.
  Chromosome1D chromosome;
};

FillResult Fill(const TSingleBarOptimization& o, const std::vector<part1d>& pieces,
                std::vector<int32_t> order, const Bar& bar, uint8_t first_flag = 0) {
  FillResult r;
  r.chromosome.order = std::move(order);
  r.chromosome.first_flag = first_flag;
  // The fill writes through a raw pointer, so the buffer needs a slot for each entry of the order
  // before the call. Skipped pieces leave slots unused at the end, and the resize to the returned
  // count cuts them off.
  r.placements.assign(r.chromosome.order.size(), PartPlacement{});
  const int32_t n = static_cast<int32_t>(r.chromosome.order.size());
  const int32_t count = FillInOrder(o, n, pieces.data(), r.chromosome, r.placements.data(),
                                    bar.max_parts, bar.allowance, bar.saw, bar.length, bar.height,
                                    1e-6);
  r.placements.resize(static_cast<size_t>(count));
  return r;
}

// Gives three digits per laid piece for mirrored, reversed and swapped, so "000 100" is an
// unturned piece followed by a mirrored one.
std::string FlagsOf(const std::vector<PartPlacement>& placements) {
  std::string s;
  for (const PartPlacement& p : placements) {
    if (!s.empty()) s += ' ';
    s += std::to_string(p.mirrored) + std::to_string(p.reversed) + std::to_string(p.swapped);
  }
  return s;
}

std::vector<int32_t> PartsOf(const std::vector<PartPlacement>& placements) {
  std::vector<int32_t> parts;
  for (const PartPlacement& p : placements) parts.push_back(p.part);
  return parts;
}

// Unturned, such a piece leads and trails with 45, and two of them in a row do not nest. A
// mirrored or reversed one shows 135 at both ends and fits between two unturned ones.
const std::vector<part1d> kThreeMitred = {Piece(1000, 45, 45), Piece(1000, 45, 45),
                                          Piece(1000, 45, 45)};

// The first piece takes its full 1000 and the next two 1000 - 100 each, which gives 2800.
// parts_length adds the plain lengths and stays 3000.
TEST(FillInOrder, NestsThreeMitredPiecesAlternatingTheirTurn) {
  TSingleBarOptimization o;
  const FillResult r = Fill(o, kThreeMitred, {0, 1, 2}, Bar{});
  EXPECT_EQ(FlagsOf(r.placements), "000 100 000");
  EXPECT_EQ(r.chromosome.parts_length, 3000);
  EXPECT_NEAR(r.chromosome.used_length, 2800.0, 1e-9);
  EXPECT_NEAR(r.chromosome.net_length, 2800.0, 1e-9);
  double leftover = 0.0;
  double gross = 0.0;
  BarLeftover(3000, 0, r.chromosome, leftover, gross);
  EXPECT_NEAR(leftover, 200.0, 1e-9);
  EXPECT_NEAR(gross, 200.0, 1e-9);
}

TEST(FillInOrder, ChargesSlantedSawCutsAlongTheBar) {
  TSingleBarOptimization o;
  Bar bar;
  bar.saw = 5;
  const FillResult r = Fill(o, kThreeMitred, {0, 1, 2}, bar);
  ASSERT_EQ(r.placements.size(), 3u);
  // A blade of width 5 that crosses at 45 degrees takes 5 / cos 45 = 7.0711 along the bar, and the
  // nested joint gives back 100.
  const double later = 1000.0 + 5.0 / std::cos(45.0 * 3.141592653589793 / 180.0) - 100.0;
  EXPECT_NEAR(later, 907.0711, 1e-4);
  EXPECT_NEAR(r.chromosome.used_length, 1000.0 + 2 * later, 1e-9);
  EXPECT_NEAR(r.chromosome.used_length, 2814.1421, 1e-4);
  double leftover = 0.0;
  double gross = 0.0;
  // The leftover also gives up one straight saw width at the end of the bar: 3000 - 2814.1421 - 5
  // = 180.8579.
  BarLeftover(3000, 5, r.chromosome, leftover, gross);
  EXPECT_NEAR(leftover, 180.8579, 1e-4);
}

TEST(FillInOrder, SquarePieceAfterMitreGetsNoOverlapButPaysCutAndAllowance) {
  TSingleBarOptimization o;
  Bar bar;
  bar.saw = 4;
  bar.allowance = 7.0;
  const std::vector<part1d> pieces = {Piece(1000, 45, 45), Piece(500, 90, 90)};
  const FillResult r = Fill(o, pieces, {0, 1}, bar);
  ASSERT_EQ(r.placements.size(), 2u);
  // The mitred side of the joint sets the price of the cut, 4 / cos 45 = 5.6569, although the
  // other side is square. net_length leaves out both the cut and the allowance.
  const double cut = 4.0 / std::cos(45.0 * 3.141592653589793 / 180.0);
  EXPECT_NEAR(r.chromosome.used_length, 1000.0 + 500.0 + cut + 7.0, 1e-9);
  EXPECT_NEAR(r.chromosome.net_length, 1500.0, 1e-9);
}

TEST(FillInOrder, SquarePiecesConsumeLengthPlusOneSawWidthEach) {
  TSingleBarOptimization o;
  Bar bar;
  bar.length = 1000;
  bar.saw = 3;
  const std::vector<part1d> pieces = {Piece(300, 90, 90), Piece(200, 90, 90), Piece(100, 90, 90)};
  const FillResult r = Fill(o, pieces, {0, 1, 2}, bar);
  ASSERT_EQ(r.placements.size(), 3u);
  // Three pieces have two joints, so 600 + 2 x 3. The leftover below takes off a third saw width
  // for the end cut, and the gross value ignores the saw.
  EXPECT_DOUBLE_EQ(r.chromosome.used_length, 606.0);
  double leftover = 0.0;
  double gross = 0.0;
  BarLeftover(1000, 3, r.chromosome, leftover, gross);
  EXPECT_DOUBLE_EQ(leftover, 1000.0 - 600.0 - 3 * 3);
  EXPECT_DOUBLE_EQ(gross, 400.0);
}

TEST(FillInOrder, SkipsWhatDoesNotFitAndHonoursLimitAndTerminator) {
  TSingleBarOptimization o;
  // Pieces 0 and 1 together need 1100 of 1000, so 1 is passed over and 2 brings the total to 900.
  // Piece 3 would then fill the bar to exactly 1000, so in the second case it is the limit of 2
  // that keeps it out.
  const std::vector<part1d> pieces = {Piece(600, 90, 90), Piece(500, 90, 90), Piece(300, 90, 90),
                                      Piece(100, 90, 90)};
  Bar bar;
  bar.length = 1000;
  struct Case {
    const char* name;
    std::vector<int32_t> order;
    int32_t max_parts;
    std::vector<int32_t> laid;
  };
  const Case cases[] = {
      {"a long piece is skipped, a later short one still laid", {0, 1, 2}, 0, {0, 2}},
      {"the limit skips entries that would fit", {0, 2, 3}, 2, {0, 2}},
      {"-1 ends the order", {0, -1, 2, 3}, 0, {0}},
  };
  for (const Case& c : cases) {
    bar.max_parts = c.max_parts;
    EXPECT_EQ(PartsOf(Fill(o, pieces, c.order, bar).placements), c.laid) << c.name;
  }
}

// No joint decides the turn of a first piece, so the distance from 90 does. In a 30/60 piece the
// 60 end is the squarer one and goes first, which leaves the steeper slant for the joint with the
// next piece.
TEST(FillInOrder, FirstPieceLeadsWithItsSquarerEnd) {
  TSingleBarOptimization o;
  // Reversed exactly when the first end is the more slanted one.
  EXPECT_EQ(FlagsOf(Fill(o, {Piece(500, 30, 60)}, {0}, Bar{}).placements), "010");
  EXPECT_EQ(FlagsOf(Fill(o, {Piece(500, 60, 30)}, {0}, Bar{}).placements), "000");
}

TEST(FillInOrder, EqualConsumptionTakesTheSecondEndWhenItIsSquarer) {
  TSingleBarOptimization o;
  // After a trailing 60, leading with 30 or with 60 waives the allowance and
  // overlaps by h / tan(60) either way: the tie goes to the second end (60).
  const std::vector<part1d> pieces = {Piece(1000, 90, 60), Piece(800, 30, 60)};
  Bar bar;
  // Were the allowance charged on this joint, used_length would lie 5 above the expected 1742.265.
  bar.allowance = 5.0;
  const FillResult r = Fill(o, pieces, {0, 1}, bar);
  ASSERT_EQ(r.placements.size(), 2u);
  EXPECT_EQ(FlagsOf(r.placements), "000 010");
  EXPECT_NEAR(r.chromosome.used_length, 1800.0 - 100.0 / std::tan(60.0 * 3.141592653589793 / 180.0),
              1e-9);
}

// A 45/45 piece has two looks: 45 at both ends, or 135 at both after a mirror or a reverse; a swap
// changes neither. Neighbours must alternate between the looks to save 100 per joint, so different
// flags reach the same 2800. In the single-switch cases first_flag picks the starting look, and
// with no switch on it has no effect.
TEST(FillInOrder, OrientationSwitchesChooseTheVariant) {
  struct Case {
    const char* name;
    int m, r, s;
    uint8_t first_flag;
    const char* flags;
    double used;
  };
  const Case cases[] = {
      {"full", 1, 1, 1, 0, "000 100 000", 2800},
      {"mirror and reverse", 1, 1, 0, 0, "010 000 100", 2800},
      {"mirror and swap", 1, 0, 1, 0, "101 000 100", 2800},
      {"reverse and swap", 0, 1, 1, 0, "010 000 011", 2800},
      {"mirror only", 1, 0, 0, 0, "000 100 000", 2800},
      {"mirror only, first piece mirrored", 1, 0, 0, 1, "100 000 100", 2800},
      {"reverse only", 0, 1, 0, 0, "000 010 000", 2800},
      {"reverse only, first piece reversed", 0, 1, 0, 1, "010 000 010", 2800},
      {"swap only cannot nest 45/45 pieces", 0, 0, 1, 0, "000 000 000", 3000},
      {"none", 0, 0, 0, 1, "000 000 000", 3000},
  };
  for (const Case& c : cases) {
    TSingleBarOptimization o;
    o.allow_mirrored = c.m;
    o.allow_reversed = c.r;
    o.allow_swapped = c.s;
    const FillResult r = Fill(o, kThreeMitred, {0, 1, 2}, Bar{}, c.first_flag);
    EXPECT_EQ(FlagsOf(r.placements), c.flags) << c.name;
    EXPECT_NEAR(r.chromosome.used_length, c.used, 1e-9) << c.name;
  }
}

// Swap exchanges the ends but keeps their angles, so here a joint can nest only if 45 and 135
// already meet, adding up to 180. Both plans then need 1000 + 1000 - 100 = 1900, with the
// allowance of 3 waived.
TEST(FillInOrder, FixedOrientationsNestOnlyWhenTheRawCutsAreComplementary) {
  TSingleBarOptimization o;
  o.allow_mirrored = 0;
  o.allow_reversed = 0;
  o.allow_swapped = 1;
  Bar bar;
  bar.allowance = 3.0;
  // 45/135 pieces: a trailing 135 meets a leading 45 (nested, no allowance);
  // swapping the second piece would lead with 135 against 135.
  const std::vector<part1d> pieces = {Piece(1000, 45, 135), Piece(1000, 45, 135)};
  const FillResult r = Fill(o, pieces, {0, 1}, bar);
  EXPECT_EQ(FlagsOf(r.placements), "000 000");
  EXPECT_NEAR(r.chromosome.used_length, 1900.0, 1e-9);
  // Swapped 45/135 piece after the same trailing 135 would cost the allowance
  // and overlap nothing; only swap can nest a 135/45 piece.
  const std::vector<part1d> turned = {Piece(1000, 45, 135), Piece(1000, 135, 45)};
  const FillResult t = Fill(o, turned, {0, 1}, bar);
  EXPECT_EQ(FlagsOf(t.placements), "000 001");
  EXPECT_NEAR(t.chromosome.used_length, 1900.0, 1e-9);
}

// Mirror turns an angle a into 180 - a, swap exchanges the ends, and reverse does both. Mirroring
// 30/60 gives 150/120, reversing that gives 60/30, so 30 trails; a swap on top brings 60 back to
// the trailing end.
TEST(TrailingAngle, AppliesMirrorThenReverseThenSwap) {
  const part1d p = Piece(100, 30, 60);
  struct Case {
    uint8_t m, r, s;
    double trailing;
  };
  const Case cases[] = {{0, 0, 0, 60}, {1, 0, 0, 120}, {0, 1, 0, 150}, {0, 0, 1, 30},
                        {1, 1, 0, 30}, {1, 1, 1, 60}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(TrailingAngle(c.m, c.r, c.s, p), c.trailing)
        << int(c.m) << int(c.r) << int(c.s);
}

}  // namespace
}  // namespace segra
