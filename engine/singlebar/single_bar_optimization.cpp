#include "singlebar/single_bar_optimization.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "angles.h"
#include "compare.h"
#include "run_state.h"
#include "engine.h"
#include "singlebar/genetic_search.h"

namespace segra {

static_assert(kPopulationSize == 8, "the population array holds eight individuals");

TSingleBarOptimization::TSingleBarOptimization(TRandom* random)
    : random_(random ? random : &own_random_) {}

double PieceSpan(const part1d& p, double profile_height, double tolerance) {
  const double g1 = AcuteAngle(p.angle1);
  const double g2 = AcuteAngle(p.angle2);
  double span = 0.0;
  if (!SameValue(g1, 90.0, tolerance)) span += profile_height / std::tan(DegToRad(g1));
  if (!SameValue(g2, 90.0, tolerance)) span += profile_height / std::tan(DegToRad(g2));
  return span;
}

void TSingleBarOptimization::SetPartCount(int32_t n) {
  if (!idle) return;
  if (n > 0) {
    // Fresh records in the memory of the last list when it is large enough:
    // the heuristics load a list for every trial bar.
    if (parts.items.capacity() >= static_cast<size_t>(n)) {
      parts.items.assign(static_cast<size_t>(n), part1d{});
      parts.count = n;
    } else if (!parts.Allocate(n)) {
      parts.Free();
    }
  } else {
    parts.Free();
    pattern.clear();
  }
}

bool TSingleBarOptimization::AllSquare() const {
  for (int32_t i = 0; i < parts.count; ++i) {
    if (!SameValue(parts[i].angle1, 90.0, tolerance) || !SameValue(parts[i].angle2, 90.0, tolerance))
      return false;
  }
  return true;
}

void TSingleBarOptimization::SelectCandidates(int32_t bar_length, std::vector<part1d>& candidates,
                                              std::vector<int32_t>& map) const {
  candidates.clear();
  map.clear();
  const double h = profile_height;
  double run = 0.0;
  for (int32_t i = 0; i < parts.count; ++i) {
    const part1d& p = parts[i];
    const double span = PieceSpan(p, h, tolerance);
    if (i == 0 || !SamePart(p, parts[i - 1])) {
      run = p.length - span;
    } else {
      run = run + p.length - span;
    }
    // A piece without length can never be cut; it would also corrupt the
    // exact fill's bookkeeping.
    if (p.length < 1 || bar_length < run) continue;
    part1d c;
    c.length = p.length;
    c.angle1 = p.angle1;
    c.angle2 = p.angle2;
    c.value = p.value;
    candidates.push_back(c);
    map.push_back(i);
  }
}

int32_t TSingleBarOptimization::FillGreedy(part1d* candidates, int32_t n,
                                           PartPlacement* placements) {
  const int64_t bar = stock_length;
  const int64_t saw = saw_width;
  int32_t count = 0;
  value = 0.0;
  for (int32_t i = 0; i < n; ++i) candidates[i].used = 0;
  int64_t u = 0;  // bar length used, cuts included
  int64_t s = 0;  // piece lengths
  int64_t cut = 0;
  for (int32_t i = 0; i < n; ++i) {
    part1d& c = candidates[i];
    if (c.used) continue;
    if (max_parts_per_bar != 0 && count >= max_parts_per_bar) continue;
    const int64_t len = c.length;
    bool last = false;
    if (len + u == bar) {
      cut = 0;
      last = true;
    } else if (len + u < bar) {
      cut = std::min(saw, bar - len - u);
    } else {
      continue;
    }
    placements[count++] = PartPlacement{0, 0, 0, i};
    c.used = 1;
    value += c.value;
    s += len;
    if (last) {
      u = bar;
      break;
    }
    u += len + cut;
  }
  if (count > 0 && forbidden_leftover_min < bar - u && bar - u < forbidden_leftover_max) {
    part1d& c = candidates[placements[--count].part];
    u -= c.length + cut;
    cut = saw;
    s -= c.length;
    c.used = 0;
    value -= c.value;
  }
  end_cut = static_cast<double>(cut);
  waste = static_cast<double>(bar - u);
  gross_remainder = static_cast<double>(bar - s);
  return count;
}

namespace {

bool Skipped(const part1d& c) { return c.used || c.length < 1; }

}  // namespace

// Every candidate on the bar: the total they reach together is the only one
// the subset sum could pick (any other is smaller), and its chain of owners is
// the candidates from the last back to the first, since the whole prefix up
// to candidate i can be reached only once i is counted. No table is needed.
int32_t TSingleBarOptimization::PlaceAll(part1d* candidates, int32_t n, int64_t total,
                                         PartPlacement* placements) {
  const int64_t bar = stock_length;
  const int64_t saw = saw_width;
  value = 0.0;
  int32_t count = 0;
  int64_t s = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    part1d& c = candidates[i];
    if (Skipped(c)) continue;
    c.used = 1;
    placements[count++] = PartPlacement{0, 0, 0, i};
    value += c.value;
    s += c.length;
  }
  waste = static_cast<double>(bar) - static_cast<double>(total) - static_cast<double>(saw);
  if (waste < 0.0) {
    waste = 0.0;
    end_cut = static_cast<double>(bar - total);
  } else {
    end_cut = static_cast<double>(saw);
  }
  gross_remainder = static_cast<double>(bar - s);
  return count;
}

