#include "improve/diving_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "clock.h"
#include "improve/fitted_pricing.h"
#include "improve/leftover_window.h"
#include "engine.h"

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

// Residual demands of mitred jobs (pieces) above which a dive fixes the
// whole bars of every column at once.
constexpr int64_t kFewMitredPieces = 400;

int64_t Pieces(const DiveState& s) {
  int64_t n = 0;
  for (int32_t d : s.demand) n += d;
  return n;
}

// Rounds of widening discrepancies at most.
constexpr int32_t kWideningRounds = 6;
// Piece types from which the root LP starts with a quick plan's bars among
// its columns (no classic set below the largest Gschwind-Irnich class has so
// many).
constexpr size_t kSeedTypes = 400;
// A root LP that has not converged in half the budget may go on up to
// (types / kTypesPerRootShare)^2 half budgets: its work grows about with the
// cube of its rows (the pricing rounds and each round's pivots grow with
// them, and a pivot on the dense basis with their square) while the budget
// grows with the rows only. From kMostRootShareTypes types on, the share in
// units stays that of a job of so many types (some 3e10 units at the lowest
// effort, ten seconds or so): the basis is too dear to go further.
constexpr double kTypesPerRootShare = 125.0;
constexpr double kMostRootShareTypes = 500.0;

double RootShares(size_t type_count) {
  const double types = static_cast<double>(type_count);
  const double most = kMostRootShareTypes / kTypesPerRootShare;
  if (types <= kMostRootShareTypes) return std::max(1.0, types / kTypesPerRootShare * (types / kTypesPerRootShare));
  return most * most * (kMostRootShareTypes / types);  // the budget grows with the types: the units stay
}
// After such a root has converged, the dives of a job of up to this many
// types get this many budgets at least: a few hundred steps each, where one
// budget let only the first rule finish its first dive (the others' shares
// ran out half way down). Larger jobs keep what the root took, which already
// brings them close to the half minute a run may take.
constexpr size_t kMostTypesForLongDives = 250;
constexpr double kLongDiveBudgets = 3.0;
// After a root that used its whole extended share without converging, the
// one dive rule gets this many budgets: a dive of a 500-type job takes 80 to
// 90 steps, the first re-solving hundreds of rows, and one budget ended such
// a dive some 90 bars short of its end, still on course for the optimum.
constexpr double kUnconvergedDiveBudgets = 1.5;

// Which column of the residual LP a dive fixes next.
enum class Choice {
  kNearestWhole,  // the value nearest a whole number of bars
  kLargest,       // the largest value
  // Of the values of half a bar or more, the pattern that wastes least (the
  // largest value when none reaches half a bar). A job whose bound leaves
  // next to no room for waste is made of full patterns; the other rules fix
  // a nearly whole column that wastes more and, on such jobs, may end a bar
  // above the optimum whatever the budget (csAB125_7 at every effort from 1
  // to 20).
  kLeastWaste,
};

// One way to dive. Dives that differ in their choices end in different
// plans, and a job one way misses another often solves early, so every
// round takes each way in turn on the one work budget.
struct DiveRule {
  Choice choice;
  int32_t lookahead;              // children refused per step when their LP already cannot beat the best
  int32_t extra_discrepancies;    // above the limits' first round
  int32_t depth_factor;           // times the limits' first discrepancy depth
};

constexpr DiveRule kDiveRules[] = {
    {Choice::kLeastWaste, 0, 0, 1},
    {Choice::kLargest, 0, 0, 1},
    {Choice::kNearestWhole, 2, 1, 2},
};

// The rule of a lane. A mitred job's waste is the search's measure on its
// pieces' least sizes, not the saw's: its first rule takes the value nearest
// a whole number instead (measured: least waste first made two of eight
// generated window jobs' plans dearer and one cheaper).
DiveRule RuleOf(size_t lane, bool mitred) {
  DiveRule rule = kDiveRules[lane];
  if (mitred && rule.choice == Choice::kLeastWaste) rule.choice = Choice::kNearestWhole;
  return rule;
}

// How far a column's value is from the whole number of bars it would be
// fixed at (at least one).
double Distance(double x) { return std::fabs(x - std::max(1.0, std::round(x))); }

