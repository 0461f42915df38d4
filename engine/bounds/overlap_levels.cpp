/*
 * Thins a list of overlaps to a few distinct levels, spread evenly by rank, and finds an overlap's
 * level by scanning upwards; one below the lowest level still gets level 0.
 */
#include "bounds/overlap_levels.h"

#include <algorithm>

namespace segra {

int32_t OverlapLevels::Of(double overlap) const {
  int32_t level = 0;
  while (static_cast<size_t>(level) + 1 < overlaps.size() && overlaps[static_cast<size_t>(level) + 1] <= overlap)
    ++level;
  return level;
}

OverlapLevels LevelsOf(std::vector<double> overlaps, size_t max_levels) {
  std::sort(overlaps.begin(), overlaps.end());
  overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());
  OverlapLevels levels;
  // Six distinct overlaps and four levels pick ranks 0, 1, 3 and 4.
  for (size_t k = 0; k < max_levels && k < overlaps.size(); ++k)
    levels.overlaps.push_back(overlaps[k * overlaps.size() / std::min(max_levels, overlaps.size())]);
  return levels;
}

}  // namespace segra
