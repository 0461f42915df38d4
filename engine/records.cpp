/*
 * Works out the angles a placed piece is really cut with, compares records with a tolerance on
 * their floating-point fields, and orders pieces by length.
 */
#include "records.h"

#include <utility>

#include "compare.h"
#include "quicksort.h"

namespace segra {

void EffectiveAngles(const part1d& piece, const PartPlacement& placement, double& a1, double& a2) {
  a1 = piece.angle1;
  a2 = piece.angle2;
  if (placement.mirrored) {
    a1 = 180.0 - a1;
    a2 = 180.0 - a2;
  }
  // The first angle is built from the old a2 before a2 is overwritten. Mirrored and reversed
  // together amount to an exchange: 45 and 60 become 135 and 120, then 60 and 45.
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
  QuickSort(items, lo, hi, [](const part1d& a, const part1d& b) { return a.length < b.length; });
}

}  // namespace segra
