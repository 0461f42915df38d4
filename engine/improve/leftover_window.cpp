/*
 * Tests each bar's waste against the engine's leftover bounds, stopping at the first hit.
 */
#include "improve/leftover_window.h"

#include "engine.h"

namespace segra {

bool InForbiddenWindow(const Engine& engine, double leftover) {
  const bool window = engine.forbidden_leftover_min != 0 || engine.forbidden_leftover_max != 0;
  // Strict at both ends: with bounds 0 and 200, leftovers 0 and 200 pass, 50 breaks.
  return window && leftover > engine.forbidden_leftover_min && leftover < engine.forbidden_leftover_max;
}

bool BreaksWindow(const Engine& engine, const SolutionSegra& plan) {
  for (int32_t b = 0; b < plan.bars.count(); ++b)
    if (InForbiddenWindow(engine, plan.bars.ItemAt(b)->waste)) return true;
  // A plan without bars also ends here.
  return false;
}

}  // namespace segra