class Diver {
 public:
  Diver(Engine& engine, const CuttingJob& job, const part1d_array& P, const stock1d_array& K,
        const DivingLimits& limits, SolutionSegra& best)
      : engine_(engine), job_(job), P_(P), K_(K), limits_(limits), best_(best), budget_end_(limits.work_budget / 2) {
    lanes_.push_back({PatternPool{}, PatternFit(engine, job, P), 0.0});
    trial_.SetCounts(best.work_stock_count, best.work_part_count, best.stock_count, best.part_count);
    trial_.Reset();
    best_cost_ = PlanCost(engine, best);
    must_replace_ = BreaksWindow(engine, best);
  }

  DivingOutcome Run() {
    DiveState root;
    for (const PieceType& t : job_.types) root.demand.push_back(t.count());
    for (const StockKind& k : job_.kinds) root.supply.push_back(k.supply());
    outcome_.bound = limits_.known_bound;
    if (Proven()) {
      outcome_.proven = true;
      return outcome_;
    }
    // A master of hundreds of rows climbs from its single-type start through
    // hundreds of pricing rounds; full bars of a quick plan as columns from
    // the start save a good part of them, and so do the best plan's bars
    // (the strategies', a bar or two from the optimum on such jobs): with
    // them csBB500_8's root converges within its share.
    if (job_.types.size() >= kSeedTypes && !job_.mitred && job_.kinds.size() == 1) {
      if (BestFitBins(root.demand))
        for (const OpenBin& bin : bins_)
          if (job_.rules.AllowsLeftover(bin.room)) Pool().Add(bin.pattern);
      AddBestPlanBars();
    }
    ColgenResult lp = Solve(root);
    // The root LP ran out of its share without a bound that proves the best
    // plan: a large master needs more, and diving from an LP that has not
    // converged leads nowhere (its columns are far from an optimum's). Its
    // share grows with the number of types; the dives then get as much as
    // the root took (the whole budget at least), or kUnconvergedDiveBudgets
    // when the LP still has not converged. Not for mitred jobs: their types
    // are many (each length at each overlap level) and their pricing lays
    // patterns out, so the longer root costs many times its units and, on a
    // 2000-piece frame job, still ended unconverged with no better plan.
    bool extended = false;
    if (lp.feasible && !lp.converged && !job_.mitred && work_ >= budget_end_ && !CannotBeatBest(root, lp) &&
        !engine_.Stopping()) {
      const double first_bound = lp.bound;
      budget_end_ = limits_.work_budget / 2 * RootShares(job_.types.size());
      lp = Solve(root);
      lp.bound = std::max(lp.bound, first_bound);
      extended = true;
    }
    outcome_.work = work_;
    if (!lp.feasible) return outcome_;
    outcome_.bound = std::max(outcome_.bound, RoundUp(lp.bound));
    // Every rule starts from the root's columns.
    // A large mitred job's dive is long (its LPs lay patterns out), and so
    // is one from a root that used its whole extended share (hundreds of
    // rows, each step an LP of some tens of millions of units): one rule,
    // so that the first dive gets the whole budget. Split three ways, the
    // dives of the 500-type jobs measured ended a few steps down.
    const bool long_dives = (job_.mitred && Pieces(root) > kManyMitredPieces) || (extended && !lp.converged);
    const size_t rules = long_dives ? 1 : std::size(kDiveRules);
    lanes_.reserve(rules);
    while (lanes_.size() < rules) lanes_.push_back(lanes_.front());
    // Limited discrepancy, widened while the work budget lasts: once every
    // path of a round is explored without a proof, the next round allows one
    // more ban on a path, twice as deep. Every round dives by each rule in
    // turn, and each rule has an equal share of the budget, so one that needs
    // long dives cannot starve the others. Same input, same rounds.
    const double dive_budgets = job_.types.size() <= kMostTypesForLongDives ? kLongDiveBudgets : 1.0;
    budget_end_ = !extended      ? limits_.work_budget
                  : lp.converged ? work_ + std::max(dive_budgets * limits_.work_budget, work_)
                                 : work_ + kUnconvergedDiveBudgets * limits_.work_budget;
    // The dives price exactly: their residual LPs converge in a few rounds
    // from the root's columns, and the exact round is what bounds a node
    // tightly enough to prune it and leaves it the columns of its optimum.
    knapsack_.SetQuickSearch(false);
    lane_share_ = (budget_end_ - work_) / static_cast<double>(lanes_.size());
    for (int32_t round = 0; round < kWideningRounds && !SearchOver(); ++round) {
      for (size_t lane = 0; lane < lanes_.size() && !SearchOver(); ++lane) {
        rule_ = RuleOf(lane, job_.mitred);
        lane_ = lane;
        lane_entered_ = work_;
        if (LaneSpent()) continue;
        depth_limit_ = (limits_.discrepancy_depth * rule_.depth_factor) << round;
        Dive(root, 0, limits_.max_discrepancies + rule_.extra_discrepancies + round, &lp);
        lanes_[lane_].work += work_ - lane_entered_;
      }
      if (round == 0 && extended && !lp.converged && job_.types.size() <= kMostTypesForLongDives)
        ConvergeRoot(root, lp);
    }
    outcome_.proven = Proven();
    outcome_.work = work_;
    return outcome_;
  }

