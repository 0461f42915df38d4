#include "improve/diving_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "clock.h"
#include "segra.h"

namespace segra {

namespace {

// Where a dive stands: what is left to cut and what has been fixed.
struct DiveState {
  std::vector<int32_t> demand;  // by type
  std::vector<int32_t> supply;  // by kind
  std::vector<FixedPattern> fixed;
  double fixed_cost = 0.0;
  std::vector<int32_t> tabu;  // pool numbers banned on this path
  bool Done() const {
    for (int32_t d : demand)
      if (d > 0) return false;
    return true;
  }
};

// Rounds of widening discrepancies at most.
constexpr int32_t kWideningRounds = 6;

// How far a column's value is from the whole number of bars it would be
// fixed at (at least one).
double Distance(double x) { return std::fabs(x - std::max(1.0, std::round(x))); }

class Diver {
 public:
  Diver(TSegra& engine, const CuttingJob& job, const part1d_array& P, const stock1d_array& K,
        const DivingLimits& limits, SolutionSegra& best)
      : engine_(engine), job_(job), P_(P), K_(K), limits_(limits), best_(best), fit_(engine, job, P) {
    trial_.SetCounts(best.work_stock_count, best.work_part_count, best.stock_count, best.part_count);
    trial_.Reset();
    best_cost_ = PlanCost(engine, best);
  }

  DivingOutcome Run() {
    DiveState root;
    for (const PieceType& t : job_.types) root.demand.push_back(t.count());
    for (const StockKind& k : job_.kinds) root.supply.push_back(k.supply());
    const ResidualSolution lp = Solve(root);
    if (!lp.feasible) return outcome_;
    outcome_.bound = RoundUp(lp.bound);
    // Limited discrepancy, widened while the work budget lasts: once every
    // path of a round is explored without a proof, the next round allows one
    // more ban on a path, twice as deep. Same input, same rounds.
    int32_t discrepancies = limits_.max_discrepancies;
    int32_t depth = limits_.discrepancy_depth;
    for (int32_t round = 0; round < kWideningRounds && !Stop(); ++round) {
      depth_limit_ = depth;
      Dive(root, 0, discrepancies, &lp);
      ++discrepancies;
      depth *= 2;
    }
    outcome_.proven = Proven();
    return outcome_;
  }

 private:
  double RoundUp(double value) const {
    if (job_.cost_unit > 0.0) return std::ceil(value / job_.cost_unit - 1e-6) * job_.cost_unit;
    return value * (1.0 - 1e-9);
  }
  double Slack() const { return job_.cost_unit > 0.0 ? 0.5 * job_.cost_unit : 1e-9 * std::max(1.0, best_cost_); }
  bool Proven() const { return best_cost_ <= outcome_.bound + Slack(); }

  ResidualSolution Solve(const DiveState& s) {
    // Each pricing round reports, so a caller that stops from its event
    // handler (a key press, a page's button) is heard during a long LP too.
    const StopCheck stop{[](void* self) {
                           auto& diver = *static_cast<Diver*>(self);
                           Raise(diver.engine_.OnNewBar);
                           return diver.Stop();
                         },
                         this};
    // Nothing the LP could show beyond a bound that prunes the node counts.
    const double cutoff = best_cost_ - s.fixed_cost - Slack();
    return lp_.Solve(job_, s.demand, s.supply, s.tabu, pool_, fit_, cutoff, stop, work_);
  }

  bool Stop() {
    if (engine_.Stopping() || Proven() || work_ >= limits_.work_budget) return true;
    if (limits_.deadline_ms >= 0 && MillisecondClock() >= limits_.deadline_ms) {
      outcome_.out_of_time = true;
      return true;
    }
    return false;
  }

  // The room a pattern leaves on the kind it was priced for.
  int64_t Waste(int32_t id) const {
    const Pattern& p = pool_[id];
    int64_t room = job_.kinds[static_cast<size_t>(p.kind)].capacity;
    for (const auto& [t, n] : p.counts) room -= job_.types[static_cast<size_t>(t)].size * n;
    return room;
  }

  // Fixes `copies` bars of pattern `id` (fewer when the demand or the
  // supply runs out first); false when not one fits.
  bool Fix(DiveState& s, int32_t id, int32_t copies) {
    const Pattern& p = pool_[id];
    copies = std::min(copies, s.supply[static_cast<size_t>(p.kind)]);
    for (const auto& [t, n] : p.counts) copies = std::min(copies, s.demand[static_cast<size_t>(t)] / n);
    if (copies <= 0) return false;
    for (const auto& [t, n] : p.counts) s.demand[static_cast<size_t>(t)] -= n * copies;
    s.supply[static_cast<size_t>(p.kind)] -= copies;
    s.fixed.push_back({id, copies});
    s.fixed_cost += job_.kinds[static_cast<size_t>(p.kind)].cost * copies;
    return true;
  }

