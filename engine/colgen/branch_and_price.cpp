#include "colgen/branch_and_price.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "bounds/plan_values.h"
#include "colgen/arc_flow.h"

namespace segra {

namespace {

struct TreeNode {
  std::vector<ArcBound> bounds;  // by rising arc
  double bound = 0.0;            // proven for the node's plans (its parent's, until solved)
  std::shared_ptr<const NodeStart> start;  // the parent's end
};

// The range the node's bounds leave the flow on `arc`.
std::pair<int64_t, int64_t> RangeOf(const std::vector<ArcBound>& bounds, const Arc& arc) {
  const auto it =
      std::lower_bound(bounds.begin(), bounds.end(), arc, [](const ArcBound& b, const Arc& a) { return b.arc < a; });
  if (it != bounds.end() && it->arc == arc) return {it->low, it->high};
  return {0, INT64_MAX};
}

// The node's bounds with the flow on `arc` kept within [low, high] too.
std::vector<ArcBound> Narrowed(const std::vector<ArcBound>& bounds, const Arc& arc, int64_t low, int64_t high) {
  std::vector<ArcBound> out = bounds;
  auto it = std::lower_bound(out.begin(), out.end(), arc, [](const ArcBound& b, const Arc& a) { return b.arc < a; });
  if (it != out.end() && it->arc == arc) {
    it->low = std::max(it->low, low);
    it->high = std::min(it->high, high);
  } else {
    out.insert(it, ArcBound{arc, low, high});
  }
  return out;
}

class Tree {
 public:
  Tree(const CuttingJob& job, double best_cost, const TreeLimits& limits, const TreePlanSink& sink, double& work)
      : job_(job), best_cost_(best_cost), limits_(limits), sink_(sink), work_(work) {
    for (const PieceType& type : job.types) total_size_ += type.size * type.count();
    node_limits_.stop = limits.stop;
    node_limits_.work_end = limits.work_end;
  }

  TreeOutcome Run(double root_bound) {
    TreeOutcome outcome;
    std::vector<TreeNode> open;
    open.push_back({{}, root_bound, nullptr});
    double abandoned = HUGE_VAL;  // least bound of the nodes left unsolved
    while (!open.empty()) {
      if (work_ >= limits_.work_end || limits_.stop()) break;
      TreeNode node = TakeNext(open);
      if (Closed(node.bound)) continue;
      ++outcome.nodes;
      SetSupplyRows();
      node_limits_.cutoff = best_cost_ - Slack();
      NodeResult lp = node_lp_.Solve(job_, node.bounds, node.start.get(), pool_, node_limits_, work_);
      node.bound = PlanCostFrom(std::max(node.bound, lp.bound), node.bounds);
      if (!lp.finished) {
        open.push_back(std::move(node));  // the work or a stop ended it: still open
        break;
      }
      if (Closed(node.bound)) continue;
      const std::map<Arc, double> flows = ArcFlows(job_, pool_, lp.columns);
      Arc arc;
      double flow = 0.0;
      if (!ChooseKindBars(lp.columns, node.bounds, arc, flow) && !ChooseBranchArc(flows, 1e-6, arc, flow)) {
        // A whole flow is a plan, and no plan of the node costs less than
        // its LP: the node is done either way, unless the artificial
        // columns hold part of it.
        if (lp.artificial) {
          abandoned = std::min(abandoned, node.bound);
          continue;
        }
        // Should the caller refuse the plan (its bars cannot be cut from
        // the records as it assigns them), the node is not done.
        const bool kept = Offer(Trimmed(DecomposeFlow(job_, flows, pool_)));
        if (!Closed(node.bound) && (!kept || RoundUp(lp.lp_value) > RoundUp(node.bound)))
          abandoned = std::min(abandoned, node.bound);
        continue;
      }
      if (!lp.artificial) RoundAndFill(lp);
      if (Closed(node.bound)) continue;
      const int64_t below = static_cast<int64_t>(std::floor(flow));
      // Where artificial columns hold a branch's row, the patterns' flow can
      // lie outside the node's own bounds; a child equal to the node would
      // be solved again and again. Such a node is left, its bound kept.
      if (!Splits(node.bounds, arc, below)) {
        abandoned = std::min(abandoned, node.bound);
        continue;
      }
      auto end = std::make_shared<const NodeStart>(std::move(lp.end));
      open.push_back({Narrowed(node.bounds, arc, 0, below), node.bound, end});
      open.push_back({Narrowed(node.bounds, arc, below + 1, INT64_MAX), node.bound, end});
    }
    double bound = std::min(best_cost_, abandoned);
    for (const TreeNode& node : open) bound = std::min(bound, node.bound);
    outcome.complete = open.empty() && abandoned == HUGE_VAL;
    outcome.bound = outcome.complete ? best_cost_ : RoundUp(bound);
    return outcome;
  }

