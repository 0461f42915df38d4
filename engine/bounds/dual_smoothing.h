#pragma once
// Wentges dual smoothing for column generation on the cutting-stock master,
// shared by the lower bound and the improvement search. The pricing is done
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
  // The best Farley bound seen: for duals y >= 0 under which no pattern is
  // worth more than kappa times its cost, y.demand / kappa is at most the
  // cost of every fractional plan, hence a lower bound whatever stopped the
  // search. A hair of slack covers rounding.
  double best_bound = 0.0;
};

// One pricing round. `price(point)` prices every stock kind at `point`, adds
// to the master the patterns whose reduced cost at `pi` is negative and
// returns {whether it added one, kappa}, where kappa >= 1 bounds what any
// allowed pattern is worth at `point` per unit of its cost. True when a
// column was added.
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
    const std::pair<bool, double> priced = price(static_cast<const std::vector<double>&>(s.separation));
    const double bound = dual_value / (priced.second * (1.0 + 1e-10));
    if (bound > s.best_bound) {
      s.best_bound = bound;
      s.center = s.separation;
    }
    if (priced.first || alpha == 0.0) return priced.first;
  }
}

}  // namespace segra