  void Complete(const DiveState& s) {
    BuildPlan(engine_, job_, pool_, fit_, s.fixed, P_, K_, trial_);
    if (IsBetterThan(trial_, best_, engine_.objective, engine_.tolerance)) {
      best_.CopyFrom(trial_);
      best_cost_ = PlanCost(engine_, best_);
      outcome_.improved = true;
    }
  }

  // Dives from `s`; at the first `depth_limit_` steps, while
  // discrepancies are left, the chosen pattern is first fixed (a nested
  // dive) and then banned (this dive goes on without it).
  void Dive(DiveState s, int32_t depth, int32_t discrepancies, const ResidualSolution* known) {
    ResidualSolution lp;
    for (;;) {
      if (s.Done()) {
        Complete(s);
        return;
      }
      if (Stop()) return;
      Raise(engine_.OnNewBar);
      if (known) {
        lp = *known;
        known = nullptr;
      } else {
        lp = Solve(s);
      }
      if (!lp.feasible) return;
      if (s.fixed_cost + RoundUp(lp.bound) >= best_cost_ - Slack()) return;  // cannot beat the best
      // The column nearest a whole number; on ties the one that wastes
      // least (full patterns are what an optimum is made of), then the
      // larger, then the lower pool number.
      int32_t chosen = -1;
      double chosen_x = 0.0;
      int64_t chosen_waste = 0;
      for (const auto& [id, x] : lp.columns) {
        if (std::find(s.tabu.begin(), s.tabu.end(), id) != s.tabu.end()) continue;
        const int64_t waste = Waste(id);
        const double d = Distance(x), best = Distance(chosen_x);
        if (chosen < 0 || d < best - 1e-6 ||
            (d <= best + 1e-6 && (waste < chosen_waste || (waste == chosen_waste && x > chosen_x + 1e-9)))) {
          chosen = id;
          chosen_x = x;
          chosen_waste = waste;
        }
      }
      if (chosen < 0) return;
      const int32_t copies = static_cast<int32_t>(std::max(1.0, std::round(chosen_x)));
      if (discrepancies > 0 && depth < depth_limit_) {
        DiveState child = s;
        if (FixWithIntegral(child, chosen, copies, lp)) Dive(std::move(child), depth + 1, discrepancies, nullptr);
        s.tabu.push_back(chosen);
        --discrepancies;
        continue;
      }
      if (!FixWithIntegral(s, chosen, copies, lp)) return;
      ++depth;
    }
  }

  // Fixes the chosen pattern and, with it, every other column the LP
  // already gives a whole value: the LP's integral part is kept as it is.
  bool FixWithIntegral(DiveState& s, int32_t chosen, int32_t copies, const ResidualSolution& lp) {
    if (!Fix(s, chosen, copies)) return false;
    for (const auto& [id, x] : lp.columns) {
      if (id == chosen || x < 0.5 || Distance(x) > 1e-4 * std::max(1.0, x)) continue;
      if (std::find(s.tabu.begin(), s.tabu.end(), id) != s.tabu.end()) continue;
      Fix(s, id, static_cast<int32_t>(std::round(x)));
    }
    return true;
  }

  TSegra& engine_;
  const CuttingJob& job_;
  const part1d_array& P_;
  const stock1d_array& K_;
  const DivingLimits& limits_;
  SolutionSegra& best_;
  SolutionSegra trial_;
  double best_cost_ = 0.0;
  double work_ = 0.0;
  int32_t depth_limit_ = 0;  // of the current round
  PatternPool pool_;
  PatternFit fit_;
  ResidualLp lp_;
  DivingOutcome outcome_;
};

}  // namespace

double PlanCost(const TSegra& engine, const SolutionSegra& plan) {
  return engine.objective == 1 ? plan.total_cost : static_cast<double>(plan.used_length);
}

DivingOutcome DiveForBetterPlan(TSegra& engine, const CuttingJob& job, const part1d_array& P,
                                const stock1d_array& K, const DivingLimits& limits, SolutionSegra& best) {
  Diver diver(engine, job, P, K, limits, best);
  return diver.Run();
}

}  // namespace segra
