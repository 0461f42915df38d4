#include "bounds/plan_values.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace segra {

// Reachability of every sum in steps of the common divisor g (in units) up
// to the first sum past the bound (at most the bound plus one dearest bar),
// each kind added with its supply as the limit: used[v] counts the bars of
// the current kind the cheapest way to reach v takes, so a kind costs one
// pass.
double LeastPlanCostFrom(double bound, const std::vector<BarPrice>& prices, double unit, int64_t max_steps) {
  if (!(unit > 0.0) || !(bound > 0.0)) return bound;
  std::vector<int64_t> steps;
  int64_t g = 0, dearest = 0;
  for (const BarPrice& p : prices) {
    const double units = std::round(p.cost / unit);
    if (units > static_cast<double>(max_steps)) return bound;
    steps.push_back(p.supply > 0 ? static_cast<int64_t>(units) : 0);
    if (steps.back() <= 0) continue;
    g = std::gcd(g, steps.back());
    dearest = std::max(dearest, steps.back());
  }
  if (g == 0) return bound;
  const double target_steps = std::ceil(bound / (unit * static_cast<double>(g)) - 1e-6);
  if (target_steps + static_cast<double>(dearest / g) > static_cast<double>(max_steps)) return bound;
  const int64_t target = static_cast<int64_t>(target_steps);
  const size_t top = static_cast<size_t>(target + dearest / g);
  std::vector<char> reach(top + 1, 0);
  std::vector<int64_t> used(top + 1, 0);
  reach[0] = 1;
  for (size_t k = 0; k < prices.size(); ++k) {
    const BarPrice& p = prices[k];
    if (steps[k] <= 0) continue;
    const size_t w = static_cast<size_t>(steps[k] / g);
    std::fill(used.begin(), used.end(), 0);
    for (size_t v = w; v <= top; ++v) {
      if (reach[v] || !reach[v - w] || used[v - w] >= p.supply) continue;
      reach[v] = 1;
      used[v] = used[v - w] + 1;
    }
  }
  for (size_t v = static_cast<size_t>(target); v <= top; ++v)
    if (reach[v]) return std::max(bound, static_cast<double>(v) * static_cast<double>(g) * unit);
  return bound;
}

}  // namespace segra