// Sizes the tables for totals 0..last and clears what the last fill touched.
// Their memory is kept for the next fill unless it is far larger than needed.
void TSingleBarOptimization::PrepareTables(int32_t last) {
  const size_t size = static_cast<size_t>(last) + 1;
  if (table_length >= 0) {
    for (int32_t q = 0; q < reached_count; ++q) {
      const size_t t = static_cast<size_t>(reached_list[static_cast<size_t>(q)]);
      reached_by[t] = -1;
      reachable[t] = 0;
    }
  }
  if (size < reachable.size() / 4) {
    std::vector<uint8_t>().swap(reachable);
    std::vector<int32_t>().swap(reached_by);
    std::vector<int32_t>().swap(reached_list);
  }
  // Entries kept are clear already; new entries start clear.
  if (reachable.size() < size) {
    reachable.resize(size, 0);
    reached_by.resize(size, -1);
    reached_list.resize(size, -1);
  }
  table_length = last;
}

int32_t TSingleBarOptimization::FillExact(part1d* candidates, int32_t n,
                                          PartPlacement* placements) {
  const int32_t bar = stock_length;
  const int64_t saw = saw_width;

  // The most the candidates can reach together; no total lies beyond it.
  int64_t reach = 0;
  int32_t pieces = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (Skipped(candidates[i])) continue;
    reach += candidates[i].length + (pieces > 0 ? saw : 0);
    ++pieces;
  }
  const auto forbidden = [&](int64_t left) {
    return forbidden_leftover_min < left && left < forbidden_leftover_max;
  };
  if (reach <= bar && !forbidden(bar - reach)) return PlaceAll(candidates, n, reach, placements);

  PrepareTables(static_cast<int32_t>(std::min<int64_t>(bar, reach)));
  reached_list[0] = 0;
  reached_count = 1;
  reachable[0] = 1;
  int32_t top = 0;
  bool full = false;

  // Candidates in order, a run of equal lengths at a time. Copy j of a run
  // extends exactly the totals reached before it; of those, the ones reached
  // before copy j-1 were extended by copy j-1 already (their sums are claimed),
  // so copy j need visit only the totals copy j-1 claimed. Each copy claims
  // the same totals as a pass of its own would, so owners and pattern agree.
  for (int32_t i = 0; i < n && !full;) {
    if (Skipped(candidates[i])) {
      ++i;
      continue;
    }
    const int64_t len = candidates[i].length;
    int32_t owner = i;
    const auto claim = [&](int32_t b) {
      const int64_t t = b == 0 ? len : b + len + saw;
      if (t > bar) return;
      const size_t ti = static_cast<size_t>(t);
      if (reached_by[ti] != -1) return;
      reachable[ti] = 1;
      reached_by[ti] = owner;
      reached_list[static_cast<size_t>(reached_count++)] = static_cast<int32_t>(t);
      if (t > top) top = static_cast<int32_t>(t);
      if (t == bar) full = true;
    };
    // First copy: every total reached so far, from the list or the range,
    // whichever is shorter.
    const int32_t top0 = top;
    int32_t from = reached_count;
    if (reached_count < top0) {
      for (int32_t q = reached_count - 1; q >= 0 && !full; --q) claim(reached_list[static_cast<size_t>(q)]);
    } else {
      for (int32_t b = top0; b >= 0 && !full; --b) {
        if (reachable[static_cast<size_t>(b)]) claim(b);
      }
    }
    // Further copies: the totals the copy before claimed.
    for (++i; i < n && !full; ++i) {
      if (Skipped(candidates[i])) continue;
      if (candidates[i].length != len) break;
      owner = i;
      const int32_t to = reached_count;
      if (from == to) continue;  // nothing new to extend: the copy claims nothing
      for (int32_t q = to - 1; q >= from && !full; --q) claim(reached_list[static_cast<size_t>(q)]);
      from = to;
    }
  }

  int32_t chosen = 0;
  for (int32_t b = top; b >= 1; --b) {
    if (!reachable[static_cast<size_t>(b)]) continue;
    if (forbidden(static_cast<int64_t>(bar) - b)) continue;
    chosen = b;
    break;
  }

  waste = static_cast<double>(bar) - chosen - static_cast<double>(saw);
  value = 0.0;
  int32_t count = 0;
  int64_t s = 0;
  for (int64_t b = chosen; b > 0;) {
    const int32_t i = reached_by[static_cast<size_t>(b)];
    part1d& c = candidates[i];
    c.used = 1;
    placements[count++] = PartPlacement{0, 0, 0, i};
    value += c.value;
    s += c.length;
    b -= c.length + saw;
  }
  if (waste < 0.0) {
    waste = 0.0;
    end_cut = static_cast<double>(bar - chosen);
  } else {
    end_cut = static_cast<double>(saw);
  }
  gross_remainder = static_cast<double>(static_cast<int64_t>(bar) - s);
  return count;
}