 private:
  double RoundUp(double value) const {
    if (job_.cost_unit > 0.0) return std::ceil(value / job_.cost_unit - 1e-6) * job_.cost_unit;
    return value * (1.0 - 1e-9);
  }
  double Slack() const { return job_.cost_unit > 0.0 ? 0.5 * job_.cost_unit : 1e-9 * std::max(1.0, best_cost_); }
  bool Proven() const { return !must_replace_ && best_cost_ <= outcome_.bound + Slack(); }
  // The node's fixed bars and its residual LP, rounded up, already cost as
  // much as the best plan: nothing below it can be better.
  bool CannotBeatBest(const DiveState& s, const ColgenResult& lp) const {
    return !must_replace_ && s.fixed_cost + RoundUp(lp.bound) >= best_cost_ - Slack();
  }

  ColgenResult Solve(const DiveState& s) {
    // Each pricing round reports, so a caller that stops from its event
    // handler (a key press, a page's button) is heard during a long LP too.
    const StopCheck stop{[](void* self) {
                           auto& diver = *static_cast<Diver*>(self);
                           Raise(diver.engine_.OnNewBar);
                           return diver.Stop();
                         },
                         this};
    // Nothing the LP could show beyond a bound that prunes the node counts.
    ColgenLimits limits;
    limits.cutoff = must_replace_ ? HUGE_VAL : best_cost_ - s.fixed_cost - Slack();
    limits.stop = stop;
    limits.work_end = std::min(budget_end_, lane_entered_ + lane_share_ - lanes_[lane_].work);
    FittedPricing pricing(knapsack_, lanes_[lane_].fit);
    return colgen_.Solve(job_, s.demand, s.supply, s.tabu, Pool(), pricing, limits, work_);
  }

  // The dives found a plan that meets the unconverged root LP's value
  // rounded up: only a bound can end the search now, and wider dives from
  // the same LP rarely give one. The root goes on from the pool, now with
  // the exact pricing, whose bound at duals near the optimum is close to
  // the LP's; on some 250-type jobs the short search's bound stayed a few
  // hundredths of a bar below the whole number the plan meets.
  void ConvergeRoot(const DiveState& root, ColgenResult& lp) {
    if (SearchOver() || best_cost_ > RoundUp(lp.lp_value) + Slack()) return;
    lane_ = 0;
    rule_ = RuleOf(0, job_.mitred);
    lane_entered_ = work_;
    ColgenResult again = Solve(root);
    lanes_[lane_].work += work_ - lane_entered_;
    if (!again.feasible) return;
    outcome_.bound = std::max(outcome_.bound, RoundUp(again.bound));
    if (again.converged) lp = std::move(again);
  }

  bool LaneSpent() const { return lanes_[lane_].work + (work_ - lane_entered_) >= lane_share_; }

  // True inside a dive when it must end: the search is over or the rule's
  // share of the work is spent.
  bool Stop() { return SearchOver() || LaneSpent(); }

  bool SearchOver() {
    if (engine_.Stopping() || Proven() || work_ >= budget_end_) return true;
    if (limits_.deadline_ms >= 0 && MillisecondClock() >= limits_.deadline_ms) {
      outcome_.out_of_time = true;
      return true;
    }
    return false;
  }

  // The room a pattern leaves on the kind it was priced for.
  int64_t Waste(int32_t id) const {
    const Pattern& p = Pool()[id];
    int64_t room = job_.kinds[static_cast<size_t>(p.kind)].capacity;
    for (const auto& [t, n] : p.counts) room -= job_.types[static_cast<size_t>(t)].size * n;
    return room;
  }

