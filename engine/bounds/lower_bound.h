#pragma once
// A proven lower bound on the stock any plan needs for the engine's input.
// It reads the engine's pieces, stock and settings and never changes the plan
// the engine finds.
//
// The bound covers every plan that cuts all pieces that fit some stock bar
// (pieces of length < 1 or longer than every bar can never be cut and are
// left out). Comparing it with a plan that leaves pieces unplaced tells
// nothing.

#include <cstdint>

#include "segra_input.h"
#include "stop_check.h"

namespace segra {

enum class LowerBoundKind {
  kNone,         // no valid bound is known for these settings
  kBars,         // number of bars (one stock length, least waste)
  kStockLength,  // total length of the bars used (several stock lengths, least waste)
  kStockCost,    // total cost of the bars used (least stock cost)
};

struct LowerBound {
  LowerBoundKind kind = LowerBoundKind::kNone;
  double value = 0.0;     // in the unit of `kind`; whole for bars and length
  // The LP bound before rounding: 0 when the LP was not needed, below the
  // LP optimum when the search stopped early (lp_converged false).
  double lp_value = 0.0;
  bool lp_converged = false;
  int32_t pieces = 0;     // pieces the bound covers
  // Which bound decided ("lp", "l2", "piece limit", "no pieces"), or why
  // there is none.
  const char* source = "";
};

// What a plan that cuts every piece the bound counts uses, when the caller
// has one (< 0: unknown). It only lets the search stop once the bound meets
// it: a faulty figure can make the bound weaker, never wrong.
struct KnownPlan {
  double bars = -1.0;
  double stock_length = -1.0;  // the engine's stock lengths
  double cost = -1.0;
};

// `stop`, asked between the LP's rounds, may end it early (a time limit): the
// bound is then weaker, never wrong.
LowerBound ComputeLowerBound(const TSegraInput& engine, const KnownPlan& known = {}, StopCheck stop = {});

}  // namespace segra
