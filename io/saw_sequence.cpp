#include "saw_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>

namespace segra::io {

PieceIdentity IdentityOf(const PlacedPiece& p) { return {p.spec, p.record, p.label, p.order}; }

void SetIdentity(PlacedPiece& p, PieceIdentity id) {
  p.spec = id.spec;
  p.record = id.record;
  p.label = std::move(id.label);
  p.order = std::move(id.order);
}

namespace {

int64_t Micro(double angle) { return std::llround(angle * 1e6); }


std::vector<PlanBar> InOrder(const std::vector<PlanBar>& bars, const std::vector<int>& order) {
  std::vector<PlanBar> out;
  out.reserve(bars.size());
  for (int b : order) out.push_back(bars[static_cast<size_t>(b)]);
  return out;
}

// By material, then stock length, then pattern, each in order of first
// appearance: the engine's order of stock groups (offcuts first) survives.
std::vector<int> PatternOrder(const Plan& plan) {
  const std::vector<int> pattern = PatternIds(plan);
  std::map<std::string, int> material;
  std::map<std::pair<std::string, int32_t>, int> stock;
  std::vector<std::tuple<int, int, int, int>> keys;
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    const int m = material.emplace(bar.material, static_cast<int>(material.size())).first->second;
    const int s = stock.emplace(std::make_pair(bar.material, bar.stock_length), static_cast<int>(stock.size()))
                      .first->second;
    keys.emplace_back(m, s, pattern[b], static_cast<int>(b));
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int> order;
  for (const auto& k : keys) order.push_back(std::get<3>(k));
  return order;
}

// Identical bars one after another, at the place of the first of them.
std::vector<int> IdenticalTogether(const Plan& plan, const std::vector<int>& sequence) {
  const std::vector<int> pattern = PatternIds(plan);
  std::vector<std::vector<int>> bars_of(plan.bars.size());
  for (int b : sequence) bars_of[static_cast<size_t>(pattern[static_cast<size_t>(b)])].push_back(b);
  std::vector<int> out;
  out.reserve(sequence.size());
  for (int b : sequence) {
    std::vector<int>& same = bars_of[static_cast<size_t>(pattern[static_cast<size_t>(b)])];
    out.insert(out.end(), same.begin(), same.end());
    same.clear();
  }
  return out;
}

// The bars in the order that finishes one order after another: the order
// finished next is the one whose bars not cut yet bring the fewest orders
// not opened yet to the saw (ties: the first in the plan); its bars are cut
// next, in the plan's order. Choosing orders rather than bars is the usual
// greedy for fewest open stacks: every bar cut serves the order being
// finished, so no order waits on bars chosen for others.
std::vector<int> FinishingSequence(const Plan& plan) {
  std::map<std::string, int> index;
  std::vector<std::vector<int>> orders_of(plan.bars.size());  // distinct, blank left out
  std::vector<std::vector<int>> bars_of;
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    for (const PlacedPiece& p : plan.bars[b].pieces) {
      if (p.order.empty()) continue;
      const int o = index.emplace(p.order, static_cast<int>(index.size())).first->second;
      if (o == static_cast<int>(bars_of.size())) bars_of.emplace_back();
      std::vector<int>& of = orders_of[b];
      if (std::find(of.begin(), of.end(), o) != of.end()) continue;
      of.push_back(o);
      bars_of[static_cast<size_t>(o)].push_back(static_cast<int>(b));
    }
  }
  const size_t orders = bars_of.size();
  std::vector<char> cut(plan.bars.size(), 0), opened(orders, 0), finished(orders, 0);
  std::vector<size_t> seen(orders, 0);  // stamp of the last count that met the order
  size_t stamp = 0;
  std::vector<int> sequence;
  for (size_t round = 0; round < orders; ++round) {
    int best = -1, best_new = INT32_MAX;
    for (size_t o = 0; o < orders; ++o) {
      if (finished[o]) continue;
      ++stamp;
      int fresh = 0;
      for (int b : bars_of[o]) {
        if (cut[static_cast<size_t>(b)]) continue;
        for (int other : orders_of[static_cast<size_t>(b)])
          if (!opened[static_cast<size_t>(other)] && seen[static_cast<size_t>(other)] != stamp)
            seen[static_cast<size_t>(other)] = stamp, ++fresh;
      }
      if (fresh < best_new) best_new = fresh, best = static_cast<int>(o);
    }
    finished[static_cast<size_t>(best)] = 1;
    for (int b : bars_of[static_cast<size_t>(best)]) {
      if (cut[static_cast<size_t>(b)]) continue;
      cut[static_cast<size_t>(b)] = 1;
      sequence.push_back(b);
      for (int other : orders_of[static_cast<size_t>(b)]) opened[static_cast<size_t>(other)] = 1;
    }
  }
  // Bars of no order last, in the plan's order.
  for (size_t b = 0; b < plan.bars.size(); ++b)
    if (!cut[b]) sequence.push_back(static_cast<int>(b));
  return sequence;
}

// Hands the pieces' identities out again along a sequence of the bars, so
// that pieces alike serve the orders open already: a piece goes to the open
// order of its class nearest done, else stands for a piece of no order, else
// opens an order of its class (its own when that still wants the class, else
// the one with the fewest pieces left).
class IdentityTrader {
 public:
  IdentityTrader(const Plan& plan, const Problem& job) : classes_(PieceClasses(plan, job)) {
    int class_count = 0;
    for (const auto& bar : classes_)
      for (int c : bar) class_count = std::max(class_count, c + 1);
    blank_.assign(static_cast<size_t>(class_count), {});
    std::map<std::string, int> order_index;
    for (size_t b = 0; b < plan.bars.size(); ++b) {
      for (size_t k = 0; k < plan.bars[b].pieces.size(); ++k) {
        const PlacedPiece& p = plan.bars[b].pieces[k];
        const int c = classes_[b][k];
        if (p.order.empty()) {
          blank_[static_cast<size_t>(c)].push_back(IdentityOf(p));
          continue;
        }
        const auto [it, fresh] = order_index.emplace(p.order, static_cast<int>(orders_.size()));
        if (fresh) orders_.emplace_back();
        Order& o = orders_[static_cast<size_t>(it->second)];
        o.pool[c].push_back(IdentityOf(p));
        ++o.left;
      }
    }
    // Identities are handed out first come, first served.
    for (auto& pool : blank_) std::reverse(pool.begin(), pool.end());
    for (Order& o : orders_)
      for (auto& [c, pool] : o.pool) std::reverse(pool.begin(), pool.end());
    order_index_ = std::move(order_index);
  }

