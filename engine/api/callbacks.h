#pragma once
/// \file
/// What segra::Solve tells its caller while it runs, and how the caller stops it.

#include <cstdint>
#include <functional>

#include "api/result.h"

namespace segra {

/// The best plan of a run so far, across its passes and stock groups.
struct PlanSummary {
  int32_t bars = -1;       ///< -1 while there is none
  int32_t unplaced = 0;    ///< pieces it leaves out
  int64_t stock_used = 0;  ///< full bar lengths, trim included
  double cost = 0.0;       ///< of its stock
};

/// Where a run stands. The run plans in passes (one per stock group and
/// candidate stock length, doubled when pieces are mitred: as given, then an
/// angle-adjusted copy); each pass runs its strategies one after another.
struct Progress {
  enum class Kind : int32_t {
    kStrategy,  ///< a strategy starts
    kBar,       ///< a bar-by-bar strategy starts a further bar
  };
  Kind kind = Kind::kStrategy;
  int32_t strategy = -1;           ///< the strategy running (StrategyName), -1 before the first
  int32_t strategy_position = 0;   ///< its place among this pass's strategies, from 1
  int32_t strategy_count = 0;      ///< strategies of this pass; 0 for a step after the passes
  int32_t pass = 0;                ///< from 1
  int32_t passes = 0;              ///< planned; stock groups end early once every piece is cut
  int64_t strategies_started = 0;  ///< strategy events so far
  int64_t bars_started = 0;        ///< bar events so far
  PlanSummary best;                ///< the best plan so far
  double elapsed_seconds = 0.0;
  double time_limit = 0.0;         ///< Options::time_limit
};

/// The caller's hooks into a run; any may be left empty. All are called on
/// the thread that called Solve, from inside it.
struct Callbacks {
  /// Before each strategy and each further bar.
  std::function<void(const Progress&)> progress;
  /// When the run's best plan becomes better (more pieces, then less stock or cost).
  std::function<void(const PlanSummary&)> improved;
  /// Asked after every event: true ends the run at its next check with the
  /// best plan so far (Status::kStopped).
  std::function<bool()> interrupt;
  /// Set, the run first works out the job's lower bound (within a quarter of
  /// Options::time_limit) and hands it here before the first Progress, for
  /// a display that sets the best plan so far against it; the Result's bound
  /// is then this one, raised by what the run proved.
  std::function<void(const Bound&)> bound;
};

}  // namespace segra
