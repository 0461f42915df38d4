#include "saw_sequence.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace segra::io {

namespace {

int64_t Micro(double angle) { return std::llround(angle * 1e6); }

// Which cut-list line a placed piece stands for; the rest of the piece is its
// place on the bar.
struct Identity {
  int32_t spec = -1;
  int32_t record = -1;
  std::string label;
  std::string order;
};

Identity IdentityOf(const PlacedPiece& p) { return {p.spec, p.record, p.label, p.order}; }

void Assign(PlacedPiece& p, Identity id) {
  p.spec = id.spec;
  p.record = id.record;
  p.label = std::move(id.label);
  p.order = std::move(id.order);
}

std::vector<PlanBar> InOrder(std::vector<PlanBar>& bars, const std::vector<int>& order) {
  std::vector<PlanBar> out;
  out.reserve(bars.size());
  for (int b : order) out.push_back(std::move(bars[static_cast<size_t>(b)]));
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

// Bars alike in pattern and in the classes of their pieces, cut in any order.
struct Candidate {
  int pattern = 0;
  std::string material;
  int32_t stock_length = 0;
  std::vector<std::pair<int, int>> classes;  // class, pieces of it on one bar
  std::vector<int> bars;                     // not cut yet, first appearance first
  size_t next = 0;
  bool Left() const { return next < bars.size(); }
};

// The state of the greedy order sequence: which orders are open and what
// the orders still need of each class.
class OrderSequencer {
 public:
  OrderSequencer(Plan& plan, const Problem& job) : plan_(plan) {
    classes_ = PieceClasses(plan, job);
    int class_count = 0;
    for (const auto& bar : classes_)
      for (int c : bar) class_count = std::max(class_count, c + 1);
    open_need_.assign(static_cast<size_t>(class_count), 0);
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
    BuildCandidates();
  }

  // The bars in the sequence found; the pieces' identities reassigned.
  std::vector<int> Run() {
    std::vector<int> sequence;
    int last = -1;
    while (sequence.size() < plan_.bars.size()) {
      const int c = BestCandidate(open_need_, last);
      if (c < 0) {
        if (!OpenBestOrder()) break;  // cannot happen: every class's pieces are someone's
        continue;
      }
      Candidate& cand = candidates_[static_cast<size_t>(c)];
      const int bar = cand.bars[cand.next++];
      Cut(bar);
      sequence.push_back(bar);
      last = c;
    }
    // Should the greedy stall, the rest keeps its place.
    std::vector<char> done(plan_.bars.size(), 0);
    for (int b : sequence) done[static_cast<size_t>(b)] = 1;
    for (size_t b = 0; b < done.size(); ++b)
      if (!done[b]) sequence.push_back(static_cast<int>(b));
    return sequence;
  }

 private:
  struct Order {
    std::map<int, std::vector<Identity>> pool;  // by class: the pieces it still needs
    int left = 0;
    bool open = false;
  };

  void BuildCandidates() {
    const std::vector<int> pattern = PatternIds(plan_);
    std::map<std::pair<int, std::vector<int>>, size_t> index;
    for (size_t b = 0; b < plan_.bars.size(); ++b) {
      std::vector<int> sorted = classes_[b];
      std::sort(sorted.begin(), sorted.end());
      const auto [it, fresh] = index.emplace(std::make_pair(pattern[b], sorted), candidates_.size());
      if (fresh) {
        Candidate cand;
        cand.pattern = pattern[b];
        cand.material = plan_.bars[b].material;
        cand.stock_length = plan_.bars[b].stock_length;
        for (int c : sorted) {
          if (!cand.classes.empty() && cand.classes.back().first == c) ++cand.classes.back().second;
          else cand.classes.emplace_back(c, 1);
        }
        candidates_.push_back(std::move(cand));
      }
      candidates_[it->second].bars.push_back(static_cast<int>(b));
    }
  }

  // Pieces of the candidate's bar that neither an open order nor a blank
  // one would take.
  int Uncovered(const Candidate& cand, const std::vector<int>& open_need) const {
    int out = 0;
    for (const auto& [c, k] : cand.classes)
      out += std::max(0, k - open_need[static_cast<size_t>(c)] - static_cast<int>(blank_[static_cast<size_t>(c)].size()));
    return out;
  }

  int Useful(const Candidate& cand) const {
    int out = 0;
    for (const auto& [c, k] : cand.classes) out += std::min(k, open_need_[static_cast<size_t>(c)]);
    return out;
  }

  // A bar that opens no order: the one that serves the open orders most,
  // then one that keeps the saw's set-up, its material and stock length,
  // then the first. -1 when every bar left would open an order.
  int BestCandidate(const std::vector<int>& open_need, int last) const {
    int best = -1;
    std::tuple<int, int, int> best_key{-1, -1, -1};
    for (size_t i = 0; i < candidates_.size(); ++i) {
      const Candidate& cand = candidates_[i];
      if (!cand.Left() || Uncovered(cand, open_need) > 0) continue;
      const Candidate* prev = last >= 0 ? &candidates_[static_cast<size_t>(last)] : nullptr;
      const int same_pattern = prev && prev->pattern == cand.pattern;
      const int same_stock = prev && prev->material == cand.material && prev->stock_length == cand.stock_length;
      const std::tuple<int, int, int> key{Useful(cand), same_pattern, same_stock};
      if (key > best_key) best_key = key, best = static_cast<int>(i);
    }
    return best;
  }

  // Opens the order after which some bar opens the fewest further orders;
  // of those, the one with the fewest pieces left (it closes soonest).
  bool OpenBestOrder() {
    int best = -1;
    std::pair<int, int> best_key{0, 0};
    std::vector<int> need = open_need_;
    for (size_t o = 0; o < orders_.size(); ++o) {
      const Order& order = orders_[o];
      if (order.open || order.left == 0) continue;
      for (const auto& [c, pool] : order.pool) need[static_cast<size_t>(c)] += static_cast<int>(pool.size());
      int fewest = INT32_MAX;
      for (const Candidate& cand : candidates_)
        if (cand.Left()) fewest = std::min(fewest, Uncovered(cand, need));
      for (const auto& [c, pool] : order.pool) need[static_cast<size_t>(c)] -= static_cast<int>(pool.size());
      const std::pair<int, int> key{fewest, order.left};
      if (best < 0 || key < best_key) best_key = key, best = static_cast<int>(o);
    }
    if (best < 0) return false;
    Order& order = orders_[static_cast<size_t>(best)];
    order.open = true;
    for (const auto& [c, pool] : order.pool) open_need_[static_cast<size_t>(c)] += static_cast<int>(pool.size());
    return true;
  }

  // The bar's pieces go to the open orders that are nearest done, else to
  // blank orders.
  void Cut(int bar) {
    std::vector<PlacedPiece>& pieces = plan_.bars[static_cast<size_t>(bar)].pieces;
    for (size_t k = 0; k < pieces.size(); ++k) {
      const int c = classes_[static_cast<size_t>(bar)][k];
      Order* take = nullptr;
      for (Order& o : orders_) {
        if (!o.open) continue;
        const auto it = o.pool.find(c);
        if (it == o.pool.end() || it->second.empty()) continue;
        if (!take || o.left < take->left) take = &o;
      }
      std::vector<Identity>* pool = take ? &take->pool[c] : &blank_[static_cast<size_t>(c)];
      if (pool->empty()) continue;  // cannot happen: the candidate was covered
      Assign(pieces[k], std::move(pool->back()));
      pool->pop_back();
      if (take) {
        --open_need_[static_cast<size_t>(c)];
        if (--take->left == 0) take->open = false;
      }
    }
  }

  Plan& plan_;
  std::vector<std::vector<int>> classes_;
  std::vector<Order> orders_;
  std::vector<int> open_need_;                   // by class: what the open orders still need
  std::vector<std::vector<Identity>> blank_;     // by class: pieces of no order not cut yet
  std::vector<Candidate> candidates_;
};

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

int CountPatterns(const Plan& plan) {
  const std::vector<int> ids = PatternIds(plan);
  return ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end()) + 1;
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
  if (sequence == kOrderSequence) {
    const std::vector<int> order = OrderSequencer(plan, job).Run();
    plan.bars = InOrder(plan.bars, order);
  }
}

void CountSawFigures(Plan& plan) {
  plan.patterns = CountPatterns(plan);
  plan.setups = CountSetups(plan);
  plan.most_open_orders = MostOrdersOpen(plan);
}

}  // namespace segra::io
