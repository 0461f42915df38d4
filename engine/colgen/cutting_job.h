#pragma once
// The cutting job column generation works on: the pieces merged into types
// (equal sizes with their counts) and the stock merged into kinds (equal
// length and cost with their supply), so that its work never grows with the
// number of equal pieces; and the rules every pattern obeys.

#include <cstdint>
#include <vector>

#include "colgen/pattern_knapsack.h"
#include "records.h"

namespace segra {

class TSegraInput;

struct PieceType {
  // What one piece takes of a kind's capacity: for mitred pieces the least
  // it can ever take, so a pattern within the capacity may still not fit.
  int64_t size = 0;
  int32_t length = 0;           // the piece length (every piece of the type has it)
  double angle1 = 90.0, angle2 = 90.0;  // and its cut angles
  std::vector<int32_t> pieces;  // positions in the piece list, in its order
  // The bound's overlap level (0 for square pieces): a kind whose
  // `max_level` is below it never takes the type.
  int32_t level = 0;
  int32_t count() const { return static_cast<int32_t>(pieces.size()); }
};

struct StockKind {
  int32_t length = 0;
  int64_t capacity = 0;          // a pattern whose sizes add up to at most this fits
  double cost = 0.0;             // what one bar costs under the objective
  // Positions in the stock ordering, in its order (a level copy lists its
  // kind's: they are the same bars).
  std::vector<int32_t> records;
  // The bound splits a kind by the largest overlap its patterns hold (see
  // lower_bound.cpp): such a kind takes types up to `max_level` only and
  // shares the supply of kind `share` (-1: its own).
  int32_t max_level = INT32_MAX;
  int32_t share = -1;
  int32_t supply() const { return static_cast<int32_t>(records.size()); }
  bool Takes(const PieceType& type) const { return type.level <= max_level; }
};

struct CuttingJob {
  std::vector<PieceType> types;  // falling size, ties by first position
  // Rising length, then rising cost; a kind's level copies (`share`)
  // right after it.
  std::vector<StockKind> kinds;
  // Every plan's cost is a multiple of this (CostUnit), so a bound may be
  // rounded up to it; 0 when it is not known.
  double cost_unit = 0.0;
  int64_t total_length = 0;  // of the pieces the job holds
  // Mitred pieces: a pattern must be laid out with the true geometry
  // (PatternFit) before it is used.
  bool mitred = false;
  // What the pricing enforces itself: the piece limit, and for square
  // pieces the forbidden leftover window on the bar's waste, held as a
  // window on its kind's capacity less its sizes (one cut higher).
  PatternRules rules;
};

// The kind whose supply kind `k` draws on.
inline int32_t SupplyKind(const std::vector<StockKind>& kinds, int32_t k) {
  const int32_t share = kinds[static_cast<size_t>(k)].share;
  return share >= 0 ? share : k;
}

// The job of pieces P on the stock ordering K, with the engine's saw width
// (square pieces: each piece and each bar grow by one cut, so n pieces with
// n - 1 cuts between them fit a bar exactly when their grown sizes fit the
// grown bar; mitred pieces: the least size of bounds/least_size.h, in
// sixteenths of the unit, on kinds split by overlap level), piece
// limit, window and objective (0: a bar costs its length; 1: its cost).
// Pieces shorter than 1 or longer than every bar are left out. False when the
// job has nothing to cut, or a mitred piece might vanish in its overlaps.
bool BuildCuttingJob(const TSegraInput& engine, const part1d_array& P, const stock1d_array& K, CuttingJob& job);

// The greatest common divisor of the kinds' costs when they have at most four
// decimals, else 0.
double CostUnit(const std::vector<StockKind>& kinds);

}  // namespace segra