 private:
  // The node to solve next. On one stock kind the last one pushed: the tree
  // dives for the plan a bar better than the dives' (their plans mostly meet
  // the rounded bound already). On several kinds the open node of least
  // bound, the last pushed among equals: what keeps such a plan from its
  // proof is mostly the bound, which rises with every node solved this way,
  // and a child as good as its parent is still taken at once.
  TreeNode TakeNext(std::vector<TreeNode>& open) const {
    size_t next = open.size() - 1;
    if (job_.kinds.size() > 1)
      for (size_t k = open.size() - 1; k-- > 0;)
        if (open[k].bound < open[next].bound) next = k;
    TreeNode node = std::move(open[next]);
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(next));
    return node;
  }

  // On several stock kinds, the kind whose bars the LP cuts a fraction of
  // (the most fractional; the first among equals). A plan cuts whole bars of
  // each kind, and the split between kinds is what the cost turns on, so
  // these branches raise the bound where one arc's do not.
  bool ChooseKindBars(const std::vector<std::pair<int32_t, double>>& columns, const std::vector<ArcBound>& bounds,
                      Arc& chosen, double& flow) const {
    if (job_.kinds.size() < 2) return false;
    std::vector<double> bars(job_.kinds.size(), 0.0);
    for (const auto& [id, x] : columns) bars[static_cast<size_t>(pool_[id].kind)] += x;
    double chosen_distance = 1e-6;
    bool found = false;
    for (size_t k = 0; k < bars.size(); ++k) {
      const double fraction = bars[k] - std::floor(bars[k]);
      const double distance = std::min(fraction, 1.0 - fraction);
      if (distance <= chosen_distance + 1e-9) continue;
      if (!Splits(bounds, KindBars(static_cast<int32_t>(k)), static_cast<int64_t>(std::floor(bars[k])))) continue;
      found = true;
      chosen = KindBars(static_cast<int32_t>(k));
      flow = bars[k];
      chosen_distance = distance;
    }
    return found;
  }

  // Both children of a branch at `below` on `arc` (flow at most `below`, at
  // least `below` + 1) are narrower than the node and not empty.
  static bool Splits(const std::vector<ArcBound>& bounds, const Arc& arc, int64_t below) {
    const auto [low, high] = RangeOf(bounds, arc);
    return below >= low && below < high;
  }

  // The least cost at or above `bound` that a plan of the node can have: on
  // several kinds, whole bars of each within the node's counts of it and its
  // supply, holding the pieces' sizes together (each piece takes at least
  // its size of some bar). Costs between the LP's and the best plan's are
  // often out of reach that way, which closes the node as a fraction of a
  // bar closes it on one kind.
  double PlanCostFrom(double bound, const std::vector<ArcBound>& bounds) {
    if (job_.kinds.size() < 2 || !(job_.cost_unit > 0.0)) return bound;
    std::vector<BarLine> lines;
    for (size_t k = 0; k < job_.kinds.size(); ++k) {
      const StockKind& kind = job_.kinds[k];
      if (kind.share >= 0) return bound;  // level copies share their bars
      const auto [low, high] = RangeOf(bounds, KindBars(static_cast<int32_t>(k)));
      lines.push_back({kind.cost, kind.capacity, low, std::min<int64_t>(high, kind.supply())});
    }
    int64_t steps = 0;
    const double value = LeastCoveringCost(bound, best_cost_, std::move(lines), total_size_, job_.cost_unit, steps);
    work_ += static_cast<double>(steps);
    return value;
  }

