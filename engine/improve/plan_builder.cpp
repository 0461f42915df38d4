#include "improve/plan_builder.h"

#include <memory>

#include "engine.h"
#include "singlebar/resequence.h"

namespace segra {

namespace {

// The kind a bar of pattern `id` is cut from: it must cut the pattern and
// have a record left; the cheapest, then the shortest.
int32_t ChooseKind(const CuttingJob& job, const PatternPool& pool, PatternFit& fit, int32_t id,
                   const std::vector<int32_t>& taken) {
  int32_t best = -1;
  for (size_t j = 0; j < job.kinds.size(); ++j) {
    const StockKind& kind = job.kinds[j];
    if (taken[static_cast<size_t>(SupplyKind(job.kinds, static_cast<int32_t>(j)))] >= kind.supply()) continue;
    if (best >= 0) {
      const StockKind& b = job.kinds[static_cast<size_t>(best)];
      if (!(kind.cost < b.cost || (kind.cost == b.cost && kind.length < b.length))) continue;
    }
    if (fit.Allows(pool, id, static_cast<int32_t>(j))) best = static_cast<int32_t>(j);
  }
  return best;
}

// Square pieces, longest first, booked as the direct placement books them:
// a cut after every piece, except that a last piece ending within a cut of
// the bar's end takes only the room left.
void LaySquare(const Engine& engine, const CuttingJob& job, const Pattern& pattern, const part1d_array& P,
               std::vector<int32_t>& next, BarUtilization& bar) {
  const int32_t w = engine.saw_width;
  double room = bar.stock_length;
  // Types come longest first.
  for (const auto& [t, copies] : pattern.counts) {
    const PieceType& type = job.types[static_cast<size_t>(t)];
    for (int32_t c = 0; c < copies; ++c) {
      const part1d& piece = P[type.pieces[static_cast<size_t>(next[static_cast<size_t>(t)]++)]];
      const double with_cut = static_cast<double>(piece.length) + w;
      if (with_cut <= room) {
        room -= with_cut;
        bar.end_cut = w;
      } else {
        bar.end_cut = room - piece.length;
        room = 0.0;
      }
      PartPlacement placement;
      placement.part = piece.index;
      bar.placements.push_back(placement);
      bar.count += 1;
      bar.parts_length += piece.length;
      bar.value += piece.value;
    }
  }
  bar.waste = room;
  bar.gross_remainder = static_cast<double>(bar.stock_length) - bar.parts_length;
}

// Mitred pieces in the order and orientations `laid` gives by type; the
// waste is measured afterwards.
void LayMitred(const CuttingJob& job, const std::vector<PartPlacement>& laid, const part1d_array& P,
               std::vector<int32_t>& next, BarUtilization& bar) {
  for (const PartPlacement& by_type : laid) {
    const int32_t t = by_type.part;
    const PieceType& type = job.types[static_cast<size_t>(t)];
    const part1d& piece = P[type.pieces[static_cast<size_t>(next[static_cast<size_t>(t)]++)]];
    PartPlacement placement = by_type;
    placement.part = piece.index;
    bar.placements.push_back(placement);
    bar.count += 1;
    bar.parts_length += piece.length;
    bar.value += piece.value;
  }
}

}  // namespace

void BuildPlan(Engine& engine, const CuttingJob& job, const PatternPool& pool, PatternFit& fit,
               const std::vector<FixedPattern>& fixed, const part1d_array& P, const stock1d_array& K,
               SolutionSegra& plan) {
  plan.Reset();
  std::vector<int32_t> taken(job.kinds.size(), 0);  // records used, by kind
  std::vector<int32_t> next(job.types.size(), 0);   // pieces used, by type
  for (const FixedPattern& f : fixed) {
    const Pattern& pattern = pool[f.pattern];
    for (int32_t copy = 0; copy < f.copies; ++copy) {
      const int32_t j = ChooseKind(job, pool, fit, f.pattern, taken);
      if (j < 0) break;
      // The level copies of a kind (mitred jobs) take from its bars.
      int32_t& next_bar = taken[static_cast<size_t>(SupplyKind(job.kinds, j))];
      const stock1d& s = K[job.kinds[static_cast<size_t>(j)].records[static_cast<size_t>(next_bar++)]];
      auto bar = std::make_unique<BarUtilization>();
      bar->stock_index = s.index;
      bar->stock_length = s.length;
      bar->cost = s.cost;
      if (job.mitred) {
        LayMitred(job, fit.Layout(f.pattern, j), P, next, *bar);
      } else {
        LaySquare(engine, job, pattern, P, next, *bar);
      }
      plan.AddBar(std::move(bar));
    }
  }
  // Waste, gross remainders and orientations of angled bars as the run
  // measures them.
  if (job.mitred) ReevaluateBars(engine, plan, P);
  plan.RecomputeUsedTotals();
}

}  // namespace segra
