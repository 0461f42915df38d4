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

namespace {

// Depth-first over the kinds, dearest per length first, the cheapest last
// (its count then follows from the rest). A kind's count is cut off where the
// partial cost plus the least cost of covering what is left with the cheaper
// kinds (fractional bars, within their supplies: a valid floor) reaches the
// best sum so far; that floor only rises with the count, since each bar of
// the dearer kind costs at least what the cheaper ones charge for its length.
class CoveringSearch {
 public:
  CoveringSearch(const std::vector<BarLine>& lines, const std::vector<int64_t>& costs, int64_t need, int64_t target,
                 int64_t best, int64_t max_nodes)
      : lines_(lines), costs_(costs), need_(need), target_(target), best_(best), max_nodes_(max_nodes) {
    held_after_.assign(lines.size() + 1, 0);
    for (size_t k = lines.size(); k-- > 0;) held_after_[k] = held_after_[k + 1] + lines[k].high * lines[k].capacity;
  }

  // False when the step limit ended the listing.
  bool Run(int64_t& best, int64_t& nodes) {
    Visit(0, 0, 0);
    nodes += nodes_;
    best = best_;
    return nodes_ <= max_nodes_;
  }

 private:
  void Visit(size_t k, int64_t cost, int64_t held) {
    if (++nodes_ > max_nodes_) return;
    const BarLine& line = lines_[k];
    const int64_t c = costs_[k];
    if (k + 1 == lines_.size()) {
      int64_t n = std::max(line.low, Ceil(need_ - held, line.capacity));
      if (cost + n * c < target_) {
        if (c == 0) return;  // free bars cannot lift the sum
        n = std::max(n, Ceil(target_ - cost, c));
      }
      if (n <= line.high && cost + n * c < best_) best_ = cost + n * c;
      return;
    }
    for (int64_t n = line.low; n <= line.high && nodes_ <= max_nodes_; ++n) {
      const int64_t now = cost + n * c;
      if (now >= best_) return;
      const int64_t now_held = held + n * line.capacity;
      if (now_held + held_after_[k + 1] < need_) continue;
      if (static_cast<double>(now) + Floor(k + 1, need_ - now_held) >= static_cast<double>(best_) - 1e-9) return;
      Visit(k + 1, now, now_held);
    }
  }

  // The least cost of holding `left` more with kinds k.. (cheapest per
  // length last), their least counts taken first.
  double Floor(size_t k, int64_t left) const {
    double cost = 0.0;
    for (size_t j = k; j < lines_.size(); ++j) {
      cost += static_cast<double>(lines_[j].low * costs_[j]);
      left -= lines_[j].low * lines_[j].capacity;
    }
    for (size_t j = lines_.size(); j-- > k && left > 0;) {
      const int64_t room = (lines_[j].high - lines_[j].low) * lines_[j].capacity;
      const int64_t take = std::min(room, left);
      cost += static_cast<double>(costs_[j]) * static_cast<double>(take) / static_cast<double>(lines_[j].capacity);
      left -= take;
    }
    return cost;
  }

  static int64_t Ceil(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

  const std::vector<BarLine>& lines_;
  const std::vector<int64_t>& costs_;
  int64_t need_, target_, best_, max_nodes_;
  int64_t nodes_ = 0;
  std::vector<int64_t> held_after_;
};

}  // namespace

double LeastCoveringCost(double bound, double above, std::vector<BarLine> lines, int64_t need, double unit,
                         int64_t& nodes, int64_t max_nodes) {
  if (!(unit > 0.0) || lines.empty() || bound >= above) return bound;
  for (const BarLine& l : lines)
    if (l.high < std::max<int64_t>(l.low, 0)) return above;  // no plan takes that many and that few
  std::erase_if(lines, [](const BarLine& l) { return l.high <= 0 || l.capacity <= 0; });
  if (lines.empty()) return need <= 0 && bound <= 0.0 ? bound : above;  // no bars: the sum is 0
  std::stable_sort(lines.begin(), lines.end(), [](const BarLine& a, const BarLine& b) {
    return a.cost * static_cast<double>(b.capacity) > b.cost * static_cast<double>(a.capacity);
  });
  std::vector<int64_t> costs;
  for (BarLine& l : lines) {
    l.low = std::max<int64_t>(l.low, 0);
    costs.push_back(std::llround(l.cost / unit));
    if (costs.back() < 0) return bound;
  }
  const int64_t target = static_cast<int64_t>(std::ceil(bound / unit - 1e-6));
  const int64_t limit = std::llround(above / unit);
  int64_t best = limit;
  CoveringSearch search(lines, costs, need, target, limit, max_nodes);
  if (!search.Run(best, nodes)) return bound;
  if (best >= limit) return above;
  return std::max(bound, static_cast<double>(best) * unit);
}

}  // namespace segra