void TSingleBarOptimization::FindRepetitions() {
  const int32_t width = pattern_part_count;
  if (width == 0) {
    repetitions = 0;
    return;
  }
  for (int32_t i = 0; i < parts.count; ++i) --parts[i].used;
  const size_t row_slots = static_cast<size_t>(parts.count / width) + 1;
  if (rows.size() < row_slots) rows.resize(row_slots);
  rows[0].assign(pattern.begin(), pattern.begin() + width);
  repetitions = 1;
  row_count = 1;
  for (;;) {
    const int32_t r = repetitions;
    std::vector<PartPlacement>& row = rows[static_cast<size_t>(r)];
    row.resize(static_cast<size_t>(width));
    bool complete = true;
    for (int32_t j = 0; j < width && complete; ++j) {
      const PartPlacement& entry = pattern[static_cast<size_t>(j)];
      const part1d& model = parts[entry.part];
      complete = false;
      for (int32_t k = entry.part + r; k < parts.count; ++k) {
        part1d& q = parts[k];
        if (q.used != -1 || q.length != model.length ||
            !SameValue(q.angle1, model.angle1, tolerance) ||
            !SameValue(q.angle2, model.angle2, tolerance))
          continue;
        row[static_cast<size_t>(j)] = PartPlacement{entry.mirrored, entry.reversed, entry.swapped, k};
        q.used = r;
        complete = true;
        break;
      }
    }
    if (!complete) {
      for (int32_t k = 0; k < parts.count; ++k) {
        if (parts[k].used == r) parts[k].used = -1;
      }
      break;
    }
    ++repetitions;
    row_count = repetitions;
  }
}

