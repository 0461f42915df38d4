#pragma once
// The job the improvement search works on: the pieces merged into types
// (equal sizes with their counts) and the stock merged into kinds (equal
// length and cost with their supply), so that its work never grows with the
// number of equal pieces.

#include <cstdint>
#include <vector>

#include "records.h"

namespace segra {

class TSegra;

struct PieceType {
  int64_t size = 0;             // what one piece takes of a kind's capacity
  int32_t length = 0;           // the piece length (every piece of the type has it)
  std::vector<int32_t> pieces;  // positions in the piece list, in its order
  int32_t count() const { return static_cast<int32_t>(pieces.size()); }
};

struct StockKind {
  int32_t length = 0;
  int64_t capacity = 0;          // a pattern whose sizes add up to at most this fits
  double cost = 0.0;             // what one bar costs under the objective
  std::vector<int32_t> records;  // positions in the stock ordering, in its order
  int32_t supply() const { return static_cast<int32_t>(records.size()); }
};

struct CuttingJob {
  std::vector<PieceType> types;  // falling size, ties by first position
  std::vector<StockKind> kinds;  // rising length, then rising cost
  // Every plan's cost is a multiple of this (the greatest common divisor of
  // the kinds' costs when they are whole), so a bound may be rounded up to
  // it; 0 when costs are not whole.
  double cost_unit = 0.0;
  int64_t total_length = 0;  // of the pieces the job holds
};

// The square-cut job of pieces P on the stock ordering K, with the engine's
// saw width (each piece and each bar grow by one cut, so n pieces with n - 1
// cuts between them fit a bar exactly when their grown sizes fit the grown
// bar) and objective (0: a bar costs its length; 1: its cost). Pieces shorter
// than 1 or longer than every bar are left out. False when the job has
// nothing to cut.
bool BuildCuttingJob(const TSegra& engine, const part1d_array& P, const stock1d_array& K, CuttingJob& job);

}  // namespace segra
