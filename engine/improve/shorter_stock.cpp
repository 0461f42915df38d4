#include "improve/shorter_stock.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "improve/leftover_window.h"
#include "engine.h"

namespace segra {

namespace {

// The records of K of one length and cost: every test a bar puts to a record
// depends on these two only, so a bar looks at each class once, not at each
// record (a job on an unlimited stock line has one record per piece). It
// holds its records' positions in K ascending, a cursor before which every
// record is taken, and the records given up behind the cursor.
struct StockClass {
  int32_t length = 0;
  double cost = 0.0;
  std::vector<int32_t> positions;
  size_t next = 0;
  std::set<int32_t> returned;
};

struct StockClasses {
  std::vector<StockClass> classes;
  std::vector<int32_t> class_of;     // by position in K
  std::vector<int32_t> position_of;  // by stock index: its position in K, -1 when not in K
};

bool ValidIndex(const SolutionSegra& plan, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < plan.stock_bar.size();
}

StockClasses ClassifyStock(const SolutionSegra& plan, const stock1d_array& K) {
  StockClasses c;
  c.class_of.assign(static_cast<size_t>(K.count), -1);
  c.position_of.assign(plan.stock_bar.size(), -1);
  std::map<std::pair<int32_t, double>, int32_t> by_key;
  for (int32_t k = 0; k < K.count; ++k) {
    const stock1d& s = K[k];
    if (!ValidIndex(plan, s.index)) continue;
    const auto [it, added] = by_key.emplace(std::make_pair(s.length, s.cost), static_cast<int32_t>(c.classes.size()));
    if (added) c.classes.push_back({s.length, s.cost, {}, 0, {}});
    c.class_of[static_cast<size_t>(k)] = it->second;
    int32_t& position = c.position_of[static_cast<size_t>(s.index)];
    if (position < 0) position = k;
    c.classes[static_cast<size_t>(it->second)].positions.push_back(k);
  }
  return c;
}

bool Taken(const SolutionSegra& plan, const stock1d_array& K, int32_t k) {
  return plan.stock_bar[static_cast<size_t>(K[k].index)] != -1;
}

// The first position of a class whose record the plan does not use, -1 when
// none; taken records are passed over for good until given up again.
int32_t FirstFree(StockClass& c, const SolutionSegra& plan, const stock1d_array& K) {
  while (c.next < c.positions.size() && Taken(plan, K, c.positions[c.next])) ++c.next;
  while (!c.returned.empty() && Taken(plan, K, *c.returned.begin())) c.returned.erase(c.returned.begin());
  const int32_t ahead = c.next < c.positions.size() ? c.positions[c.next] : -1;
  if (c.returned.empty()) return ahead;
  return ahead < 0 ? *c.returned.begin() : std::min(ahead, *c.returned.begin());
}

// A record the plan gave up: behind the cursor it must be remembered.
void GiveUp(StockClasses& stock, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= stock.position_of.size()) return;
  const int32_t k = stock.position_of[static_cast<size_t>(index)];
  if (k < 0) return;
  StockClass& c = stock.classes[static_cast<size_t>(stock.class_of[static_cast<size_t>(k)])];
  if (c.next >= c.positions.size() || k < c.positions[c.next]) c.returned.insert(k);
}

// The record a bar moves to: the shortest (under least cost the cheapest,
// then the shortest) free one that holds it, the first in K among equals;
// -1 when none.
int32_t ShorterRecord(const Engine& engine, const BarUtilization& bar, const SolutionSegra& plan,
                      const stock1d_array& K, StockClasses& stock) {
  const bool by_cost = engine.objective == 1;
  // The bar keeps its layout, cut after the last piece included, so any
  // record at least as long as what it consumes holds it the same way.
  const double consumed = bar.stock_length - bar.waste;
  int32_t best = -1;
  for (StockClass& c : stock.classes) {
    if (c.length >= bar.stock_length || c.length < consumed) continue;
    if (by_cost && c.cost > bar.cost) continue;
    if (InForbiddenWindow(engine, c.length - consumed)) continue;
    const int32_t k = FirstFree(c, plan, K);
    if (k < 0) continue;
    if (best >= 0) {
      const stock1d& s = K[k];
      const stock1d& t = K[best];
      const bool better = by_cost ? (s.cost < t.cost || (s.cost == t.cost && s.length < t.length))
                                  : s.length < t.length;
      const bool equal = by_cost ? s.cost == t.cost && s.length == t.length : s.length == t.length;
      if (!better && !(equal && k < best)) continue;
    }
    best = k;
  }
  return best;
}

}  // namespace

bool MoveToShorterStock(const Engine& engine, SolutionSegra& plan, const stock1d_array& K) {
  StockClasses stock = ClassifyStock(plan, K);
  bool moved = false;
  for (int32_t b = 0; b < plan.bars.count(); ++b) {
    BarUtilization& bar = *plan.bars.ItemAt(b);
    const int32_t best = ShorterRecord(engine, bar, plan, K, stock);
    if (best < 0) continue;
    const stock1d& s = K[best];
    const double shorter = bar.stock_length - s.length;
    plan.stock_bar[static_cast<size_t>(bar.stock_index)] = -1;
    GiveUp(stock, bar.stock_index);  // it may serve a later bar
    plan.stock_bar[static_cast<size_t>(s.index)] = b;
    for (const PartPlacement& p : bar.placements)
      if (p.part >= 0 && static_cast<size_t>(p.part) < plan.part_stock.size())
        plan.part_stock[static_cast<size_t>(p.part)] = s.index;
    if (bar.waste > 0 && bar.waste - shorter <= 0) plan.bars_with_waste -= 1;
    plan.total_waste -= shorter;
    plan.total_cost += s.cost - bar.cost;
    bar.waste -= shorter;
    bar.gross_remainder -= shorter;
    bar.stock_index = s.index;
    bar.stock_length = s.length;
    bar.cost = s.cost;
    moved = true;
  }
  if (moved) plan.RecomputeUsedTotals();
  return moved;
}

}  // namespace segra
