#include "segra.h"

#include <algorithm>
#include <cstdint>

#include "api/solve_records.h"
#include "engine.h"
#include "run_state.h"
#include "solution.h"

namespace segra {

namespace {

const SolutionSegra& Plan(const Engine& engine) { return engine.Solution(); }

bool Searches(const TSegraInput& input) {
  return input.length_search_min >= 1 && input.length_search_min <= input.length_search_max;
}

// The job as Solve's run takes it: one line of quantity 1 per record, so a
// line's index is a record's index.
Job JobOf(const TSegraInput& in) {
  Job job;
  job.pieces.resize(static_cast<size_t>(std::max(in.parts.Exists() ? in.parts.count : 0, 0)));
  for (size_t k = 0; k < job.pieces.size(); ++k) {
    const part1d& p = in.parts[static_cast<int32_t>(k)];
    Piece& q = job.pieces[k];
    q.length = p.length;
    q.angle1 = p.angle1;
    q.angle2 = p.angle2;
    q.group = p.group;
    q.value = p.value;
  }
  job.stock.resize(static_cast<size_t>(std::max(in.stock.Exists() ? in.stock.count : 0, 0)));
  for (size_t k = 0; k < job.stock.size(); ++k) {
    const stock1d& t = in.stock[static_cast<int32_t>(k)];
    Stock& u = job.stock[k];
    u.length = t.length;
    u.cost = t.cost;
    u.group = t.group;
  }
  return job;
}

// The settings as Options; no trim, no remnants, and a length search only
// when the range searches (the run would drop any other).
Options OptionsOf(const TSegraInput& in) {
  Options o;
  o.kerf = in.saw_width;
  o.profile_height = in.profile_height;
  o.joint_allowance = in.joint_allowance;
  o.objective = static_cast<Objective>(in.objective);
  o.effort = in.effort_level;
  o.seed = in.seed;
  o.improve = in.improve;
  o.time_limit = in.time_limit;
  o.max_pieces_per_bar = in.max_parts_per_bar;
  o.forbidden_leftover_min = in.forbidden_leftover_min;
  o.forbidden_leftover_max = in.forbidden_leftover_max;
  o.tolerance = in.tolerance;
  o.allow_mirrored = in.allow_mirrored != 0;
  o.allow_reversed = in.allow_reversed != 0;
  o.allow_swapped = in.allow_swapped != 0;
  if (Searches(in)) {
    o.length_search_min = in.length_search_min;
    o.length_search_max = in.length_search_max;
    o.length_search_step = in.length_search_step;
  }
  return o;
}

}  // namespace

Engine& EngineOf(TSegra& segra) { return *segra.engine_; }

TSegra::TSegra() : engine_(std::make_unique<Engine>()) { engine_->ShareStopFlag(&stop_requested_); }

TSegra::~TSegra() = default;

bool TSegra::TrySetLengthSearch(int min, int max, int step) {
  if (!Accepting() || step < 1 || min < 1 || min > max) return false;
  // The run starts at min or above, so a range within the cap from min is
  // never widened.
  if ((int64_t{max} - min) / step + 1 > kMaxLengthSearchCandidates) return false;
  SetLengthSearch(min, max, step);
  return true;
}

// Solve's run on this object's records, unchecked; its hooks raise the
// events here with this object's fields showing the run's state: idle while
// the plan is readable, and a searched stock list.
void TSegra::Optimize() {
  if (running_) return;
  const Job job = JobOf(*this);
  const Options options = OptionsOf(*this);
  const bool search = Searches(*this);
  auto readable = [this, search](const TSegraEvent& event) {
    idle = true;
    if (search) stock = engine_->stock;
    Raise(event);
  };
  RecordHooks hooks;
  hooks.bound = false;
  hooks.searched_stock = true;
  if (OnNewStrategy.callback) hooks.new_strategy = [this] { Raise(OnNewStrategy); };
  if (OnNewBar.callback) hooks.new_bar = [this] { Raise(OnNewBar); };
  if (OnProgress.callback)
    hooks.progress = [this](const TSegraProgress& p) { OnProgress.callback(p, OnProgress.data); };
  hooks.length_searched = [this, readable] {
    readable(OnAfterLengthSearched);
    idle = false;
  };
  hooks.finish = [readable, this] { readable(OnFinish); };
  // Leaves this object at rest however the run ends: the engine gave back
  // the caller's stock list after a throw, the searched one otherwise.
  struct Guard {
    TSegra& segra;
    bool search;
    ~Guard() {
      if (search) segra.stock = segra.engine_->stock;
      segra.length_search_min = 0;
      segra.length_search_max = 0;
      segra.length_search_step = 1;
      segra.idle = true;
      segra.running_ = false;
    }
  } guard{*this, search};
  running_ = true;
  idle = false;
  SolveRecords(*engine_, job, options, {}, hooks);
}

bool TSegra::HasBar(int bar) const { return bar >= 0 && bar < Plan(*engine_).bars.count(); }

int32_t TSegra::StockId(int32_t stock_index) const {
  // The plan may outlive a replaced stock list only through a fault; never read
  // past the list for it.
  if (stock_index < 0 || stock_index >= stock.count || !stock.Exists()) return -1;
  return stock[stock_index].id;
}

void TSegra::GetTotalWaste(double& waste) { waste = idle ? Plan(*engine_).total_waste : 0.0; }

void TSegra::GetBarCount(int& count) { count = idle ? Plan(*engine_).bars.count() : 0; }

void TSegra::GetBarPartCount(int bar, int& count, int& stock_index, int& stock_id) {
  if (!idle) {
    count = 0;
    return;
  }
  if (!HasBar(bar)) return;
  const BarUtilization& b = *Plan(*engine_).bars.ItemAt(bar);
  count = b.count;
  stock_index = b.stock_index;
  stock_id = StockId(b.stock_index);
}

void TSegra::GetBarPart(int bar, int position, int& stock_index, int& piece_index, int& mirrored,
                        int& reversed, int& swapped, int& stock_id, int& piece_id) {
  if (!idle || !HasBar(bar) || position < 0 || !parts.Exists()) return;
  const BarUtilization& b = *Plan(*engine_).bars.ItemAt(bar);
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
  const BarUtilization& b = *Plan(*engine_).bars.ItemAt(bar);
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
  if (Plan(*engine_).part_stock.size() <= static_cast<size_t>(index)) return;  // no plan
  const int32_t s = Plan(*engine_).part_stock[static_cast<size_t>(index)];
  if (s < 0 || static_cast<size_t>(s) >= Plan(*engine_).stock_bar.size()) return;
  stock_index = s;
  stock_id = StockId(s);
  bar = Plan(*engine_).stock_bar[static_cast<size_t>(s)];
}

void TSegra::GetLengthSearchProgress(int& length, int& done, int& total) {
  const TRunState& run = engine_->State();
  length = run.length_search_candidate;
  done = run.length_search_done;
  total = run.length_search_total;
}


int32_t TSegra::BestStrategy() const { return engine_->BestStrategy(); }
const std::array<TStrategyStats, kStrategySlots>& TSegra::StrategyStats() const { return engine_->StrategyStats(); }
bool TSegra::TimeLimitReached() const { return engine_->TimeLimitReached(); }
double TSegra::ProvenStockBound() const { return engine_->ProvenStockBound(); }
const TSegraProgress& TSegra::Progress() const { return engine_->Progress(); }

}  // namespace segra
