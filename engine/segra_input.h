#pragma once
/// \file
/// The input of the described interface: the pieces, the stock bars and the
/// settings, with the setters that guard them. TSegra (segra.h) is this input
/// with the run and its results; the engine's own run object holds the same
/// input, so the lower bound and the plan checker read either.

#include <cstdint>

#include "records.h"

namespace segra {

/// Most candidate lengths one stock-length search tries (SetLengthSearch).
inline constexpr int32_t kMaxLengthSearchCandidates = 1000;

/// The pieces to cut, the stock bars and the settings of one engine, as public
/// fields to read, and the setters that change them.
///
/// Every setter acts only while no run is in progress (`idle` and not
/// Running()); invalid values are ignored, or clamped where noted. The count
/// setters discard earlier records. The fields may be read at any time; a
/// caller who writes them directly bypasses the setters' checks.
class TSegraInput {
 public:
  /// Allocates `count` stock records in their default state (length 0, cost
  /// 1.0); a count of 0 or less, or one that cannot be allocated, leaves the
  /// list empty.
  void SetStockCount(int count);
  /// Stock record `index` := {length, group 0, id, index, cost 0.0}; a
  /// negative length or an index outside the list does nothing.
  void SetStock(int index, int length, int id);
  /// The length and id of stock record `index`; outputs untouched for an
  /// index outside the list.
  void GetStock(int index, int& length, int& id);
  /// Allocates `count` piece records (both angles 90, value 0), as SetStockCount.
  void SetPartCount(int count);
  /// Piece record `index` := {length, group 0, id, index, value 0}. The angles
  /// are kept only when both lie strictly between 1e-6 and 179.999999,
  /// otherwise both become 90. A piece shorter than 1 is kept in the list but
  /// never placed.
  void SetPart(int index, int length, double angle1, double angle2, int id);
  /// The number of piece records.
  void GetPartCount(int& count);
  /// The stored length, angles (after the 90 replacement) and id of piece
  /// `index`; outputs untouched for an index outside the list.
  void GetPart(int index, int& length, double& angle1, double& angle2, int& id);

  /// The saw width; negative becomes 0.
  void SetSawWidth(int width);
  /// The profile height for the overlap of mitre cuts; 0 or less becomes 0.
  void SetProfileHeight(int height);
  /// The generator's seed: equal input and seed give the equal plan.
  void SetSeed(int seed);
  /// The effort, 1 to 200 (above 200 becomes 200; 0 or less is ignored).
  void SetEffortLevel(int level);
  /// 0 least waste, 1 least stock cost, 2 most piece value; others ignored.
  void SetObjective(int objective);
  /// The most pieces on one bar; 0 for no limit, negative ignored.
  void SetMaxPartsPerBar(int count);
  /// A bar's leftover may not lie strictly between min and max; ignored
  /// unless 0 <= min <= max.
  void SetForbiddenLeftover(int min, int max);
  /// Extra length at a joint whose two cut angles do not add up to 180;
  /// 0 to 2^31 - 1, others ignored.
  void SetJointAllowance(double allowance);
  /// The eps of the engine's length and angle comparisons; finite, not negative.
  void SetTolerance(double tolerance);
  /// Which orientations the fill may use, each 0 or 1; any other value
  /// leaves all three unchanged.
  void SetOrientations(int mirrored, int reversed, int swapped);
  /// Candidate stock lengths min, min + step, ... up to max, starting no lower
  /// than the longest piece, for the next run only; a step below 1 is
  /// ignored. A run tries at most kMaxLengthSearchCandidates of them: a step
  /// that would try more is widened to the smallest step that keeps within
  /// that number (TSegra::TrySetLengthSearch refuses such a range instead).
  void SetLengthSearch(int min, int max, int step);
  /// The group of piece `index`: pieces of a lower group are planned first.
  void SetPartGroup(int index, int group);
  /// The value of piece `index` (finite), for the most-value objective.
  void SetPartValue(int index, double value);
  /// The group of stock bar `index`: bars of a lower group are used first.
  void SetStockGroup(int index, int group);
  /// The cost of stock bar `index` (finite, not negative), for least cost.
  void SetStockCost(int index, double cost);
  /// The improvement search after the strategies (engine/improve/improve.h):
  /// off by default, so that a run is the described one.
  void SetImprove(bool on);
  /// A wall-clock cap on the whole run, strategies and improvement search
  /// alike; 0 = none (the default). When it passes, the run ends at its next
  /// check as after a stop request, with the best plan so far. Opt in only: a
  /// plan cut short by the clock depends on the machine. Negative or not
  /// finite values are ignored.
  void SetTimeLimit(double seconds);

  /// True from the start of a run until it returns, its events included.
  bool Running() const { return running_; }

  // The settings as set above, and the input lists.
  int32_t objective = 0;
  int32_t max_parts_per_bar = 0;
  part1d_array parts;
  stock1d_array stock;
  int32_t forbidden_leftover_min = 0;
  int32_t forbidden_leftover_max = 0;
  double joint_allowance = 0.0;
  int32_t profile_height = 0;
  int32_t saw_width = 0;
  double tolerance = 1e-5;
  int32_t allow_mirrored = 1;
  int32_t allow_reversed = 1;
  int32_t allow_swapped = 1;
  int32_t effort_level = 1;
  bool idle = true;  ///< no run in progress, or one of its events that may read the plan
  int32_t seed = 0;
  int32_t length_search_min = 0;
  int32_t length_search_max = 0;
  int32_t length_search_step = 1;
  bool improve = false;
  double time_limit = 0.0;

 protected:
  /// The setters' guard: no run in progress (idle alone is true in some events).
  bool Accepting() const { return idle && !running_; }
  bool running_ = false;
};

}  // namespace segra
