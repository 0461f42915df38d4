#include "segra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "run_state.h"

namespace segra {

namespace {
bool AngleAccepted(double a) { return a > 1e-6 && a < 179.999999; }
}  // namespace

TSegra::TSegra() : state_(std::make_unique<TRunState>()) {}

TSegra::~TSegra() = default;

bool TSegra::Accepting() const { return idle && !state_->running; }

bool TSegra::Stopping() const { return idle || StopRequested() || state_->PastDeadline(); }

// ---------------------------------------------------------------- input

void TSegra::SetStockCount(int count) {
  if (!Accepting()) return;
  // A count that cannot be allocated leaves an empty list rather than failing.
  if (!stock.Allocate(count)) stock.Free();
}

void TSegra::SetStock(int index, int length, int id) {
  if (!Accepting() || index < 0 || index >= stock.count || !stock.Exists() || length < 0) return;
  stock[index] = stock1d{length, 0, id, index, 0.0};
}

void TSegra::GetStock(int index, int& length, int& id) {
  if (index < 0 || index >= stock.count || !stock.Exists()) return;
  length = stock[index].length;
  id = stock[index].id;
}

void TSegra::SetPartCount(int count) {
  if (!Accepting()) return;
  if (!parts.Allocate(count)) parts.Free();
}

void TSegra::SetPart(int index, int length, double angle1, double angle2, int id) {
  if (!Accepting() || index < 0 || index >= parts.count || !parts.Exists()) return;
  part1d piece;
  piece.length = length;
  piece.id = id;
  piece.index = index;
  if (AngleAccepted(angle1) && AngleAccepted(angle2)) {
    piece.angle1 = angle1;
    piece.angle2 = angle2;
  }
  parts[index] = piece;
}

void TSegra::GetPartCount(int& count) { count = parts.count; }

void TSegra::GetPart(int index, int& length, double& angle1, double& angle2, int& id) {
  if (index < 0 || index >= parts.count || !parts.Exists()) return;
  const part1d& p = parts[index];
  length = p.length;
  angle1 = p.angle1;
  angle2 = p.angle2;
  id = p.id;
}

// ---------------------------------------------------------------- settings

void TSegra::SetSawWidth(int width) {
  if (Accepting()) saw_width = std::max(width, 0);
}

void TSegra::SetProfileHeight(int height) {
  if (Accepting()) profile_height = height > 0 ? height : 0;
}

// Guarded like the others: the run re-seeds before every strategy, so a seed
// changed from an event would make the plan depend on when it was changed.
void TSegra::SetSeed(int value) {
  if (Accepting()) seed = value;
}

void TSegra::SetEffortLevel(int level) {
  if (Accepting() && level > 0) effort_level = std::min(level, 200);
}

void TSegra::SetImprove(bool on) {
  if (Accepting()) improve = on;
}

void TSegra::SetTimeLimit(double seconds) {
  if (Accepting() && std::isfinite(seconds) && seconds >= 0.0) time_limit = seconds;
}

void TSegra::SetObjective(int value) {
  if (Accepting() && value >= 0 && value <= 2) objective = value;
}

void TSegra::SetMaxPartsPerBar(int count) {
  if (Accepting() && count >= 0) max_parts_per_bar = count;
}

void TSegra::SetForbiddenLeftover(int min, int max) {
  if (Accepting() && min >= 0 && min <= max) {
    forbidden_leftover_min = min;
    forbidden_leftover_max = max;
  }
}

void TSegra::SetJointAllowance(double allowance) {
  // An allowance longer than any bar can be is not a setting but a slip; beyond
  // 32-bit lengths it would also swamp every sum it enters in double precision.
  if (Accepting() && std::isfinite(allowance) && allowance >= 0 && allowance <= INT32_MAX)
    joint_allowance = allowance;
}

void TSegra::SetTolerance(double value) {
  if (Accepting() && std::isfinite(value) && value >= 0) tolerance = value;
}

void TSegra::SetOrientations(int mirrored, int reversed, int swapped) {
  auto flag = [](int v) { return v == 0 || v == 1; };
  if (!Accepting() || !flag(mirrored) || !flag(reversed) || !flag(swapped)) return;
  allow_mirrored = mirrored;
  allow_reversed = reversed;
  allow_swapped = swapped;
}

void TSegra::SetLengthSearch(int min, int max, int step) {
  if (!Accepting() || step < 1) return;
  length_search_min = min;
  length_search_max = max;
  length_search_step = step;
}

void TSegra::SetPartGroup(int index, int group) {
  if (Accepting() && index >= 0 && index < parts.count && parts.Exists()) parts[index].group = group;
}

void TSegra::SetPartValue(int index, double value) {
  if (Accepting() && index >= 0 && index < parts.count && parts.Exists() && std::isfinite(value))
    parts[index].value = value;
}

void TSegra::SetStockGroup(int index, int group) {
  if (Accepting() && index >= 0 && index < stock.count && stock.Exists()) stock[index].group = group;
}

void TSegra::SetStockCost(int index, double cost) {
  if (Accepting() && index >= 0 && index < stock.count && stock.Exists() && std::isfinite(cost) &&
      cost >= 0)
    stock[index].cost = cost;
}

// ---------------------------------------------------------------- results

bool TSegra::HasBar(int bar) const { return bar >= 0 && bar < state_->solution.bars.count(); }

int32_t TSegra::StockId(int32_t stock_index) const {
  // The plan may outlive a replaced stock list only through a fault; never read
  // past the list for it.
  if (stock_index < 0 || stock_index >= stock.count || !stock.Exists()) return -1;
  return stock[stock_index].id;
}

void TSegra::GetTotalWaste(double& waste) { waste = idle ? state_->solution.total_waste : 0.0; }

void TSegra::GetBarCount(int& count) { count = idle ? state_->solution.bars.count() : 0; }

void TSegra::GetBarPartCount(int bar, int& count, int& stock_index, int& stock_id) {
  if (!idle) {
    count = 0;
    return;
  }
  if (!HasBar(bar)) return;
  const BarUtilization& b = *state_->solution.bars.ItemAt(bar);
  count = b.count;
  stock_index = b.stock_index;
  stock_id = StockId(b.stock_index);
}

void TSegra::GetBarPart(int bar, int position, int& stock_index, int& piece_index, int& mirrored,
                        int& reversed, int& swapped, int& stock_id, int& piece_id) {
  if (!idle || !HasBar(bar) || position < 0 || !parts.Exists()) return;
  const BarUtilization& b = *state_->solution.bars.ItemAt(bar);
  if (position >= b.count) return;
  const PartPlacement& p = b.placements[static_cast<size_t>(position)];
  if (p.part < 0 || p.part >= parts.count) return;
  stock_index = b.stock_index;
  piece_index = p.part;
  mirrored = p.mirrored ? 1 : 0;
  reversed = p.reversed ? 1 : 0;
  swapped = p.swapped ? 1 : 0;
  stock_id = StockId(b.stock_index);
  piece_id = parts[p.part].id;
}

void TSegra::GetBarWaste(int bar, double& waste, int& stock_index, int& stock_id) {
  if (!idle || !HasBar(bar)) return;
  const BarUtilization& b = *state_->solution.bars.ItemAt(bar);
  waste = b.waste;
  stock_index = b.stock_index;
  stock_id = StockId(b.stock_index);
}

void TSegra::GetPartPlacement(int index, int& bar, int& id, int& stock_index, int& stock_id) {
  if (index < 0 || index >= parts.count || !parts.Exists()) return;
  id = parts[index].id;
  bar = -1;
  stock_index = -1;
  stock_id = -1;
  if (!idle) return;  // the plan is being built: not the caller's to read yet
  if (state_->solution.part_stock.size() <= static_cast<size_t>(index)) return;  // no plan
  const int32_t s = state_->solution.part_stock[static_cast<size_t>(index)];
  if (s < 0 || static_cast<size_t>(s) >= state_->solution.stock_bar.size()) return;
  stock_index = s;
  stock_id = StockId(s);
  bar = state_->solution.stock_bar[static_cast<size_t>(s)];
}

void TSegra::GetLengthSearchProgress(int& length, int& done, int& total) {
  length = state_->length_search_candidate;
  done = state_->length_search_done;
  total = state_->length_search_total;
}

int32_t TSegra::BestStrategy() const { return state_->best_strategy; }

const std::array<TStrategyStats, kStrategySlots>& TSegra::StrategyStats() const {
  return state_->strategy_stats;
}

bool TSegra::TimeLimitReached() const { return state_->time_limit_reached; }
double TSegra::ProvenStockBound() const { return state_->proven_cost; }

const SolutionSegra& TSegra::Solution() const { return state_->solution; }

const TSegraProgress& TSegra::Progress() const { return state_->progress; }

}  // namespace segra
