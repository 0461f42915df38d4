#pragma once
// Plans put into the engine by hand from inside OnFinish and read back with
// ReadPlan, so that the formats can be tested on known plans.

#include <memory>
#include <vector>

#include "plan.h"
#include "run_state.h"
#include "engine.h"
#include "segra.h"

namespace segra::io {

struct HandPlan {
  struct Bar {
    int32_t stock;
    std::vector<PartPlacement> placements;
    double waste;
  };
  std::vector<Bar> bars;
  const Problem* problem = nullptr;
  TSegra* engine = nullptr;
  Plan plan;
};

// Runs the engine with `bars` as its plan and reads it back in OnFinish.
inline Plan ReadHandPlan(const Problem& problem, std::vector<HandPlan::Bar> bars) {
  TSegra engine;
  LoadProblem(engine, problem);
  HandPlan h{std::move(bars), &problem, &engine, {}};
  engine.OnFinish = {[](void* data) {
                       auto& h = *static_cast<HandPlan*>(data);
                       SolutionSegra& s = EngineOf(*h.engine).State().solution;
                       s.SetCounts(h.engine->stock.count, h.engine->parts.count, h.engine->stock.count,
                                   h.engine->parts.count);
                       s.Reset();
                       for (const HandPlan::Bar& b : h.bars) {
                         auto bar = std::make_unique<BarUtilization>();
                         bar->stock_index = b.stock;
                         bar->stock_length = h.engine->stock[b.stock].length;
                         bar->count = static_cast<int32_t>(b.placements.size());
                         bar->placements = b.placements;
                         for (const PartPlacement& p : b.placements) bar->parts_length += h.engine->parts[p.part].length;
                         bar->waste = b.waste;
                         s.AddBar(std::move(bar));
                       }
                       h.plan = ReadPlan(*h.engine, *h.problem);
                     },
                     &h};
  engine.Optimize();
  return h.plan;
}

inline PartPlacement Place(int32_t part, int m = 0, int r = 0, int s = 0) {
  PartPlacement p;
  p.part = part;
  p.mirrored = static_cast<uint8_t>(m);
  p.reversed = static_cast<uint8_t>(r);
  p.swapped = static_cast<uint8_t>(s);
  return p;
}

}  // namespace segra::io
