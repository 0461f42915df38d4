// The exact fill takes a run of equal lengths in one pass per copy over the
// totals the copy before reached, and skips its tables when every candidate
// fits: both must choose what the plain subset sum (one pass over all reached
// totals per piece) chooses, and the tables must stay within what the pieces
// can reach.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "singlebar/single_bar_optimization.h"

namespace segra {
namespace {

struct Outcome {
  std::vector<int32_t> pattern;  // candidate positions, as placed
  double waste = 0, end_cut = 0, gross_remainder = 0, value = 0;
};

// The subset sum as plainly as it can be written: every piece in order claims
// each unclaimed total one piece past a total reached before it.
Outcome PlainSubsetSum(const std::vector<part1d>& pieces, int32_t bar, int32_t saw, int32_t lo,
                       int32_t hi) {
  std::vector<int32_t> owner(static_cast<size_t>(bar) + 1, -1);
  std::vector<uint8_t> reached(static_cast<size_t>(bar) + 1, 0);
  reached[0] = 1;
  for (size_t i = 0; i < pieces.size() && !reached[static_cast<size_t>(bar)]; ++i) {
    const std::vector<uint8_t> before = reached;
    for (int64_t b = 0; b <= bar; ++b) {
      if (!before[static_cast<size_t>(b)]) continue;
      const int64_t t = b == 0 ? pieces[i].length : b + pieces[i].length + saw;
      if (t > bar || owner[static_cast<size_t>(t)] != -1) continue;
      owner[static_cast<size_t>(t)] = static_cast<int32_t>(i);
      reached[static_cast<size_t>(t)] = 1;
    }
  }
  int32_t chosen = 0;
  for (int32_t b = bar; b >= 1; --b) {
    if (reached[static_cast<size_t>(b)] && !(lo < bar - b && bar - b < hi)) {
      chosen = b;
      break;
    }
  }
  Outcome out;
  double s = 0;
  for (int64_t b = chosen; b > 0;) {
    const part1d& p = pieces[static_cast<size_t>(owner[static_cast<size_t>(b)])];
    out.pattern.push_back(owner[static_cast<size_t>(b)]);
    out.value += p.value;
    s += p.length;
    b -= p.length + saw;
  }
  out.waste = static_cast<double>(bar) - chosen - saw;
  out.end_cut = saw;
  if (out.waste < 0) {
    out.waste = 0;
    out.end_cut = bar - chosen;
  }
  out.gross_remainder = bar - s;
  return out;
}

Outcome Fill(TSingleBarOptimization& o, std::vector<part1d> pieces) {
  std::vector<PartPlacement> placements(pieces.size());
  const int32_t count = o.FillExact(pieces.data(), static_cast<int32_t>(pieces.size()), placements.data());
  Outcome out;
  for (int32_t k = 0; k < count; ++k) out.pattern.push_back(placements[static_cast<size_t>(k)].part);
  out.waste = o.waste;
  out.end_cut = o.end_cut;
  out.gross_remainder = o.gross_remainder;
  out.value = o.value;
  return out;
}

TEST(ExactFill, RunsOfEqualLengthsChooseWhatThePlainSubsetSumChooses) {
  // Few distinct lengths in runs (the case the runs speed up), runs split by
  // other lengths, exact fills, windows and leftovers below a saw width.
  std::mt19937 rng(2024);
  TSingleBarOptimization o;  // reused: stale tables must not leak into a fill
  for (int c = 0; c < 400; ++c) {
    const int32_t bar = 20 + static_cast<int32_t>(rng() % 400);
    const int32_t saw = static_cast<int32_t>(rng() % 4);
    const int distinct = 1 + static_cast<int>(rng() % 4);
    std::vector<int32_t> lengths;
    for (int d = 0; d < distinct; ++d) lengths.push_back(1 + static_cast<int32_t>(rng() % (bar / 2)));
    std::vector<part1d> pieces;
    const int n = 1 + static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) {
      part1d p;
      // Mostly repeating the previous length, so that runs form.
      p.length = (i > 0 && rng() % 3 != 0) ? pieces.back().length : lengths[rng() % lengths.size()];
      p.value = 1 + static_cast<double>(rng() % 5);
      pieces.push_back(p);
    }
    int32_t lo = 0, hi = 0;
    if (c % 4 == 1) {
      lo = static_cast<int32_t>(rng() % 30);
      hi = lo + 1 + static_cast<int32_t>(rng() % 60);
    }
    o.stock_length = bar;
    o.saw_width = saw;
    o.forbidden_leftover_min = lo;
    o.forbidden_leftover_max = hi;
    const Outcome want = PlainSubsetSum(pieces, bar, saw, lo, hi);
    const Outcome got = Fill(o, pieces);
    std::ostringstream where;
    where << "case " << c << ": bar " << bar << ", saw " << saw << ", window " << lo << ".." << hi
          << ", pieces";
    for (const part1d& p : pieces) where << ' ' << p.length;
    EXPECT_EQ(got.pattern, want.pattern) << where.str();
    EXPECT_EQ(got.waste, want.waste) << where.str();
    EXPECT_EQ(got.end_cut, want.end_cut) << where.str();
    EXPECT_EQ(got.gross_remainder, want.gross_remainder) << where.str();
    EXPECT_EQ(got.value, want.value) << where.str();
  }
}

TEST(ExactFill, TablesStayWithinWhatThePiecesReach) {
  struct Case {
    const char* what;
    std::vector<int32_t> pieces;
    int32_t lo, hi;        // forbidden leftover window
    size_t most_entries;   // bound on the tables' size
  };
  const int32_t bar = 60000000;
  const Case cases[] = {
      {"one piece on a long bar: no table at all", {1000}, 0, 0, 0},
      {"pieces that all fit: no table at all", {1000, 1000, 700}, 0, 0, 0},
      // All fit, but their leftover is refused: the search needs totals only
      // up to the sum of the pieces and the cuts between them.
      {"all fit, leftover refused", {1000, 1000, 700}, 59000000, 59999000, 2700 + 2 * 5 + 1},
  };
  for (const Case& c : cases) {
    TSingleBarOptimization o;
    o.stock_length = bar;
    o.saw_width = 5;
    o.forbidden_leftover_min = c.lo;
    o.forbidden_leftover_max = c.hi;
    std::vector<part1d> pieces;
    for (int32_t l : c.pieces) {
      part1d p;
      p.length = l;
      pieces.push_back(p);
    }
    std::vector<PartPlacement> placements(pieces.size());
    const int32_t count = o.FillExact(pieces.data(), static_cast<int32_t>(pieces.size()), placements.data());
    EXPECT_LE(o.reachable.capacity(), c.most_entries) << c.what;
    EXPECT_LE(o.reached_by.capacity(), c.most_entries) << c.what;
    EXPECT_LE(o.reached_list.capacity(), c.most_entries) << c.what;
    if (c.hi == 0) {
      EXPECT_EQ(count, static_cast<int32_t>(c.pieces.size())) << c.what;
    }
  }
}

}  // namespace
}  // namespace segra
