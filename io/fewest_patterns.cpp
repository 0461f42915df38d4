#include "fewest_patterns.h"

#include <algorithm>
#include <map>

#include "check.h"
#include "pattern_rebuild.h"
#include "pattern_repeat.h"
#include "saw_sequence.h"

namespace segra::io {

namespace {

// The part of sorted multiset `a` that sorted multiset `b` does not hold.
std::vector<int> Minus(const std::vector<int>& a, const std::vector<int>& b) {
  std::vector<int> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

bool Within(const std::vector<int>& part, const std::vector<int>& whole) {
  return std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

class Search {
 public:
  Search(Plan& plan, const Problem& job, int64_t budget) : plan_(plan), s_(job.settings), budget_(budget) {
    classes_ = PieceClasses(plan, job);
    for (const auto& bar : classes_)
      for (int c : bar) class_count_ = std::max(class_count_, c + 1);
    class_group_.assign(static_cast<size_t>(class_count_), 0);
    for (size_t b = 0; b < plan.bars.size(); ++b)
      for (size_t k = 0; k < plan.bars[b].pieces.size(); ++k) {
        const int32_t spec = plan.bars[b].pieces[k].spec;
        if (spec >= 0 && spec < static_cast<int32_t>(job.pieces.size()))
          class_group_[static_cast<size_t>(classes_[b][k])] = job.pieces[static_cast<size_t>(spec)].group;
      }
    sorted_.resize(plan.bars.size());
    pattern_.resize(plan.bars.size());
    for (size_t b = 0; b < plan.bars.size(); ++b) {
      sorted_[b] = classes_[b];
      std::sort(sorted_[b].begin(), sorted_[b].end());
      pattern_[b] = Id(PatternOf(plan.bars[b]));
      ++count_[static_cast<size_t>(pattern_[b])];
      representative_[static_cast<size_t>(pattern_[b])] = static_cast<int>(b);
    }
  }

  // Sweeps over the bars until a sweep changes nothing or the budget is used up. The order is
  // fixed at the start of a sweep, though moves within it shift the counts. The sweeps come to an
  // end even under a huge budget, because each move kept must pass Better, and no cycle of moves
  // can do that.
  void Run() {
    for (bool improved = true; improved && work_ < budget_;) {
      improved = false;
      std::vector<int> bars(plan_.bars.size());
      for (size_t b = 0; b < bars.size(); ++b) bars[b] = static_cast<int>(b);
      // Bars of rare patterns first: they are the ones to get rid of.
      std::stable_sort(bars.begin(), bars.end(), [&](int a, int b) { return Count(a) < Count(b); });
      for (int a : bars) {
        if (work_ >= budget_) break;
        // TryBar stands first so that it runs for each bar; the other way round, `||` would skip
        // it after the first success.
        improved = TryBar(a) || improved;
      }
    }
  }

 private:
  int Count(int bar) const { return count_[static_cast<size_t>(pattern_[static_cast<size_t>(bar)])]; }

  int Id(const CuttingPattern& p) {
    const auto [it, fresh] = index_.emplace(p, static_cast<int>(count_.size()));
    if (fresh) count_.push_back(0), representative_.push_back(-1);
    return it->second;
  }

  // The group all of a bar's pieces are in; -1 when they are in several.
  int32_t GroupOf(int bar) const {
    const auto& c = sorted_[static_cast<size_t>(bar)];
    if (c.empty()) return -1;
    const int32_t g = class_group_[static_cast<size_t>(c.front())];
    for (int k : c)
      if (class_group_[static_cast<size_t>(k)] != g) return -1;
    return g;
  }

  bool Fits(PlanBar& bar) const { return BarFits(bar, s_); }

  // Replaces one bar and brings the tables by bar and by pattern in line. The caller must first
  // have put the new bar's classes, in cutting order, into value_classes_. If the bar stood for
  // its old pattern, another bar of that pattern takes over, or -1 when there is none; otherwise
  // TryBar would copy the wrong layout.
  void Put(int bar, PlanBar value, const CuttingPattern& key) {
    const size_t b = static_cast<size_t>(bar);
    const int old = pattern_[b];
    --count_[static_cast<size_t>(old)];
    if (representative_[static_cast<size_t>(old)] == bar) {
      representative_[static_cast<size_t>(old)] = -1;
      for (size_t k = 0; k < pattern_.size(); ++k)
        if (k != b && pattern_[k] == old) {
          representative_[static_cast<size_t>(old)] = static_cast<int>(k);
          break;
        }
    }
    const int now = Id(key);
    ++count_[static_cast<size_t>(now)];
    pattern_[b] = now;
    if (representative_[static_cast<size_t>(now)] < 0) representative_[static_cast<size_t>(now)] = bar;
    classes_[b] = value_classes_;
    plan_.bars[b] = std::move(value);
    sorted_[b] = classes_[b];
    std::sort(sorted_[b].begin(), sorted_[b].end());
  }

  // Bar a takes the layout of bar t; b takes the pieces of both that the
  // layout leaves.
  bool TryTake(int a, int t, int b) {
    ++work_;
    const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b), it = static_cast<size_t>(t);
    // A cheap test before anything is copied: what the layout needs beyond a's own pieces must
    // come from b. With classes t {1,1,2}, a {1,3} and b {1,2,2}, the lack is {1,2}, which b has;
    // a then cuts {1,1,2} and b keeps {2,3}.
    if (!Within(Minus(sorted_[it], sorted_[ia]), sorted_[ib])) return false;
    struct Source {
      const PlacedPiece* piece;
      int cls;
      bool used;
    };
    std::vector<Source> pool;
    for (size_t k = 0; k < plan_.bars[ia].pieces.size(); ++k) pool.push_back({&plan_.bars[ia].pieces[k], classes_[ia][k], false});
    for (size_t k = 0; k < plan_.bars[ib].pieces.size(); ++k) pool.push_back({&plan_.bars[ib].pieces[k], classes_[ib][k], false});
    PlanBar new_a = plan_.bars[ia];
    new_a.pieces = plan_.bars[it].pieces;
    std::vector<int> classes_a = classes_[it];
    for (size_t k = 0; k < new_a.pieces.size(); ++k) {
      const auto from = std::find_if(pool.begin(), pool.end(),
                                     [&](const Source& s) { return !s.used && s.cls == classes_a[k]; });
      if (from == pool.end()) return false;
      from->used = true;
      // Only the layout comes from t; the identity is that of the piece used up from the pool, so
      // no piece of t is cut twice and none of a or b is lost.
      SetIdentity(new_a.pieces[k], IdentityOf(*from->piece));
    }
    PlanBar new_b = plan_.bars[ib];
    new_b.pieces.clear();
    std::vector<std::pair<PlacedPiece, int>> rest;
    for (const Source& s : pool)
      if (!s.used) rest.emplace_back(*s.piece, s.cls);
    if (SquareCut(new_b) && std::all_of(rest.begin(), rest.end(), [](const auto& r) {
          return r.first.angle1 == 90.0 && r.first.angle2 == 90.0;
        }))
      std::stable_sort(rest.begin(), rest.end(), [](const auto& x, const auto& y) { return x.first.length > y.first.length; });
    std::vector<int> classes_b;
    for (auto& [piece, cls] : rest) new_b.pieces.push_back(std::move(piece)), classes_b.push_back(cls);
    // Fits lays both bars out afresh, so it must come before Commit compares their waste. It also
    // refuses a b left empty, so no move does away with a bar.
    if (!Fits(new_a) || !Fits(new_b)) return false;
    return Commit(a, b, std::move(new_a), std::move(classes_a), std::move(new_b), std::move(classes_b));
  }

  // Square bars a and b on the same stock cut two equal halves of their pieces.
  bool TryHalves(int a, int b) {
    ++work_;
    const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
    std::vector<int> both;
    std::merge(sorted_[ia].begin(), sorted_[ia].end(), sorted_[ib].begin(), sorted_[ib].end(), std::back_inserter(both));
    // In the merged sorted list twins are neighbours, so each class must fill whole pairs: 1,1,2,2
    // passes, 1,1,1,2 fails at the second pair, and an odd total fails on its last piece at the
    // latest.
    for (size_t k = 0; k < both.size(); k += 2)
      if (k + 1 >= both.size() || both[k] != both[k + 1]) return false;
    PlanBar half[2] = {plan_.bars[ia], plan_.bars[ib]};
    half[0].pieces.clear();
    half[1].pieces.clear();
    std::vector<std::pair<PlacedPiece, int>> pieces;
    for (size_t k = 0; k < plan_.bars[ia].pieces.size(); ++k) pieces.emplace_back(plan_.bars[ia].pieces[k], classes_[ia][k]);
    for (size_t k = 0; k < plan_.bars[ib].pieces.size(); ++k) pieces.emplace_back(plan_.bars[ib].pieces[k], classes_[ib][k]);
    // Sorting by length and then by class brings twins together, so dealing alternately gives each
    // half one of them: {1,1,2} and {2,3,3} both become {1,2,3}.
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& x, const auto& y) {
      return x.first.length != y.first.length ? x.first.length > y.first.length : x.second < y.second;
    });
    std::vector<int> classes[2];
    for (size_t k = 0; k < pieces.size(); ++k) {
      half[k % 2].pieces.push_back(pieces[k].first);
      classes[k % 2].push_back(pieces[k].second);
    }
    if (!Fits(half[0]) || !Fits(half[1])) return false;
    return Commit(a, b, std::move(half[0]), std::move(classes[0]), std::move(half[1]), std::move(classes[1]));
  }