  // Fixes `copies` bars of pattern `id` (fewer when the demand or the
  // supply runs out first); false when not one fits.
  bool Fix(DiveState& s, int32_t id, int32_t copies) {
    const Pattern& p = Pool()[id];
    copies = std::min(copies, s.supply[static_cast<size_t>(p.kind)]);
    for (const auto& [t, n] : p.counts) copies = std::min(copies, s.demand[static_cast<size_t>(t)] / n);
    if (copies <= 0) return false;
    for (const auto& [t, n] : p.counts) s.demand[static_cast<size_t>(t)] -= n * copies;
    // The level copies of a kind (mitred jobs) cut the same bars.
    const int32_t root = SupplyKind(job_.kinds, p.kind);
    for (size_t j = 0; j < job_.kinds.size(); ++j)
      if (SupplyKind(job_.kinds, static_cast<int32_t>(j)) == root) s.supply[j] -= copies;
    s.fixed.push_back({id, copies});
    s.fixed_cost += job_.kinds[static_cast<size_t>(p.kind)].cost * copies;
    return true;
  }

  void Complete(const DiveState& s) {
    BuildPlan(engine_, job_, Pool(), lanes_[lane_].fit, s.fixed, P_, K_, trial_);
    // A best plan that breaks the forbidden leftover window gives way to
    // any that keeps it and cuts as much, dearer or not.
    const bool better = must_replace_
                            ? trial_.placed_length >= best_.placed_length && !BreaksWindow(engine_, trial_)
                            : IsBetterThan(trial_, best_, engine_.objective, engine_.tolerance);
    if (better) {
      best_.CopyFrom(trial_);
      best_cost_ = PlanCost(engine_, best_);
      must_replace_ = false;
      outcome_.improved = true;
    }
  }

  // A quick plan from a node: the LP's whole bars as they stand, the rest
  // of the demand best fit decreasing. Near the end of a dive the LP is
  // nearly whole, and this often finishes it where diving on would go astray.
  // Square pieces on one stock kind only.
  void TryCompletion(const DiveState& s, const ColgenResult& lp) {
    if (job_.mitred || job_.kinds.size() != 1) return;
    DiveState t = s;
    for (const auto& [id, x] : lp.columns) {
      const int32_t whole = static_cast<int32_t>(std::floor(x + 1e-6));
      if (whole >= 1) Fix(t, id, whole);
    }
    const StockKind& kind = job_.kinds.front();
    if (!BestFitBins(t.demand)) return;
    const int32_t bars = static_cast<int32_t>(bins_.size());
    if (bars > t.supply.front()) return;
    if (!must_replace_ && t.fixed_cost + kind.cost * bars >= best_cost_ - Slack()) return;
    for (const OpenBin& bin : bins_)
      if (!job_.rules.AllowsLeftover(bin.room)) return;
    for (OpenBin& bin : bins_) {
      bin.pattern.kind = 0;
      Fix(t, Pool().Add(bin.pattern), 1);
    }
    if (t.Done()) Complete(t);
  }

  // The best plan's bars as patterns of the one stock kind, into the pool;
  // a bar with a piece the job leaves out, or whose room the rules refuse,
  // is passed over.
  void AddBestPlanBars() {
    int32_t most_index = -1;
    for (int32_t i = 0; i < P_.count; ++i) most_index = std::max(most_index, P_[i].index);
    std::vector<int32_t> type_of(static_cast<size_t>(most_index + 1), -1);  // by piece index
    for (size_t t = 0; t < job_.types.size(); ++t)
      for (int32_t position : job_.types[t].pieces)
        if (const int32_t index = P_[position].index; index >= 0)
          type_of[static_cast<size_t>(index)] = static_cast<int32_t>(t);
    std::vector<int32_t> copies(job_.types.size(), 0);
    for (int32_t b = 0; b < best_.bars.count(); ++b) {
      const BarUtilization& bar = *best_.bars.ItemAt(b);
      std::fill(copies.begin(), copies.end(), 0);
      int64_t room = job_.kinds.front().capacity;
      bool known = true;
      for (const PartPlacement& placement : bar.placements) {
        const bool listed = placement.part >= 0 && placement.part <= most_index;
        const int32_t t = listed ? type_of[static_cast<size_t>(placement.part)] : -1;
        if (t < 0) {
          known = false;
          break;
        }
        ++copies[static_cast<size_t>(t)];
        room -= job_.types[static_cast<size_t>(t)].size;
      }
      if (!known || room < 0 || !job_.rules.AllowsLeftover(room)) continue;
      Pattern pattern;
      for (size_t t = 0; t < copies.size(); ++t)
        if (copies[t] > 0) pattern.counts.push_back({static_cast<int32_t>(t), copies[t]});
      if (!pattern.counts.empty()) Pool().Add(pattern);
    }
    work_ += static_cast<double>(best_.bars.count()) * static_cast<double>(job_.types.size());
  }