void TSingleBarOptimization::GetPlacement(int32_t col, int32_t row, PartPlacement& out) const {
  if (!idle || col < 0 || col >= pattern_part_count || parts.count <= 0 || row < 0 ||
      row >= repetitions || row >= row_count)
    return;
  out = rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TSingleBarOptimization::Run() {
  for (int32_t i = 0; i < parts.count; ++i) parts[i].used = 0;
  row_count = 0;
  pattern_part_count = 0;
  idle = 0;
  pattern.assign(static_cast<size_t>(std::max(parts.count, 0)), PartPlacement{});

  SelectCandidates(stock_length, candidates_, map_);
  const int32_t n = static_cast<int32_t>(candidates_.size());
  if (n > 0) {
    found_.assign(static_cast<size_t>(n), PartPlacement{});
    part1d* c = candidates_.data();
    int32_t count = 0;
    if (AllSquare()) {
      // Beyond the cap the tables would outgrow any sensible memory budget.
      if (stock_length > exact_fill_limit || stock_length > kExactFillTableCap) {
        count = FillGreedy(c, n, found_.data());
      } else {
        count = FillExact(c, n, found_.data());
        if (max_parts_per_bar > 0 && count > max_parts_per_bar) count = FillGreedy(c, n, found_.data());
      }
    } else {
      GeneticSearch(*this, c, n, found_.data(), count);
    }
    pattern_part_count = count;
    for (int32_t i = 0; i < parts.count; ++i) parts[i].used = 0;
    for (int32_t k = 0; k < n; ++k) parts[map_[static_cast<size_t>(k)]].used = c[k].used;
    for (int32_t j = 0; j < count; ++j) {
      PartPlacement p = found_[static_cast<size_t>(j)];
      p.part = map_[static_cast<size_t>(p.part)];
      pattern[static_cast<size_t>(j)] = p;
    }
  }
  idle = 1;
  FindRepetitions();
  if (OnResult.callback) OnResult.callback(OnResult.engine, OnResult.context);
  pattern.clear();
  row_count = 0;
}

// ---------------------------------------------------------------- callbacks

void StagnationProgress(Engine* engine, BarContext*) {
  TRunState& run = engine->State();
  TSingleBarOptimization& o = *run.single_bar;
  if (o.GetImproved() == 1) {
    run.stagnant_generations = 0;
  } else {
    ++run.stagnant_generations;
  }
  if (run.stagnant_generations >= run.stagnation_limit || engine->Stopping()) {
    o.RequestStop();
    run.stagnant_generations = 0;
  }
}

void StopAtOnceProgress(Engine* engine, BarContext*) { engine->State().single_bar->RequestStop(); }

namespace {

// Appends `bars` bars cut with rows 0.. of the pattern to the context's plan,
// from the stock records following context.first_stock.
void AppendBars(Engine* engine, BarContext* c, int32_t bars, bool track) {
  SolutionSegra& plan = *c->plan;
  bars = std::min(bars, c->stock->count - c->first_stock);
  for (int32_t r = 0; r < bars; ++r) {
    auto bar = std::make_unique<BarUtilization>();
    BuildBar(*engine->State().single_bar, *c, r, *bar);
    const double waste = bar->waste;
    plan.AddBar(std::move(bar));
    if (track) engine->State().trial_waste += waste;
  }
}

}  // namespace

void BuildBar(const TSingleBarOptimization& o, const BarContext& c, int32_t r, BarUtilization& bar) {
  const part1d_array& pieces = *c.parts;
  const stock1d& record = (*c.stock)[c.first_stock + r];
  const int32_t width = o.GetPatternPartCount();
  bar.stock_length = o.stock_length;
  bar.end_cut = o.end_cut;
  bar.count = width;
  bar.placements.assign(static_cast<size_t>(width), PartPlacement{});
  bar.parts_length = 0;
  double own_value = 0.0;
  for (int32_t j = 0; j < width; ++j) {
    PartPlacement p;
    o.GetPlacement(j, r, p);
    const part1d& piece = pieces[c.map[p.part]];
    bar.placements[static_cast<size_t>(j)] = PartPlacement{p.mirrored, p.reversed, p.swapped, piece.index};
    bar.parts_length += piece.length;
    own_value += piece.value;
  }
  bar.stock_index = record.index;
  bar.waste = o.GetWaste();
  // Records of one length may differ in cost; each bar carries its own.
  bar.cost = record.cost;
  // A repetition matches the pattern's pieces by length and angles only, so
  // its pieces may be worth other values: each repeated bar is worth its own.
  bar.value = r == 0 ? o.GetValue() : own_value;
  bar.gross_remainder = o.gross_remainder;
}

void AppendRepeatedBars(Engine* engine, BarContext* context) {
  const int32_t free_records = context->stock->count - context->plan->bars.count();
  AppendBars(engine, context, std::min(engine->State().single_bar->GetRepetitions(), free_records), false);
}

void AppendRepeatedBarsTracked(Engine* engine, BarContext* context) {
  const int32_t free_records = context->stock->count - context->plan->bars.count();
  AppendBars(engine, context, std::min(engine->State().single_bar->GetRepetitions(), free_records), true);
}

void AppendSingleBar(Engine* engine, BarContext* context) {
  if (engine->State().single_bar->GetPatternPartCount() > 0) AppendBars(engine, context, 1, false);
}

void CaptureTrialBar(Engine* engine, BarContext* context) {
  TRunState& run = engine->State();
  const TSingleBarOptimization& o = *run.single_bar;
  if (context && context->trial_bar && o.GetPatternPartCount() > 0)
    BuildBar(o, *context, 0, *context->trial_bar);
  run.trial_part_count = o.GetPatternPartCount();
  run.trial_waste = o.GetWaste();
  run.trial_cost = o.stock_cost;
  run.trial_value = o.GetValue();
}

}  // namespace segra
