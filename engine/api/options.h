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
/// limit, every orientation allowed. Lengths are in the job's unit.
struct Options {
  int32_t kerf = 0;            ///< saw width, measured square to the bar
  int32_t profile_height = 0;  ///< the profile's height, for the overlap of mitre cuts
  int32_t trim = 0;            ///< lost at the start of every bar
  int32_t min_remnant = 0;     ///< leftovers at least this long are offcuts to keep; 0: all is scrap
  double joint_allowance = 0.0;  ///< extra length at joints whose angles differ
  Objective objective = Objective::kLeastWaste;
  int32_t effort = 1;          ///< 1 to 200: more tries harder
  int32_t seed = 0;            ///< equal job, options and seed give the equal plan
  bool improve = true;         ///< search on after the strategies until the plan is proven optimal or the effort is spent
  double time_limit = 0.0;     ///< seconds the whole run may take, 0 for none (a plan cut short depends on the machine)
  int32_t max_pieces_per_bar = 0;      ///< 0 for no limit
  int32_t forbidden_leftover_min = 0;  ///< avoid a leftover strictly between min and max;
  int32_t forbidden_leftover_max = 0;  ///< both 0 for none
  double tolerance = 1e-5;     ///< of the engine's length and angle comparisons
  bool allow_mirrored = true;  ///< a piece may be cut mirrored
  bool allow_reversed = true;  ///< a piece may be turned end for end
  bool allow_swapped = true;   ///< a piece's two angles may be exchanged
  /// Search the best stock length: min, min + step, ... up to max (full
  /// lengths, trim included), at most 1000 of them; off while min is 0. The
  /// job's stock list is then not used.
  int32_t length_search_min = 0;
  int32_t length_search_max = 0;
  int32_t length_search_step = 1;
};

}  // namespace segra