  // The demand best fit decreasing into bins_ on the one stock kind; false
  // when a piece fits no bar.
  bool BestFitBins(const std::vector<int32_t>& demand) {
    const StockKind& kind = job_.kinds.front();
    bins_.clear();
    int64_t placed = 0;
    for (size_t type = 0; type < demand.size(); ++type) {  // falling size
      const int64_t size = job_.types[type].size;
      for (int32_t copy = 0; copy < demand[type]; ++copy) {
        OpenBin* best = nullptr;
        for (OpenBin& bin : bins_) {
          const bool room = bin.room >= size && (job_.rules.max_count <= 0 || bin.pieces < job_.rules.max_count);
          if (room && (!best || bin.room < best->room)) best = &bin;
        }
        if (!best) {
          if (size > kind.capacity) return false;
          bins_.push_back({kind.capacity, 0, {}});
          best = &bins_.back();
        }
        best->room -= size;
        ++best->pieces;
        if (best->pattern.counts.empty() || best->pattern.counts.back().first != static_cast<int32_t>(type))
          best->pattern.counts.push_back({static_cast<int32_t>(type), 0});
        ++best->pattern.counts.back().second;
        ++placed;
      }
    }
    work_ += static_cast<double>(placed) * static_cast<double>(bins_.size() + 1);
    return true;
  }

  // The column the current rule fixes next (-1 when every one is banned):
  // the value nearest a whole number, the largest value, or the least waste
  // at half a bar or more; on ties the one that wastes least (full patterns
  // are what an optimum is made of), then the larger value (nearest whole,
  // least waste), then the lower pool number.
  int32_t Choose(const DiveState& s, const ColgenResult& lp, double& chosen_x) const {
    int32_t chosen = -1;
    int64_t chosen_waste = 0;
    for (const auto& [id, x] : lp.columns) {
      if (std::find(s.tabu.begin(), s.tabu.end(), id) != s.tabu.end()) continue;
      const int64_t waste = Waste(id);
      const double d = Distance(x), best = Distance(chosen_x);
      bool better = false;
      switch (rule_.choice) {
        case Choice::kLargest:
          better = x > chosen_x + 1e-6 || (x >= chosen_x - 1e-6 && waste < chosen_waste);
          break;
        case Choice::kNearestWhole:
          better = d < best - 1e-6 ||
                   (d <= best + 1e-6 && (waste < chosen_waste || (waste == chosen_waste && x > chosen_x + 1e-9)));
          break;
        case Choice::kLeastWaste:
          better = x >= 0.5 ? chosen_x < 0.5 || waste < chosen_waste || (waste == chosen_waste && x > chosen_x + 1e-9)
                            : chosen_x < 0.5 && x > chosen_x;
          break;
      }
      if (chosen < 0 || better) {
        chosen = id;
        chosen_x = x;
        chosen_waste = waste;
      }
    }
    return chosen;
  }

