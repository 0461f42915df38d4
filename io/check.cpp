#include "check.h"

#include "segra.h"

namespace segra::io {

ReadBack ToReadBack(const Plan& plan, int32_t piece_count) {
  ReadBack out;
  out.placements.assign(static_cast<size_t>(std::max(piece_count, 0)), ReadBackPlacement{});
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    ReadBackBar rb;
    rb.stock_index = bar.record;
    rb.waste = bar.waste;
    for (const PlacedPiece& p : bar.pieces) {
      rb.pieces.push_back({p.record, p.mirrored, p.reversed, p.swapped});
      if (p.record >= 0 && p.record < piece_count)
        out.placements[static_cast<size_t>(p.record)] = {static_cast<int32_t>(b), bar.record};
    }
    out.total_waste += bar.waste;
    out.bars.push_back(std::move(rb));
  }
  return out;
}

std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan) {
  TSegra engine;
  LoadProblem(engine, problem);
  int count = 0;
  engine.GetPartCount(count);
  return CheckReadBack(engine, ToReadBack(plan, count));
}

}  // namespace segra::io
