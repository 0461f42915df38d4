#include "records.h"

#include <utility>

#include "compare.h"

namespace segra {

void EffectiveAngles(const part1d& piece, const PartPlacement& placement, double& a1, double& a2) {
  a1 = piece.angle1;
  a2 = piece.angle2;
  if (placement.mirrored) {
    a1 = 180.0 - a1;
    a2 = 180.0 - a2;
  }
  if (placement.reversed) {
    const double first = 180.0 - a2;
    a2 = 180.0 - a1;
    a1 = first;
  }
  if (placement.swapped) std::swap(a1, a2);
}

bool SamePart(const part1d& p, const part1d& q) {
  return p.length == q.length && SameValue(p.angle1, q.angle1, 1e-6) &&
         SameValue(p.angle2, q.angle2, 1e-6) && SameValue(p.value, q.value, 1e-6);
}

bool SameStock(const stock1d& s, const stock1d& t) {
  return s.length == t.length && s.group == t.group && SameValue(s.cost, t.cost, 1e-6);
}

void SortPartsByLength(std::vector<part1d>& items, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const int32_t pivot = items[static_cast<size_t>((lo + hi) / 2)].length;
    int32_t i = lo;
    int32_t j = hi;
    do {
      while (items[static_cast<size_t>(i)].length < pivot) ++i;
      while (items[static_cast<size_t>(j)].length > pivot) --j;
      if (i <= j) {
        std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // lo..j and i..hi are disjoint, so sorting them in either order gives the
    // same result; recursing into the smaller one bounds the stack depth.
    if (j - lo < hi - i) {
      if (lo < j) SortPartsByLength(items, lo, j);
      lo = i;
    } else {
      if (i < hi) SortPartsByLength(items, i, hi);
      hi = j;
    }
  }
}

}  // namespace segra
