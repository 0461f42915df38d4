/*
 * Stores the caller's pieces, stock bars and settings, checking them on the way in. Every setter
 * first asks Accepting() and silently does nothing when refused, while the getters always read and
 * leave their outputs untouched for an index outside the list. The counts must be set first, since
 * allocating discards the old records, then the records themselves, and only then their groups,
 * values and costs, because storing a record resets those.
 */
#include "segra_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace segra {

namespace {
// Keeps 1e-6 clear of both 0 and 180 degrees. NaN fails the comparisons and is refused too.
bool AngleAccepted(double a) { return a > 1e-6 && a < 179.999999; }
}  // namespace

// ---------------------------------------------------------------- input

void TSegraInput::SetStockCount(int count) {
  if (!Accepting()) return;
  // A count that cannot be allocated leaves an empty list rather than failing.
  if (!stock.Allocate(count)) stock.Free();
}

void TSegraInput::SetStock(int index, int length, int id) {
  if (!Accepting() || index < 0 || index >= stock.count || !stock.Exists() || length < 0) return;
  // The whole record is replaced: the group returns to 0 and the cost becomes 0, not the record's
  // default of 1.
  stock[index] = stock1d{length, 0, id, index, 0.0};
}

void TSegraInput::GetStock(int index, int& length, int& id) {
  if (index < 0 || index >= stock.count || !stock.Exists()) return;
  length = stock[index].length;
  id = stock[index].id;
}

void TSegraInput::SetPartCount(int count) {
  if (!Accepting()) return;
  if (!parts.Allocate(count)) parts.Free();
}

void TSegraInput::SetPart(int index, int length, double angle1, double angle2, int id) {
  if (!Accepting() || index < 0 || index >= parts.count || !parts.Exists()) return;
  part1d piece;
  piece.length = length;
  piece.id = id;
  piece.index = index;
  // Both angles are taken or neither: 45 with 0 stores a piece with two square 90 degree ends. The
  // piece itself is kept either way.
  if (AngleAccepted(angle1) && AngleAccepted(angle2)) {
    piece.angle1 = angle1;
    piece.angle2 = angle2;
  }
  parts[index] = piece;
}

void TSegraInput::GetPartCount(int& count) { count = parts.count; }

void TSegraInput::GetPart(int index, int& length, double& angle1, double& angle2, int& id) {
  if (index < 0 || index >= parts.count || !parts.Exists()) return;
  const part1d& p = parts[index];
  length = p.length;
  angle1 = p.angle1;
  angle2 = p.angle2;
  id = p.id;
}

// ---------------------------------------------------------------- settings

void TSegraInput::SetSawWidth(int width) {
  if (Accepting()) saw_width = std::max(width, 0);
}

void TSegraInput::SetProfileHeight(int height) {
  if (Accepting()) profile_height = height > 0 ? height : 0;
}

// Guarded like the others: the run re-seeds before every strategy, so a seed
// changed from an event would make the plan depend on when it was changed.
void TSegraInput::SetSeed(int value) {
  if (Accepting()) seed = value;
}

void TSegraInput::SetEffortLevel(int level) {
  // Too high a level is capped, so 500 becomes 200, but zero or less keeps the previous level.
  if (Accepting() && level > 0) effort_level = std::min(level, 200);
}

void TSegraInput::SetImprove(bool on) {
  if (Accepting()) improve = on;
}

void TSegraInput::SetTimeLimit(double seconds) {
  if (Accepting() && std::isfinite(seconds) && seconds >= 0.0) time_limit = seconds;
}

void TSegraInput::SetObjective(int value) {
  if (Accepting() && value >= 0 && value <= 2) objective = value;
}

void TSegraInput::SetMaxPartsPerBar(int count) {
  if (Accepting() && count >= 0) max_parts_per_bar = count;
}

void TSegraInput::SetForbiddenLeftover(int min, int max) {
  if (Accepting() && min >= 0 && min <= max) {
    forbidden_leftover_min = min;
    forbidden_leftover_max = max;
  }
}

void TSegraInput::SetJointAllowance(double allowance) {
  // An allowance longer than any bar can be is not a setting but a slip; beyond
  // 32-bit lengths it would also swamp every sum it enters in double precision.
  if (Accepting() && std::isfinite(allowance) && allowance >= 0 && allowance <= INT32_MAX)
    joint_allowance = allowance;
}

void TSegraInput::SetTolerance(double value) {
  if (Accepting() && std::isfinite(value) && value >= 0) tolerance = value;
}

void TSegraInput::SetOrientations(int mirrored, int reversed, int swapped) {
  // One flag other than 0 or 1 rejects all three, so the orientations never change in part.
  auto flag = [](int v) { return v == 0 || v == 1; };
  if (!Accepting() || !flag(mirrored) || !flag(reversed) || !flag(swapped)) return;
  allow_mirrored = mirrored;
  allow_reversed = reversed;
  allow_swapped = swapped;
}

void TSegraInput::SetLengthSearch(int min, int max, int step) {
  // Only the step is checked. A range with min below 1 or above max is stored as well, and
  // Optimize then runs without a length search.
  if (!Accepting() || step < 1) return;
  length_search_min = min;
  length_search_max = max;
  length_search_step = step;
}

void TSegraInput::SetPartGroup(int index, int group) {
  if (Accepting() && index >= 0 && index < parts.count && parts.Exists()) parts[index].group = group;
}

void TSegraInput::SetPartValue(int index, double value) {
  // A negative value is accepted here, unlike a negative cost.
  if (Accepting() && index >= 0 && index < parts.count && parts.Exists() && std::isfinite(value))
    parts[index].value = value;
}

void TSegraInput::SetStockGroup(int index, int group) {
  if (Accepting() && index >= 0 && index < stock.count && stock.Exists()) stock[index].group = group;
}

void TSegraInput::SetStockCost(int index, double cost) {
  if (Accepting() && index >= 0 && index < stock.count && stock.Exists() && std::isfinite(cost) &&
      cost >= 0)
    stock[index].cost = cost;
}

}  // namespace segra
