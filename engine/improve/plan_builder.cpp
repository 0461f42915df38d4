#include "improve/plan_builder.h"

#include <memory>

#include "segra.h"

namespace segra {

namespace {

// The kind a bar of `size` (the pattern's total) is cut from: it must hold
// the pieces and have a record left; the cheapest, then the shortest.
int32_t ChooseKind(const CuttingJob& job, int64_t size, const std::vector<int32_t>& taken) {
  int32_t best = -1;
  for (size_t j = 0; j < job.kinds.size(); ++j) {
    const StockKind& kind = job.kinds[j];
    if (kind.capacity < size || taken[j] >= kind.supply()) continue;
    if (best < 0) {
      best = static_cast<int32_t>(j);
      continue;
    }
    const StockKind& b = job.kinds[static_cast<size_t>(best)];
    if (kind.cost < b.cost || (kind.cost == b.cost && kind.length < b.length)) best = static_cast<int32_t>(j);
  }
  return best;
}

}  // namespace

void BuildPlan(const TSegra& engine, const CuttingJob& job, const PatternPool& pool,
               const std::vector<FixedPattern>& fixed, const part1d_array& P, const stock1d_array& K,
               SolutionSegra& plan) {
  plan.Reset();
  std::vector<int32_t> taken(job.kinds.size(), 0);  // records used, by kind
  std::vector<int32_t> next(job.types.size(), 0);   // pieces used, by type
  const int32_t w = engine.saw_width;
  for (const FixedPattern& f : fixed) {
    const Pattern& pattern = pool[f.pattern];
    int64_t size = 0;
    for (const auto& [t, copies] : pattern.counts) size += job.types[static_cast<size_t>(t)].size * copies;
    for (int32_t copy = 0; copy < f.copies; ++copy) {
      const int32_t j = ChooseKind(job, size, taken);
      if (j < 0) break;
      const stock1d& s = K[job.kinds[static_cast<size_t>(j)].records[static_cast<size_t>(taken[static_cast<size_t>(j)]++)]];
      auto bar = std::make_unique<BarUtilization>();
      bar->stock_index = s.index;
      bar->stock_length = s.length;
      bar->cost = s.cost;
      // Pieces and cuts as the direct placement books them: a cut after every
      // piece, except that a last piece ending within a cut of the bar's end
      // takes only the room left.
      double room = s.length;
      // Types come longest first, so the bar is laid longest first.
      for (const auto& [t, copies] : pattern.counts) {
        const PieceType& type = job.types[static_cast<size_t>(t)];
        for (int32_t c = 0; c < copies; ++c) {
          const part1d& piece = P[type.pieces[static_cast<size_t>(next[static_cast<size_t>(t)]++)]];
          const double with_cut = static_cast<double>(piece.length) + w;
          if (with_cut <= room) {
            room -= with_cut;
            bar->end_cut = w;
          } else {
            bar->end_cut = room - piece.length;
            room = 0.0;
          }
          PartPlacement placement;
          placement.part = piece.index;
          bar->placements.push_back(placement);
          bar->count += 1;
          bar->parts_length += piece.length;
          bar->value += piece.value;
        }
      }
      bar->waste = room;
      bar->gross_remainder = static_cast<double>(s.length) - bar->parts_length;
      plan.AddBar(std::move(bar));
    }
  }
  plan.RecomputeUsedTotals();
}

}  // namespace segra
