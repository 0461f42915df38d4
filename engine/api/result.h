#pragma once
/// \file
/// The plan segra::Solve returns, as plain values that live as long as the
/// caller keeps them.

#include <cstdint>
#include <string>
#include <vector>

namespace segra {

/// How a run ended.
enum class Status : int32_t {
  kOptimal,       ///< every piece cut, and no plan uses less (the bound proves it)
  kFeasible,      ///< a plan, not proven optimal (or one that leaves pieces out: see Result::unplaced)
  kStopped,       ///< Callbacks::interrupt ended the run: the best plan found by then
  kTimeLimit,     ///< Options::time_limit ended the run: the best plan found by then
  kInvalidInput,  ///< the job or the options were refused (Result::issues); no plan
  kInternalFault, ///< the independent check refused the engine's plan (Result::issues); do not cut it
};

/// "optimal", "feasible", "stopped", "time limit", "invalid input", "internal fault".
const char* StatusName(Status status);

/// One thing wrong with the input (or, for Status::kInternalFault, the plan).
struct Issue {
  std::string field;    ///< "pieces[2].length", "options.kerf"; "" when none applies
  std::string message;  ///< lower case, no full stop: "must be at least 1"
};

/// One piece as it is cut, in cutting order along its bar.
struct CutPiece {
  int32_t piece = -1;    ///< index into Job::pieces
  /// The piece's own number: Job::pieces numbered piece by piece (quantities
  /// expanded, in list order) from 0.
  int32_t record = -1;
  int32_t length = 0;
  double angle1 = 90.0;  ///< the cut before it (leading), orientation applied
  double angle2 = 90.0;  ///< the cut after it (trailing)
  bool mirrored = false;
  bool reversed = false;
  bool swapped = false;
  /// Where it lies from the bar's physical start (trim included): it spans
  /// [position, position + length]. A mitred piece may reach back over its
  /// predecessor's slanted end.
  double position = 0.0;
  double kerf_before = 0.0;       ///< the saw cut before it, along the bar (0 for the first)
  double overlap_before = 0.0;    ///< length shared with the previous piece's slanted end
  double allowance_before = 0.0;  ///< joint allowance charged before it
};

/// One stock bar cut.
struct Bar {
  int32_t stock = -1;         ///< index into Job::stock; -1 for a searched stock length
  /// The bar's own number: the stock lines of the pieces' material numbered
  /// bar by bar (an unlimited line holds as many as its pieces can use) from
  /// 0; for a stock-length search, the searched bars' numbers.
  int32_t record = -1;
  int32_t stock_length = 0;   ///< the full bar, trim included
  double cost = 0.0;
  std::vector<CutPiece> pieces;  ///< in cutting order
  int64_t pieces_length = 0;  ///< sum of its pieces' lengths
  double leftover = 0.0;      ///< what is left at the end of the bar
  bool offcut = false;        ///< the leftover is kept (at least Options::min_remnant); otherwise scrap
  double kerf = 0.0;          ///< every saw cut along the bar, the one after the last piece included
  double overlap = 0.0;       ///< length saved by nested mitre cuts
  double allowance = 0.0;     ///< joint allowances
};

/// Why pieces were left out of the plan.
enum class UnplacedReason : int32_t {
  kLongerThanStock,  ///< longer than every stock bar less the trim
  kNoStockLeft,      ///< every bar that could hold it is cut for other pieces
  kKeptOff,          ///< an unused bar could hold it: the options (pieces per bar, groups) or a stop kept it off
};

/// The pieces of one cut-list line left out.
struct Unplaced {
  int32_t piece = -1;  ///< index into Job::pieces
  int32_t count = 0;
  UnplacedReason reason = UnplacedReason::kNoStockLeft;
};

/// What a proven lower bound counts.
enum class BoundKind : int32_t { kNone, kBars, kStockLength, kStockCost };

/// A proven lower bound on the stock any plan that cuts every piece needs,
/// and how far this plan is at most from the best possible.
struct Bound {
  BoundKind kind = BoundKind::kNone;  ///< kNone: no valid bound, or the plan leaves pieces out
  double value = 0.0;        ///< bars, stock length (trim included) or cost
  double used = 0.0;         ///< the plan's own figure, in the same unit
  double gap = 0.0;          ///< used - value
  double gap_percent = 0.0;  ///< gap / used * 100 (0 when nothing is used)
  std::string source;        ///< the bound that decided ("lp", "l2", ...) or why there is none
};

/// Sets the bound's `used` figure (`bars`, `stock_used` or `cost`, by its
/// kind), its gap and its gap in percent.
void UpdateGap(Bound& bound, double bars, double stock_used, double cost);

/// What one strategy of the run did.
struct StrategyStatistics {
  int number = 0;             ///< the strategy's number
  std::string name;           ///< StrategyName(number)
  int64_t placed_length = 0;  ///< piece length its plans placed, over every pass
  int64_t used_length = 0;    ///< stock length they used
  double seconds = 0.0;
  double total_waste = 0.0;
  double total_cost = 0.0;
};

/// The outcome of segra::Solve. Totals are 64-bit or doubles, exact for any
/// job of 32-bit lengths.
struct Result {
  Status status = Status::kInvalidInput;
  std::vector<Issue> issues;     ///< why the input was refused or the plan is faulty
  std::vector<Bar> bars;         ///< in cutting order
  std::vector<Unplaced> unplaced;  ///< by cut-list line, in the cut list's order
  int64_t pieces_placed = 0;
  int64_t stock_used = 0;        ///< full bar lengths
  int64_t pieces_length = 0;     ///< lengths of the pieces cut
  double leftover = 0.0;         ///< the bars' leftovers: scrap + offcuts
  double scrap = 0.0;            ///< leftovers thrown away
  double offcuts = 0.0;          ///< leftovers kept
  double waste_percent = 0.0;    ///< scrap / stock_used * 100
  double kerf = 0.0;             ///< all saw cuts
  double cost = 0.0;             ///< of the stock cut
  double value = 0.0;            ///< of the pieces cut
  int32_t searched_length = 0;   ///< the stock length a length search chose; 0 without one
  Bound bound;
  bool time_limit_reached = false;  ///< Options::time_limit ended the run (even when a stop or a fault decided Status)
  int best_strategy = -1;        ///< the strategy whose plan was kept, -1 for none
  std::vector<StrategyStatistics> strategies;  ///< those that ran, by number
};

}  // namespace segra