  double RoundUp(double value) const { return RoundUpToUnit(value, job_.cost_unit); }
  double Slack() const { return job_.cost_unit > 0.0 ? 0.5 * job_.cost_unit : 1e-9 * std::max(1.0, best_cost_); }
  // No plan of a node with this bound costs less than the best.
  bool Closed(double bound) const { return RoundUp(bound) >= best_cost_ - Slack(); }

  // A supply binds only where the best plan could use more bars of it than
  // it holds while costing less.
  void SetSupplyRows() {
    node_limits_.supply_rows.assign(job_.kinds.size(), false);
    for (size_t k = 0; k < job_.kinds.size(); ++k)
      node_limits_.supply_rows[k] = job_.kinds[k].cost * job_.kinds[k].supply() < best_cost_;
  }

  // Takes out the copies beyond each type's count (a node's LP may cover a
  // row more than once), dropping bars left empty.
  TreeBars Trimmed(TreeBars bars) {
    std::vector<int64_t> surplus(job_.types.size(), 0);
    for (const auto& [id, copies] : bars)
      for (const auto& [t, n] : pool_[id].counts) surplus[static_cast<size_t>(t)] += int64_t{n} * copies;
    bool any = false;
    for (size_t t = 0; t < surplus.size(); ++t) {
      surplus[t] -= job_.types[t].count();
      any = any || surplus[t] > 0;
    }
    if (!any) return bars;
    TreeBars out;
    for (size_t b = bars.size(); b-- > 0;) {
      auto [id, copies] = bars[b];
      while (copies > 0) {
        Pattern p = pool_[id];
        bool changed = false;
        for (auto& [t, n] : p.counts) {
          const int64_t cut = std::min<int64_t>(n, surplus[static_cast<size_t>(t)]);
          if (cut <= 0) continue;
          n -= static_cast<int32_t>(cut);
          surplus[static_cast<size_t>(t)] -= cut;
          changed = true;
        }
        if (!changed) break;
        std::erase_if(p.counts, [](const auto& c) { return c.second == 0; });
        if (!p.counts.empty()) out.push_back({pool_.Add(p), 1});
        --copies;
      }
      if (copies > 0) out.push_back({id, copies});
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  double Cost(const TreeBars& bars) const {
    double cost = 0.0;
    for (const auto& [id, copies] : bars) cost += job_.kinds[static_cast<size_t>(pool_[id].kind)].cost * copies;
    return cost;
  }

  // Hands a plan below the best to the caller. True when the best plan
  // now costs no more than it.
  bool Offer(const TreeBars& bars) {
    const double cost = Cost(bars);
    if (RoundUp(cost) >= best_cost_ - Slack()) return true;
    // The supply must hold the plan.
    std::vector<int64_t> used(job_.kinds.size(), 0);
    for (const auto& [id, copies] : bars) used[static_cast<size_t>(pool_[id].kind)] += copies;
    for (size_t k = 0; k < used.size(); ++k)
      if (used[k] > job_.kinds[k].supply()) return false;
    best_cost_ = sink_.callback(sink_.data, pool_, bars);
    return best_cost_ <= cost + Slack();
  }

  // A plan from a node's LP: its whole bars (on several kinds as far as the
  // supply holds them), the rest first fit decreasing onto bars of the kind
  // that costs least per length and has bars left, each such bar then cut
  // from the cheapest kind left that holds it. On one kind the supply is
  // left to Offer.
  void RoundAndFill(const NodeResult& lp) {
    const bool several = job_.kinds.size() > 1;
    std::vector<int64_t> left(job_.types.size());
    for (size_t t = 0; t < left.size(); ++t) left[t] = job_.types[t].count();
    std::vector<int64_t> supply(job_.kinds.size(), INT64_MAX);
    for (size_t k = 0; several && k < supply.size(); ++k) supply[k] = job_.kinds[k].supply();
    TreeBars bars;
    for (const auto& [id, x] : lp.columns) {
      const Pattern& p = pool_[id];
      int64_t whole = std::min(static_cast<int64_t>(std::floor(x + 1e-6)), supply[static_cast<size_t>(p.kind)]);
      for (const auto& [t, n] : p.counts) whole = std::min<int64_t>(whole, left[static_cast<size_t>(t)] / n);
      if (whole <= 0) continue;
      for (const auto& [t, n] : p.counts) left[static_cast<size_t>(t)] -= n * whole;
      supply[static_cast<size_t>(p.kind)] -= whole;
      bars.push_back({id, static_cast<int32_t>(whole)});
    }
    struct Open {
      int64_t room;
      int32_t kind;
      Pattern p;
    };
    std::vector<Open> open;
    double placed = 0.0;
    for (size_t t = 0; t < left.size(); ++t) {  // falling size
      const int64_t size = job_.types[t].size;
      for (int64_t c = 0; c < left[t]; ++c) {
        Open* fit = nullptr;
        for (Open& o : open)
          if (o.room >= size) {
            fit = &o;
            break;
          }
        if (!fit) {
          const int32_t kind = CheapestPerLength(supply, size);
          if (kind < 0) return;  // no bar left holds the piece
          --supply[static_cast<size_t>(kind)];
          open.push_back({job_.kinds[static_cast<size_t>(kind)].capacity, kind, {}});
          fit = &open.back();
        }
        fit->room -= size;
        if (fit->p.counts.empty() || fit->p.counts.back().first != static_cast<int32_t>(t))
          fit->p.counts.push_back({static_cast<int32_t>(t), 0});
        ++fit->p.counts.back().second;
        placed += 1.0;
      }
    }
    work_ += placed * static_cast<double>(open.size() + 1);
    for (Open& o : open) {
      const int64_t used = job_.kinds[static_cast<size_t>(o.kind)].capacity - o.room;
      ++supply[static_cast<size_t>(o.kind)];
      for (size_t k = 0; k < job_.kinds.size(); ++k)
        if (supply[k] > 0 && job_.kinds[k].capacity >= used &&
            job_.kinds[k].cost < job_.kinds[static_cast<size_t>(o.kind)].cost)
          o.kind = static_cast<int32_t>(k);
      --supply[static_cast<size_t>(o.kind)];
      o.p.kind = o.kind;
      bars.push_back({pool_.Add(o.p), 1});
    }
    Offer(bars);
  }

  // The kind with bars left that holds `size` at the least cost per length
  // (compared without dividing; the first among equals), -1 when none.
  int32_t CheapestPerLength(const std::vector<int64_t>& supply, int64_t size) const {
    int32_t kind = -1;
    for (size_t k = 0; k < job_.kinds.size(); ++k) {
      const StockKind& candidate = job_.kinds[k];
      if (supply[k] <= 0 || candidate.capacity < size) continue;
      if (kind < 0 || candidate.cost * static_cast<double>(job_.kinds[static_cast<size_t>(kind)].capacity) <
                          job_.kinds[static_cast<size_t>(kind)].cost * static_cast<double>(candidate.capacity))
        kind = static_cast<int32_t>(k);
    }
    return kind;
  }

  const CuttingJob& job_;
  int64_t total_size_ = 0;  // of every piece: what a plan's bars hold at least
  double best_cost_;
  const TreeLimits& limits_;
  TreePlanSink sink_;
  double& work_;
  NodeLimits node_limits_;
  BranchNode node_lp_;
  PatternPool pool_;
};

}  // namespace

TreeOutcome BranchAndPrice(const CuttingJob& job, double best_cost, double root_bound, const TreeLimits& limits,
                           const TreePlanSink& sink, double& work) {
  Tree tree(job, best_cost, limits, sink, work);
  return tree.Run(root_bound);
}

}  // namespace segra