  // Dives from `s`; at the first `depth_limit_` steps, while
  // discrepancies are left, the chosen pattern is first fixed (a nested
  // dive) and then banned (this dive goes on without it).
  void Dive(DiveState s, int32_t depth, int32_t discrepancies, const ColgenResult* known) {
    ColgenResult lp, next;
    bool have_next = false;
    int32_t retries = rule_.lookahead;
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
      } else if (have_next) {
        lp = std::move(next);
        have_next = false;
      } else {
        lp = Solve(s);
      }
      if (!lp.feasible || CannotBeatBest(s, lp)) return;
      TryCompletion(s, lp);
      if (Proven()) return;
      double chosen_x = 0.0;
      const int32_t chosen = Choose(s, lp, chosen_x);
      if (chosen < 0) return;
      const int32_t copies = static_cast<int32_t>(std::max(1.0, std::round(chosen_x)));
      if (discrepancies > 0 && depth < depth_limit_) {
        DiveState child = s;
        if (FixWithIntegral(child, chosen, copies, lp)) Dive(std::move(child), depth + 1, discrepancies, nullptr);
        s.tabu.push_back(chosen);
        --discrepancies;
        continue;
      }
      if (rule_.lookahead == 0) {
        if (!FixWithIntegral(s, chosen, copies, lp)) return;
        ++depth;
        continue;
      }
      // Lookahead: a child whose own LP cannot beat the best is not entered;
      // its pattern is banned here instead, a few times a step, at no
      // discrepancy's cost. The child's LP is kept for the next step.
      DiveState child = s;
      if (!FixWithIntegral(child, chosen, copies, lp)) return;
      if (!child.Done()) {
        if (Stop()) return;
        next = Solve(child);
        if (!next.feasible || CannotBeatBest(child, next)) {
          if (retries == 0) return;
          --retries;
          s.tabu.push_back(chosen);
          continue;
        }
        have_next = true;
      }
      s = std::move(child);
      retries = rule_.lookahead;
      ++depth;
    }
  }

  // Fixes the chosen pattern and, with it, every other column the LP
  // already gives a whole value: the LP's integral part is kept as it is.
  bool FixWithIntegral(DiveState& s, int32_t chosen, int32_t copies, const ColgenResult& lp) {
    if (!Fix(s, chosen, copies)) return false;
    for (const auto& [id, x] : lp.columns) {
      if (id == chosen || x < 0.5 || Distance(x) > 1e-4 * std::max(1.0, x)) continue;
      if (std::find(s.tabu.begin(), s.tabu.end(), id) != s.tabu.end()) continue;
      Fix(s, id, static_cast<int32_t>(std::round(x)));
    }
    // Mitred jobs: every pricing round lays patterns out and every residual
    // LP is dear, so while many pieces are left (hundreds of bars of the
    // same few dozen patterns) a dive also keeps the whole bars of every
    // column: some ten steps instead of one per pattern. The last few
    // hundred pieces go one pattern at a time, where rounding costs most.
    if (job_.mitred && Pieces(s) > kFewMitredPieces)
      for (const auto& [id, x] : lp.columns) {
        if (id == chosen || x < 1.0 - 1e-6 || Distance(x) <= 1e-4 * std::max(1.0, x)) continue;
        if (std::find(s.tabu.begin(), s.tabu.end(), id) != s.tabu.end()) continue;
        Fix(s, id, static_cast<int32_t>(std::floor(x + 1e-6)));
      }
    return true;
  }

  Engine& engine_;
  const CuttingJob& job_;
  const part1d_array& P_;
  const stock1d_array& K_;
  const DivingLimits& limits_;
  SolutionSegra& best_;
  SolutionSegra trial_;
  double best_cost_ = 0.0;
  // The best plan breaks the forbidden leftover window (the strategies'
  // fills keep it only where they can): no bound prunes until a plan that
  // keeps it is found.
  bool must_replace_ = false;
  double work_ = 0.0;
  int32_t depth_limit_ = 0;  // of the current round
  DiveRule rule_ = kDiveRules[0];  // of the current dive
  // The patterns seen and the fits known, one lane a rule: the residual LPs
  // draw on the pool, so a rule's dives keep to what it found itself.
  struct Lane {
    PatternPool pool;
    PatternFit fit;
    double work = 0.0;  // spent in the rule's dives
  };
  std::vector<Lane> lanes_;
  struct OpenBin {
    int64_t room;
    int32_t pieces;
    Pattern pattern;
  };
  std::vector<OpenBin> bins_;  // TryCompletion's bars
  size_t lane_ = 0;
  double lane_share_ = HUGE_VAL;
  // Where the work stops: the root LP may take half the budget at most, so a
  // root that needs long does not leave the dives without work.
  double budget_end_ = 0.0;
  double lane_entered_ = 0.0;  // work_ when the current dive began
  PatternPool& Pool() { return lanes_[lane_].pool; }
  const PatternPool& Pool() const { return lanes_[lane_].pool; }
  ColumnGeneration colgen_;
  KnapsackPricing knapsack_;
  DivingOutcome outcome_;
};

}  // namespace

double PlanCost(const Engine& engine, const SolutionSegra& plan) {
  return engine.objective == 1 ? plan.total_cost : static_cast<double>(plan.used_length);
}

DivingOutcome DiveForBetterPlan(Engine& engine, const CuttingJob& job, const part1d_array& P,
                                const stock1d_array& K, const DivingLimits& limits, SolutionSegra& best) {
  Diver diver(engine, job, P, K, limits, best);
  return diver.Run();
}

}  // namespace segra