  // Both new bars must already be laid out by Fits. All judging is done before the first Put,
  // since Better counts from the state in which both bars still hold their old patterns, and old_a
  // and old_b refer to the very bars that Put overwrites.
  bool Commit(int a, int b, PlanBar new_a, std::vector<int> classes_a, PlanBar new_b, std::vector<int> classes_b) {
    const PlanBar& old_a = plan_.bars[static_cast<size_t>(a)];
    const PlanBar& old_b = plan_.bars[static_cast<size_t>(b)];
    if (new_a.waste + new_b.waste > old_a.waste + old_b.waste + 1e-9) return false;
    const CuttingPattern key_a = PatternOf(new_a), key_b = PatternOf(new_b);
    if (!Better(a, b, key_a, key_b)) return false;
    value_classes_ = std::move(classes_a);
    Put(a, std::move(new_a), key_a);
    value_classes_ = std::move(classes_b);
    Put(b, std::move(new_b), key_b);
    return true;
  }

  // Fewer distinct patterns, or as many with bars gathered on fewer of them.
  bool Better(int a, int b, const CuttingPattern& key_a, const CuttingPattern& key_b) const {
    std::map<int, int> change;  // pattern -> change of its bar count; -1, -2: not met yet
    const auto id = [&](const CuttingPattern& key, int fresh) {
      // A pattern without a number yet gets -1 or -2. Should both bars get the same new one, key_b
      // is given -1 as well, so that it counts as one pattern with two bars.
      const auto it = index_.find(key);
      return it != index_.end() ? it->second : (key == key_a ? -1 : fresh);
    };
    --change[pattern_[static_cast<size_t>(a)]];
    --change[pattern_[static_cast<size_t>(b)]];
    ++change[id(key_a, -1)];
    ++change[id(key_b, -2)];
    int64_t distinct = 0, squares = 0;
    // Changes are summed per pattern first, because both bars may leave or join the same one. Two
    // patterns going from 2 and 2 bars to 3 and 1 leave `distinct` at 0 and raise the squares from
    // 8 to 10, so the move is kept; the way back is refused.
    for (const auto& [p, d] : change) {
      const int64_t before = p >= 0 ? count_[static_cast<size_t>(p)] : 0, after = before + d;
      distinct += (after > 0) - (before > 0);
      squares += after * after - before * before;
    }
    return distinct < 0 || (distinct == 0 && squares > 0);
  }

