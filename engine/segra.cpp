#include "segra.h"

#include <cstdint>
#include <exception>

#include "engine.h"
#include "run_state.h"
#include "solution.h"

namespace segra {

namespace {

const SolutionSegra& Plan(const Engine& engine) { return engine.Solution(); }

bool Searches(const TSegraInput& input) {
  return input.length_search_min >= 1 && input.length_search_min <= input.length_search_max;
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

// The engine runs a copy of the input; its events come back here, where the
// caller's events are raised with this object's fields showing the engine's
// state: idle while the plan is readable, and a searched stock list.
void TSegra::Optimize() {
  if (running_) return;
  Engine& e = *engine_;
  static_cast<TSegraInput&>(e) = static_cast<const TSegraInput&>(*this);
  const bool search = Searches(*this);
  e.OnNewStrategy = OnNewStrategy.callback
                        ? TSegraEvent{[](void* d) { Raise(static_cast<TSegra*>(d)->OnNewStrategy); }, this}
                        : TSegraEvent{};
  e.OnNewBar = OnNewBar.callback ? TSegraEvent{[](void* d) { Raise(static_cast<TSegra*>(d)->OnNewBar); }, this}
                                 : TSegraEvent{};
  e.OnProgress = OnProgress.callback
                     ? TSegraProgressEvent{[](const TSegraProgress& p, void* d) {
                                             TSegra& s = *static_cast<TSegra*>(d);
                                             s.OnProgress.callback(p, s.OnProgress.data);
                                           },
                                           this}
                     : TSegraProgressEvent{};
  e.OnAfterLengthSearched = {[](void* d) {
                               TSegra& s = *static_cast<TSegra*>(d);
                               s.idle = true;
                               if (Searches(s)) s.stock = s.engine_->stock;
                               Raise(s.OnAfterLengthSearched);
                               s.idle = false;
                             },
                             this};
  e.OnFinish = {[](void* d) {
                  TSegra& s = *static_cast<TSegra*>(d);
                  s.idle = true;
                  if (Searches(s)) s.stock = s.engine_->stock;
                  Raise(s.OnFinish);
                },
                this};
  // Leaves this object at rest however the run ends: the engine gave back
  // the caller's stock list after a throw, the searched one otherwise.
  struct Guard {
    TSegra& segra;
    bool search;
    ~Guard() {
      Engine& e = *segra.engine_;
      if (search) segra.stock = e.stock;
      segra.length_search_min = e.length_search_min;
      segra.length_search_max = e.length_search_max;
      segra.length_search_step = e.length_search_step;
      segra.idle = true;
      segra.running_ = false;
    }
  } guard{*this, search};
  running_ = true;
  idle = false;
  e.Optimize();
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
