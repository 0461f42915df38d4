#pragma once
// The angle-aware fill: lays pieces onto one bar in a given order and decides,
// piece by piece, whether each still fits and in which orientation it is cut.
//
// Geometry: two neighbouring pieces whose facing cuts are slanted overlap along
// the bar by h / tan(angle) (h = profile height); a saw cut behind a slanted
// trailing end removes saw / cos(90 - angle) of bar length; a joint whose two
// acute angles neither match nor add up to 90 costs `joint_allowance`.
// The fill is a single pass that allocates nothing.

#include <cstdint>
#include <vector>

#include "records.h"

namespace segra {

class TSingleBarOptimization;

// One piece order with the measures of its last fill. Also the genetic
// search's individual.
struct Chromosome1D {
  std::vector<int32_t> order;  // candidate positions in cutting order; -1 ends it early
  int64_t parts_length = 0;    // sum of the lengths of the pieces laid
  uint8_t first_flag = 0;      // orientation of the first piece in the one-switch fills
  double net_length = 0.0;     // sum of (length - overlap with the previous piece)
  double used_length = 0.0;    // bar length consumed: lengths, cuts, allowances, minus overlaps
};

// The angle at the trailing end of a piece placed with these flags: mirror,
// then reverse, then swap, as in EffectiveAngles. Degrees, 0..180.
double TrailingAngle(uint8_t mirrored, uint8_t reversed, uint8_t swapped, const part1d& piece);

// What is left of a bar of length L after the fill, assuming one more saw cut
// after the last piece: leftover = max(0, L - used_length - saw_width);
// gross_remainder = L - net_length.
void BarLeftover(int32_t bar_length, int32_t saw_width, const Chromosome1D& chromosome,
                 double& leftover, double& gross_remainder);

// Lays the first n entries of chromosome.order (stopping at a -1 entry) onto a
// bar of length `bar_length`, reading only length and angles of
// candidates[order[i]]. The first piece is placed without a fit test; every
// later piece is placed in the orientation that fits and consumes least (or is
// skipped when it fits in none, or when `max_parts_per_bar` (> 0) pieces are
// already laid). The optimiser's allow_mirrored / allow_reversed /
// allow_swapped choose which orientation flags may be used. Writes one
// placement per piece laid (`part` = the order entry) into `placements`, which
// needs room for n entries, sets the chromosome's parts_length, net_length and
// used_length, and returns the number of placements written. Every tolerance
// comparison uses `tolerance` (0 = relative, see SameValue).
// `least_consumption`, when given, is a lower bound on the bar length any
// candidate can consume (LeastConsumption): the fill stops once less is left.
int32_t FillInOrder(const TSingleBarOptimization& optimiser, int32_t n, const part1d* candidates,
                    Chromosome1D& chromosome, PartPlacement* placements,
                    int32_t max_parts_per_bar, double joint_allowance, int32_t saw_width,
                    int32_t bar_length, int32_t profile_height, double tolerance,
                    double least_consumption = -1e300);

// The least bar length one of the n candidates can consume in a fill: its
// length less the most its ends can overlap with neighbours (saw cuts and
// allowances only add to it).
double LeastConsumption(const part1d* candidates, int32_t n, int32_t profile_height);

}  // namespace segra
