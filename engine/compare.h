#pragma once
// Tolerance comparison of doubles, shared by every part of the engine. Defined
// here so that the hot loops that call them can inline them.

#include <algorithm>
#include <cmath>

namespace segra {

namespace compare_detail {
inline constexpr double kRelativeResolution = 1000 * 1e-15;

inline double EffectiveEps(double a, double b, double eps) {
  if (eps != 0.0) return eps;
  return std::max(std::min(std::fabs(a), std::fabs(b)) * kRelativeResolution, kRelativeResolution);
}
}  // namespace compare_detail

// True when a and b differ by at most eps. An eps of exactly 0 means "relative":
// max(min(|a|, |b|) * 1e-12, 1e-12), so large lengths compare at their own scale
// and values near zero still get a floor.
inline bool SameValue(double a, double b, double eps) {
  const double e = compare_detail::EffectiveEps(a, b, eps);
  const double diff = a > b ? a - b : b - a;
  return diff <= e;
}

// 0 when SameValue(a, b, eps), otherwise -1 (a < b) or +1 (a > b).
inline int CompareValue(double a, double b, double eps) {
  if (SameValue(a, b, eps)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace segra