  // The bars of `plan` (the one given to the constructor) in `sequence`,
  // their pieces standing for the identities handed out.
  std::vector<PlanBar> Apply(const Plan& plan, const std::vector<int>& sequence) {
    std::vector<PlanBar> out;
    out.reserve(sequence.size());
    for (int b : sequence) {
      PlanBar bar = plan.bars[static_cast<size_t>(b)];
      for (size_t k = 0; k < bar.pieces.size(); ++k) Hand(bar.pieces[k], classes_[static_cast<size_t>(b)][k]);
      out.push_back(std::move(bar));
    }
    return out;
  }

 private:
  struct Order {
    std::map<int, std::vector<PieceIdentity>> pool;  // by class: the pieces it still needs
    int left = 0;
    bool open = false;
  };

  bool Wants(const Order& o, int c) const {
    const auto it = o.pool.find(c);
    return it != o.pool.end() && !it->second.empty();
  }

  void Hand(PlacedPiece& piece, int c) {
    Order* take = nullptr;
    for (Order& o : orders_)
      if (o.open && Wants(o, c) && (!take || o.left < take->left)) take = &o;
    if (!take && !blank_[static_cast<size_t>(c)].empty()) {
      SetIdentity(piece, std::move(blank_[static_cast<size_t>(c)].back()));
      blank_[static_cast<size_t>(c)].pop_back();
      return;
    }
    if (!take) {
      const auto own = order_index_.find(piece.order);
      if (own != order_index_.end() && Wants(orders_[static_cast<size_t>(own->second)], c))
        take = &orders_[static_cast<size_t>(own->second)];
      else
        for (Order& o : orders_)
          if (!o.open && Wants(o, c) && (!take || o.left < take->left)) take = &o;
      if (!take) return;  // cannot happen: every piece of a class is someone's or no one's
      take->open = true;
    }
    std::vector<PieceIdentity>& pool = take->pool[c];
    SetIdentity(piece, std::move(pool.back()));
    pool.pop_back();
    if (--take->left == 0) take->open = false;
  }

  std::vector<std::vector<int>> classes_;
  std::vector<Order> orders_;
  std::map<std::string, int> order_index_;
  std::vector<std::vector<PieceIdentity>> blank_;  // by class: pieces of no order not cut yet
};

// The order sequence: of the bars as planned, by pattern, and finishing one
// order after another (as found and with identical bars together), each with
// the pieces' identities as they are and handed out again, the one with the
// fewest orders open at once, then the fewest set-ups: never more orders
// open than in the plan's own order. Set-ups may exceed the patterns here
// (bars alike may serve orders finished far apart); the pattern sequence is
// the one that never lets them.
std::vector<PlanBar> OrderSequence(const Plan& plan, const Problem& job) {
  Plan best = plan, trial = plan;
  std::pair<int, int> best_key{MostOrdersOpen(plan), CountSetups(plan)};
  // True when one of the two is better than the best so far (and kept).
  const auto consider = [&](const Plan& base, const std::vector<int>& sequence) {
    bool better = false;
    for (bool trade : {true, false}) {
      trial.bars = trade ? IdentityTrader(base, job).Apply(base, sequence) : InOrder(base.bars, sequence);
      const std::pair<int, int> key{MostOrdersOpen(trial), CountSetups(trial)};
      if (key < best_key) best_key = key, best.bars = std::move(trial.bars), better = true;
    }
    return better;
  };
  std::vector<int> engine(plan.bars.size());
  std::iota(engine.begin(), engine.end(), 0);
  consider(plan, engine);
  consider(plan, PatternOrder(plan));
  // The orders finished one after another, again on the pieces as the last
  // round handed them out, while that helps (a few rounds at most).
  Plan base = plan;
  for (int round = 0; round < 4; ++round) {
    const std::vector<int> finishing = FinishingSequence(base);
    const bool better = consider(base, finishing) | consider(base, IdenticalTogether(base, finishing));
    if (!better && round > 0) break;
    base = best;
  }
  return std::move(best.bars);
}

}  // namespace