  // Tries to put bar `a` on another pattern, the most used first, then to split its pieces evenly
  // with a partner. It stops at the first move kept, as that makes the list of targets out of
  // date. A bar with pieces of several groups is not tried.
  bool TryBar(int a) {
    const PlanBar& bar = plan_.bars[static_cast<size_t>(a)];
    const int32_t group = GroupOf(a);
    if (group < 0 && !bar.pieces.empty()) return false;
    std::vector<int> targets;
    for (size_t p = 0; p < count_.size(); ++p)
      if (count_[p] > 0 && static_cast<int>(p) != pattern_[static_cast<size_t>(a)]) targets.push_back(static_cast<int>(p));
    std::stable_sort(targets.begin(), targets.end(),
                     [&](int x, int y) { return count_[static_cast<size_t>(x)] > count_[static_cast<size_t>(y)]; });
    const BarStock stock = StockOf(bar);
    for (int target : targets) {
      const int t = representative_[static_cast<size_t>(target)];
      if (t < 0 || StockOf(plan_.bars[static_cast<size_t>(t)]) != stock) continue;
      for (size_t b = 0; b < plan_.bars.size(); ++b) {
        if (work_ >= budget_) return false;
        const int ib = static_cast<int>(b);
        // b supplies pieces but keeps its own stock bar, so it needs only a's material and group;
        // t, whose layout a copies, must match a's stock.
        if (ib == a || plan_.bars[b].material != bar.material || GroupOf(ib) != group) continue;
        if (TryTake(a, t, ib)) return true;
      }
    }
    if (!SquareCut(bar)) return false;
    for (size_t b = 0; b < plan_.bars.size(); ++b) {
      if (work_ >= budget_) return false;
      const int ib = static_cast<int>(b);
      if (ib == a || StockOf(plan_.bars[b]) != stock || GroupOf(ib) != group || !SquareCut(plan_.bars[b])) continue;
      if (TryHalves(a, ib)) return true;
    }
    return false;
  }

