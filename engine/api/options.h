#pragma once
/// \file
/// How segra::Solve plans: one typed record of every option.

#include <cstdint>

namespace segra {

/// What a better plan means once it cuts as many pieces.
enum class Objective : int32_t {
  kLeastWaste = 0,  ///< the least stock length
  kLeastCost = 1,   ///< the least stock cost (Stock::cost)
  kMostValue = 2,   ///< the most value of the pieces cut (Piece::value)
};

/// Every option of a run. The defaults are the command-line tool's, so a
/// program and the tool plan a job alike: the improvement search on, no time
/// limit, every orientation allowed. Lengths are whole numbers in the job's
/// unit, 0 to 2^31 - 1 unless said otherwise; Solve refuses a value out of
/// its range (Status::kInvalidInput) rather than clamping it. The option
/// table (api/option_table.h) states the same ranges for the front ends.
struct Options {
  /// Saw width, measured square to the bar (a slanted cut may take more of
  /// it). Default 0.
  int32_t kerf = 0;
  /// The profile's height, over which two neighbouring mitre cuts nest and
  /// the pieces share length. With mitred pieces at most the longest piece;
  /// default 0: mitre cuts never nest.
  int32_t profile_height = 0;
  /// Lost at the start of every bar, stock and searched lengths alike: every
  /// bar must be longer. Default 0.
  int32_t trim = 0;
  /// Leftovers at least this long are offcuts to keep, shorter ones scrap;
  /// it sorts the plan's leftovers and does not change the plan. Default 0:
  /// every leftover is scrap.
  int32_t min_remnant = 0;
  /// Extra length charged at a joint whose two cuts do not match (Joint), 0
  /// to 2^31 - 1 in the job's unit, fractions allowed. Default 0.
  double joint_allowance = 0.0;
  /// What a better plan means; default the least waste.
  Objective objective = Objective::kLeastWaste;
  /// How hard the run tries, 1 to 200: it scales the search budgets of the
  /// strategies and of the improvement search. Default 1.
  int32_t effort = 1;
  /// The seed of the run's random choices, any number: equal job, options
  /// and seed give the equal plan. Default 0.
  int32_t seed = 0;
  /// Search on after the strategies until the plan is proven optimal or the
  /// effort is spent. Default on.
  bool improve = true;
  /// Wall-clock seconds the whole run may take, not below 0; default 0: no
  /// limit. When it passes, the run ends with the best plan so far. Opt in only: a plan cut short by the clock depends
  /// on the machine.
  double time_limit = 0.0;
  /// The most pieces on one bar; default 0: no limit.
  int32_t max_pieces_per_bar = 0;
  /// The lower end of the forbidden leftover window: a bar's leftover should
  /// not lie strictly between min and max. Not above the max; both 0 (the
  /// default) for no window. The strategies and the improvement search keep
  /// out of it where they can; a plan may still leave such a bar.
  int32_t forbidden_leftover_min = 0;
  /// The upper end of the forbidden leftover window; default 0.
  int32_t forbidden_leftover_max = 0;
  /// The eps of the engine's comparisons, in the job's unit for lengths and
  /// in degrees for angles; not below 0. Default 1e-5; 0 compares relative
  /// to the values' size.
  double tolerance = 1e-5;
  bool allow_mirrored = true;  ///< a piece may be cut mirrored; default on
  bool allow_reversed = true;  ///< a piece may be turned end for end; default on
  bool allow_swapped = true;   ///< a piece's two angles may be exchanged; default on
  /// The shortest stock length a stock-length search tries, as a full bar
  /// (trim included): the search tries min, min + step, ... up to max (from
  /// the longest piece plus the trim instead, when min is shorter) and plans
  /// on bars of the best length in place of Job::stock. 1 to 2^31 - 1 and longer than the trim when on;
  /// default 0: off.
  int32_t length_search_min = 0;
  /// The longest stock length the search tries, not below min; read only
  /// while the search is on.
  int32_t length_search_max = 0;
  /// The step between the lengths tried, at least 1; default 1. A range of
  /// more than 1000 lengths (kMaxSearchedLengths) is refused, not thinned.
  int32_t length_search_step = 1;
};

}  // namespace segra