CuttingPattern PatternOf(const PlanBar& bar) {
  std::vector<PieceCut> cuts;
  cuts.reserve(bar.pieces.size());
  for (const PlacedPiece& p : bar.pieces) cuts.emplace_back(p.length, Micro(p.angle1), Micro(p.angle2));
  return {bar.material, bar.stock_length, bar.stock_label, bar.stock_group, std::move(cuts)};
}

std::vector<int> PatternIds(const Plan& plan) {
  std::map<CuttingPattern, int> index;
  std::vector<int> ids;
  ids.reserve(plan.bars.size());
  for (const PlanBar& bar : plan.bars)
    ids.push_back(index.emplace(PatternOf(bar), static_cast<int>(index.size())).first->second);
  return ids;
}

int CountPatterns(const Plan& plan) { return CountPatterns(plan.bars); }

int CountPatterns(const std::vector<PlanBar>& bars) {
  std::set<CuttingPattern> seen;
  for (const PlanBar& bar : bars) seen.insert(PatternOf(bar));
  return static_cast<int>(seen.size());
}

BarStock StockOf(const PlanBar& bar) { return {bar.material, bar.stock_length, bar.stock_label, bar.stock_group}; }

bool SquareCut(const PlanBar& bar) {
  return std::all_of(bar.pieces.begin(), bar.pieces.end(),
                     [](const PlacedPiece& p) { return p.angle1 == 90.0 && p.angle2 == 90.0; });
}

int CountSetups(const Plan& plan) {
  const std::vector<int> ids = PatternIds(plan);
  int setups = 0;
  for (size_t b = 0; b < ids.size(); ++b) setups += b == 0 || ids[b] != ids[b - 1];
  return setups;
}

int MostOrdersOpen(const Plan& plan) {
  std::map<std::string, std::pair<int, int>> span;  // first and last bar
  for (size_t b = 0; b < plan.bars.size(); ++b)
    for (const PlacedPiece& p : plan.bars[b].pieces) {
      if (p.order.empty()) continue;
      const int at = static_cast<int>(b);
      auto [it, fresh] = span.emplace(p.order, std::make_pair(at, at));
      if (!fresh) it->second.second = at;
    }
  std::vector<int> change(plan.bars.size() + 1, 0);
  for (const auto& [order, s] : span) ++change[static_cast<size_t>(s.first)], --change[static_cast<size_t>(s.second) + 1];
  int open = 0, most = 0;
  for (int c : change) most = std::max(most, open += c);
  return most;
}

std::vector<std::vector<int>> PieceClasses(const Plan& plan, const Problem& job) {
  using Key = std::tuple<std::string, int32_t, int64_t, int64_t, int, int32_t, double, int32_t>;
  std::map<Key, int> index;
  std::vector<std::vector<int>> out;
  for (const PlanBar& bar : plan.bars) {
    std::vector<int>& classes = out.emplace_back();
    for (const PlacedPiece& p : bar.pieces) {
      const bool known = p.spec >= 0 && p.spec < static_cast<int32_t>(job.pieces.size());
      const PieceSpec spec = known ? job.pieces[static_cast<size_t>(p.spec)] : PieceSpec{};
      // A piece the job does not know stands only for itself.
      Key key{bar.material, p.length, Micro(spec.angle1), Micro(spec.angle2),
              p.mirrored * 4 + p.reversed * 2 + p.swapped, spec.group, spec.value, known ? -1 : p.record};
      classes.push_back(index.emplace(std::move(key), static_cast<int>(index.size())).first->second);
    }
  }
  return out;
}

void SequenceBars(Plan& plan, const Problem& job, int32_t sequence) {
  if (sequence == kPatternSequence) plan.bars = InOrder(plan.bars, PatternOrder(plan));
  if (sequence == kOrderSequence) plan.bars = OrderSequence(plan, job);
}

void CountSawFigures(Plan& plan) {
  plan.patterns = CountPatterns(plan);
  plan.setups = CountSetups(plan);
  plan.most_open_orders = MostOrdersOpen(plan);
}

}  // namespace segra::io
