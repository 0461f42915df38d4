/*
 * Gathers the pieces the plan has no stock bar for and the stock bars it has no use for, runs
 * first fit on just those into a separate solution, and merges the result into the plan.
 */
#include "place_the_rest.h"

#include "adjusted_copy.h"
#include "engine.h"
#include "singlebar/resequence.h"
#include "strategies/direct_placement.h"
#include "strategies/run_strategies.h"

namespace segra {

void PlaceTheRest(Engine& engine, SolutionSegra& plan, const part1d_array& P, const stock1d_array& K) {
  part1d_array rest;
  if (!rest.Allocate(P.count)) return;
  rest.count = 0;
  // P is an ordering, so the maps are looked up by each record's own index, not by its position i.
  for (int32_t i = 0; i < P.count; ++i)
    if (plan.part_stock[static_cast<size_t>(P[i].index)] == -1) rest[rest.count++] = P[i];
  stock1d_array unused;
  if (rest.count == 0 || !unused.Allocate(K.count)) return;
  unused.count = 0;
  for (int32_t k = 0; k < K.count; ++k)
    if (plan.stock_bar[static_cast<size_t>(K[k].index)] == -1) unused[unused.count++] = K[k];
  if (unused.count == 0) return;

  const bool square = AllSquareCut(rest);
  part1d_array adjusted;
  if (!square) BuildAdjustedCopy(engine, rest, adjusted);
  SolutionSegra added;
  added.SetCounts(plan.work_stock_count, plan.work_part_count, plan.stock_count, plan.part_count);
  added.Reset();
  FirstFit(engine, added, square ? rest : adjusted, unused, engine.max_parts_per_bar, engine.saw_width);
  if (!square) ReevaluateBars(engine, added, rest);
  MergePlan(plan, added);
}

}  // namespace segra
