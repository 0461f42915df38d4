#include "compare.h"

#include <algorithm>
#include <cmath>

namespace segra {

namespace {
constexpr double kRelativeResolution = 1000 * 1e-15;

double EffectiveEps(double a, double b, double eps) {
  if (eps != 0.0) return eps;
  return std::max(std::min(std::fabs(a), std::fabs(b)) * kRelativeResolution, kRelativeResolution);
}
}  // namespace

bool SameValue(double a, double b, double eps) {
  const double e = EffectiveEps(a, b, eps);
  const double diff = a > b ? a - b : b - a;
  return diff <= e;
}

int CompareValue(double a, double b, double eps) {
  if (SameValue(a, b, eps)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace segra
