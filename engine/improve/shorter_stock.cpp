#include "improve/shorter_stock.h"

#include "improve/leftover_window.h"
#include "segra.h"

namespace segra {

bool MoveToShorterStock(const TSegra& engine, SolutionSegra& plan, const stock1d_array& K) {
  const bool by_cost = engine.objective == 1;
  bool moved = false;
  for (int32_t b = 0; b < plan.bars.count(); ++b) {
    BarUtilization& bar = *plan.bars.ItemAt(b);
    // The bar keeps its layout, cut after the last piece included, so any
    // record at least as long as what it consumes holds it the same way.
    const double consumed = bar.stock_length - bar.waste;
    int32_t best = -1;
    for (int32_t k = 0; k < K.count; ++k) {
      const stock1d& s = K[k];
      if (s.length >= bar.stock_length || s.length < consumed) continue;
      if (s.index < 0 || static_cast<size_t>(s.index) >= plan.stock_bar.size() ||
          plan.stock_bar[static_cast<size_t>(s.index)] != -1)
        continue;
      if (by_cost && s.cost > bar.cost) continue;
      if (InForbiddenWindow(engine, s.length - consumed)) continue;
      if (best >= 0) {
        const stock1d& t = K[best];
        const bool better = by_cost ? (s.cost < t.cost || (s.cost == t.cost && s.length < t.length))
                                    : s.length < t.length;
        if (!better) continue;
      }
      best = k;
    }
    if (best < 0) continue;
    const stock1d& s = K[best];
    const double shorter = bar.stock_length - s.length;
    plan.stock_bar[static_cast<size_t>(bar.stock_index)] = -1;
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