  Plan& plan_;
  const Settings& s_;
  const int64_t budget_;
  int64_t work_ = 0;
  int class_count_ = 0;
  std::vector<int32_t> class_group_;
  std::vector<std::vector<int>> classes_;  // by bar: each piece's class, in cutting order
  std::vector<std::vector<int>> sorted_;   // by bar: the same, sorted
  std::map<CuttingPattern, int> index_;
  std::vector<int> pattern_;         // by bar
  std::vector<int> count_;           // by pattern: its bars
  std::vector<int> representative_;  // by pattern: one of its bars, -1 when none
  std::vector<int> value_classes_;   // the classes of the bar Put is given
};

}  // namespace

bool BarFits(PlanBar& bar, const Settings& s) {
  if (bar.pieces.empty()) return false;
  if (s.max_pieces_per_bar > 0 && static_cast<int32_t>(bar.pieces.size()) > s.max_pieces_per_bar) return false;
  const double used = RelayBar(bar, s);
  if (used > bar.stock_length - s.trim + 1e-9) return false;
  // A leftover the job forbids is not made by this pass.
  const bool window = s.forbidden_leftover_max > 0;
  // Both bounds are themselves allowed: with 50 and 300, leftovers of 50 and 300 pass and 51 does
  // not. A maximum of 0 turns the window off.
  return !window || !(bar.waste > s.forbidden_leftover_min && bar.waste < s.forbidden_leftover_max);
}

void RecountWaste(Plan& plan) {
  plan.total_waste = plan.offcut_length = plan.scrap_length = plan.total_kerf = 0.0;
  for (const PlanBar& bar : plan.bars) {
    plan.total_waste += bar.waste;
    (bar.reusable ? plan.offcut_length : plan.scrap_length) += bar.waste;
    plan.total_kerf += bar.kerf;
  }
  // Offcuts do not count here: scrap of 300 on 6000 of stock is 5 percent, whatever the reusable
  // leftover. stock_used is taken as it stands, not recounted.
  plan.waste_percent = plan.stock_used > 0 ? plan.scrap_length / double(plan.stock_used) * 100.0 : 0.0;
}

namespace {

// The bars' patterns, one for each bar, sorted.
std::vector<CuttingPattern> SortedPatterns(const Plan& plan) {
  std::vector<CuttingPattern> out;
  for (const PlanBar& bar : plan.bars) out.push_back(PatternOf(bar));
  std::sort(out.begin(), out.end());
  return out;
}

// Rounds of the rebuild and the local search; each starts from the plan the
// round before left, whose repeated patterns seed the next rebuild. They end
// at the first round without fewer patterns.
// `order`: see RebuildPatterns. `combined`: the bars' patterns when they
// were last combined, to spare a search that would fail again. Returns the
// rebuild's work.
int64_t Rounds(Plan& plan, const Problem& job, int64_t budget, int order, std::vector<CuttingPattern>& combined) {
  int64_t work = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int was = CountPatterns(plan);
    RebuildPatterns(plan, job, kRebuildWork, work, order);
    Search(plan, job, budget).Run();
    if (CountPatterns(plan) >= was) break;
  }
  std::vector<CuttingPattern> now = SortedPatterns(plan);
  if (now == combined) return work;
  if (RebuildPatterns(plan, job, kRebuildWork, work, order, true)) {
    Search(plan, job, budget).Run();
    now = SortedPatterns(plan);
  }
  combined = std::move(now);
  return work;
}

}  // namespace

bool ReducePatterns(Plan& plan, const Problem& job, int repeat_runs, int64_t budget) {
  const int before = CountPatterns(plan);
  Plan trial = plan;
  // Where the rebuild's choices tie, another order of the bars leads to
  // another layout; each stage starts from the fewest patterns so far.
  int64_t work = 0;
  std::vector<CuttingPattern> combined;
  for (int stage = 0; stage < kStages && work < kStagesWork; ++stage) work += Rounds(trial, job, budget, stage, combined);
  // Bars the rebuild leaves alone (mitred ones) may still repeat by the
  // engine's runs; the fewer patterns of the two ways are kept.
  const bool left_alone = std::any_of(plan.bars.begin(), plan.bars.end(),
                                      [&](const PlanBar& bar) { return !Rebuildable(bar, job); });
  if (repeat_runs > 0 && left_alone) {
    Plan repeated = plan;
    if (RepeatPatterns(repeated, job, repeat_runs)) {
      std::vector<CuttingPattern> none;
      Rounds(repeated, job, budget, 0, none);
      if (CountPatterns(repeated) < CountPatterns(trial)) trial = std::move(repeated);
    }
  }
  if (CountPatterns(trial) >= before) return false;
  RecountWaste(trial);
  if (trial.total_waste > plan.total_waste + 1e-6 || !CheckPlan(job, trial).empty()) return false;
  plan = std::move(trial);
  return true;
}

}  // namespace segra::io
