#pragma once
// How a Plan is put together from an engine's plan, bar by bar: shared by the
// run (the engine's Result) and the demo's own engine (its getters), so both
// give the same totals in the same order.

#include <vector>

#include "plan.h"

namespace segra::io {

// The plan's name, settings and stock list, before any bar.
Plan EmptyPlan(const Problem& problem);
// The bar's stock line (label, group, cost, material); a line outside the
// list (a searched length) is said so.
void SetStockLine(PlanBar& bar, const Problem& problem, int32_t line);
// Appends a laid-out bar whose waste is set, and counts it in the totals.
void AddBar(Plan& plan, PlanBar bar, const Problem& problem);
// Counts a bar's lengths, kerf, cost and pieces in the plan's totals (all but
// the pieces' value, which needs the cut list); `trim` is lost per bar.
void AddBarTotals(Plan& plan, const PlanBar& bar, int32_t trim);
// Every piece record not `placed`, in record order.
void AddUnplaced(Plan& plan, const Problem& problem, const std::vector<char>& placed);
void AddStatistics(Plan& plan, int best_strategy, std::vector<StrategyStat> strategies);

}  // namespace segra::io
