#pragma once
// A small problem prepared as a run prepares it: the engine's lists, the
// working piece list sorted by length and the stock orderings built from them,
// and a plan sized for them.

#include <string>
#include <vector>

#include "plan_check.h"
#include "records.h"
#include "run_state.h"
#include "engine.h"
#include "solution.h"
#include "strategies/orderings.h"

namespace segra::testing {

struct Job {
  Engine engine;
  part1d_array P;
  stock1d_array K0, K1, K2, K3;
  SolutionSegra plan;

  // Square-cut pieces and stock bars, ids = input positions.
  void Load(const std::vector<int>& stock, const std::vector<int>& pieces) {
    engine.SetStockCount(static_cast<int>(stock.size()));
    for (size_t i = 0; i < stock.size(); ++i)
      engine.SetStock(static_cast<int>(i), stock[i], static_cast<int>(i));
    engine.SetPartCount(static_cast<int>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i)
      engine.SetPart(static_cast<int>(i), pieces[i], 90, 90, static_cast<int>(i));
  }

  // The run's preparation: W sorted by length, the orderings, a reset plan.
  void Prepare() {
    P.Allocate(engine.parts.count);
    for (int i = 0; i < engine.parts.count; ++i) P[i] = engine.parts[i];
    if (P.count > 1) SortPartsByLength(P.items, 0, P.count - 1);
    K0.Allocate(engine.stock.count);
    K1.Allocate(engine.stock.count);
    if (engine.objective == 1) {
      K2.Allocate(engine.stock.count);
      K3.Allocate(engine.stock.count);
    }
    BuildOrderings(engine, engine.stock, K0, K1, K2, K3, P, engine.tolerance);
    ResetPlan();
  }

  void ResetPlan() {
    plan.Clear();
    plan.SetCounts(K0.count, P.count, engine.stock.count, engine.parts.count);
    plan.Reset();
  }

  // Piece lengths of bar b, in cutting order.
  std::vector<int> BarPieces(int b) const {
    std::vector<int> out;
    const BarUtilization* bar = plan.bars.ItemAt(b);
    for (int k = 0; k < bar->count; ++k)
      out.push_back(engine.parts[bar->placements[static_cast<size_t>(k)].part].length);
    return out;
  }

  std::vector<int> BarStockLengths() const {
    std::vector<int> out;
    for (const auto& bar : plan.bars) out.push_back(bar->stock_length);
    return out;
  }

  std::vector<std::string> Check() const { return CheckSolution(engine, plan); }
};

inline std::vector<int> Lengths(const stock1d_array& K) {
  std::vector<int> out;
  for (int i = 0; i < K.count; ++i) out.push_back(K[i].length);
  return out;
}

inline std::vector<int> Lengths(const part1d_array& P) {
  std::vector<int> out;
  for (int i = 0; i < P.count; ++i) out.push_back(P[i].length);
  return out;
}

}  // namespace segra::testing
