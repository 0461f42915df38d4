#pragma once
// Wentges dual smoothing for column generation on the cutting-stock master. The pricing is done
// at a point between the master's duals and the duals of the best bound so
// far (the centre); this damps the duals' swings, which on this very
// degenerate master cuts the number of pricing rounds several times. Should
// the smoothed point find no improving pattern, the point moves towards the
// master's own duals and, at last, prices at them, so column generation ends
// only where the master's duals prove the LP optimum.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace segra {

// Costs are scaled to at most 1 by the callers.
struct DualSmoothing {
  std::vector<double> center;      // the point of the best bound so far
  std::vector<double> separation;  // the point priced last
  // The best bound seen at a priced point (the caller's Lagrangian bound),
  // valid whatever stopped the search.
  double best_bound = 0.0;
};

// One pricing round. `price(point, dual_value)` prices every stock kind at
// `point` (dual_value = point . demand), adds to the master the patterns
// whose reduced cost at `pi` is negative and returns {whether it added one,
// the lower bound the point proves}. True when a column was added.
template <class Price>
bool PriceSmoothed(const std::vector<double>& pi, const std::vector<double>& demand, DualSmoothing& s,
                   Price&& price) {
  constexpr double kSmoothing = 0.8;
  const size_t m = pi.size();
  s.separation.resize(m);
  for (double alpha = kSmoothing;; alpha = std::max(0.0, 2.0 * alpha - 1.0)) {
    double dual_value = 0.0;
    for (size_t r = 0; r < m; ++r) {
      const double v = alpha > 0.0 ? alpha * s.center[r] + (1.0 - alpha) * pi[r] : pi[r];
      s.separation[r] = std::max(v, 0.0);
      dual_value += s.separation[r] * demand[r];
    }
    const std::pair<bool, double> priced = price(static_cast<const std::vector<double>&>(s.separation), dual_value);
    const double bound = priced.second;
    if (bound > s.best_bound) {
      s.best_bound = bound;
      s.center = s.separation;
    }
    if (priced.first || alpha == 0.0) return priced.first;
  }
}

}  // namespace segra
