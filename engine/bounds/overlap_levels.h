#pragma once
// Levels of overlap for the relaxations of mitred jobs: a few of the pieces'
// overlaps (PieceOverlap), the least always among them, each piece at the
// highest level not above its own overlap. A stock kind is priced once per
// level, with the capacity of CapacityBelowOverlap at that level and only the
// pieces up to it: a pattern of pieces whose largest overlap is o falls under
// the level just at or below o, whose capacity it fits. Rounding overlaps
// down to a level only loosens the relaxation. More levels cost more pricing
// for little.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace segra {

struct OverlapLevels {
  std::vector<double> overlaps;  // rising
  // The highest level whose overlap is at most `overlap`.
  int32_t Of(double overlap) const;
};

OverlapLevels LevelsOf(std::vector<double> overlaps, size_t max_levels = 4);

}  // namespace segra
