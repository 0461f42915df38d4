/*
 * Expands a problem into the numbered records the engine works on, checks it before a run, and
 * turns the engine's bars back into a plan with its totals, bound and wording. Records tie the two
 * sides together: LoadProblem numbers pieces and stock line after line, and ReadPlan maps those
 * numbers back to lines, so both must be given the same problem. The engine sees stock with the
 * trim already off, and the plan holds full lengths. ReadPlan adds the bars first, then the pieces
 * left out, then the bound, which needs the finished totals. The Describe functions only read a
 * plan or a progress event.
 */
#include "plan.h"

#include "number_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "angles.h"
#include "bounds/lower_bound.h"
#include "api/check_job.h"
#include "api/job_bound.h"
#include "api/joint.h"
#include "check.h"
#include "engine_job.h"
#include "compare.h"
#include "segra.h"
#include "fields.h"
#include "materials.h"
#include "plan_build.h"
#include "plausible.h"
#include "settings.h"
#include "text_table.h"

namespace segra::io {

namespace {

// The job as the engine checks it: io plans each material alone
// (materials.h), so the materials are io's to check (CheckMaterials).
segra::Job CheckedJob(const Problem& problem) {
  segra::Job job = JobOf(problem);
  for (segra::Piece& p : job.pieces) p.material.clear();
  for (segra::Stock& t : job.stock) t.material.clear();
  return job;
}

// Splits the engine's "pieces[3].length" into the list, the index and the field.
bool SplitField(const std::string& field, std::string& list, size_t& index, std::string& rest) {
  // "pieces[3].length" has '[' at 6 and "]." at 8, which gives "pieces", 3 and "length". A field
  // of another form returns false with the outputs untouched.
  const size_t open = field.find('['), close = field.find("].");
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  list = field.substr(0, open);
  index = static_cast<size_t>(std::strtoull(field.c_str() + open + 1, nullptr, 10));
  rest = field.substr(close + 2);
  return true;
}

// The engine's issue said of the file, line and field it came from.
InputError Locate(const Problem& problem, const segra::Issue& issue) {
  const std::string& f = issue.field;
  if (f.rfind("options.", 0) == 0) return {problem.settings_file, 0, f.substr(8), issue.message};
  if (f == "pieces") return {problem.pieces_file, 0, "", issue.message};
  if (f == "stock") return {problem.stock_file, 0, "", issue.message};
  std::string list, field;
  size_t k = 0;
  // An index past the end of its list falls through to the last return, which keeps the engine's
  // whole field name and names no file.
  if (SplitField(f, list, k, field)) {
    if (list == "pieces" && k < problem.pieces.size())
      return {problem.pieces_file, problem.pieces[k].line, field, issue.message};
    if (list == "stock" && k < problem.stock.size())
      return {problem.stock_file, problem.stock[k].line, field, issue.message};
  }
  return {"", 0, f, issue.message};
}

}  // namespace

std::string InputError::Describe() const {
  std::string out;
  if (!file.empty()) out += file;
  if (line > 0) out += (out.empty() ? "line " : ":") + std::to_string(line);
  if (!out.empty()) out += ": ";
  if (!field.empty()) out += field + ": ";
  return out + message;
}

static_assert(kMaxRecords == segra::kMaxJobRecords && kMaxStockRecords == segra::kMaxStockRecords,
              "the tool refuses what the engine refuses");

// The stages run in order and the first that fails fills `error`. Settings come first because the
// engine's options are made from them in the second stage.
bool ValidateProblem(const Problem& problem, InputError& error) {
  // Every setting, the tool's own included, with lengths in the job's unit.
  const Settings& s = problem.settings;
  for (const SettingSpec& spec : SettingsTable()) {
    const SettingField* at = nullptr;
    std::string why;
    if (!CheckSetting(spec, s, at, why)) {
      // CheckSetting has to point `at` at a field whenever it returns false, as it is dereferenced
      // here. A field with a key of its own is reported as "setting.key", one with an empty key
      // under the setting's name alone.
      error = {problem.settings_file, 0, *at->key ? std::string(spec.key) + "." + at->key : spec.key, why};
      return false;
    }
  }
  // Then what the engine refuses of the job, first fault first.
  const std::vector<segra::Issue> issues = segra::CheckJob(CheckedJob(problem), OptionsOf(s), 1);
  if (!issues.empty()) {
    const segra::Issue& issue = issues.front();
    // A piece no saw can cut is said with its angles, in the job's unit.
    const bool shape = issue.field == "options.profile_height" ||
                       issue.message.rfind("is too short for its end cuts", 0) == 0;
    // When CheckPieceShapes finds nothing to refuse, the engine's own issue is reported below, so
    // the job is refused either way.
    if (shape && !CheckPieceShapes(problem, error)) return false;
    error = Locate(problem, issue);
    return false;
  }
  return CheckMaterials(problem, error);
}

// One record is made for each single piece and bar, numbered across the lines: quantities 2 and 3
// give records 0 to 1 and 2 to 4. The same number is passed as the id. ReadPlan counts on this
// order when it looks records up by line.
void LoadProblem(TSegra& engine, const Problem& problem) {
  const Settings& s = problem.settings;
  int32_t pieces = 0;
  for (const PieceSpec& p : problem.pieces) pieces += p.quantity;
  int32_t bars = 0;
  for (const StockSpec& t : problem.stock) bars += t.quantity;

  engine.SetPartCount(pieces);
  int32_t r = 0;
  for (const PieceSpec& p : problem.pieces) {
    for (int32_t q = 0; q < p.quantity; ++q, ++r) {
      engine.SetPart(r, p.length, p.angle1, p.angle2, r);
      engine.SetPartGroup(r, p.group);
      engine.SetPartValue(r, p.value);
    }
  }
  engine.SetStockCount(bars);
  r = 0;
  for (const StockSpec& t : problem.stock) {
    for (int32_t q = 0; q < t.quantity; ++q, ++r) {
      // The engine plans on the length without the trim: a bar of 6000 with a trim of 20 is loaded
      // as 5980, and ReadPlan adds the 20 again.
      engine.SetStock(r, t.length - s.trim, r);
      engine.SetStockGroup(r, t.group);
      engine.SetStockCost(r, t.cost);
    }
  }
  ApplySettings(engine, s);
}

void LayBar(PlanBar& bar, const Settings& s, int32_t engine_length) { segra::LayPieces(bar, s, engine_length); }

// For a bar whose pieces have changed. The sums of the former layout are cleared, the pieces laid
// again and the leftover worked out from the last one. With stock 6000, trim 20, kerf 4 and a last
// piece of 2000 at 3020, 5000 is used and 5980 - 5000 - 4 = 976 is left. The result may exceed the
// room on the bar while the leftover stops at 0, so a caller can tell from it that the pieces do
// not fit. Plan totals are not touched.
double RelayBar(PlanBar& bar, const Settings& s) {
  const int32_t engine_length = bar.stock_length - s.trim;
  bar.kerf = bar.overlap = bar.allowance = 0.0;
  bar.parts_length = 0;
  for (const PlacedPiece& p : bar.pieces) bar.parts_length += p.length;
  LayBar(bar, s, engine_length);
  // The last piece ends where the pieces, cuts, overlaps and allowances end.
  const double used = bar.pieces.empty() ? 0.0 : bar.pieces.back().position + bar.pieces.back().length - s.trim;
  // What the engine leaves after the last piece: the room less one more cut.
  bar.waste = std::max(0.0, engine_length - used - s.kerf);
  // A minimum of 0 turns offcuts off: then no leftover counts as reusable, however long.
  bar.reusable = s.min_remnant > 0 && bar.waste >= s.min_remnant;
  return used;
}

Plan EmptyPlan(const Problem& problem) {
  const Settings& s = problem.settings;
  Plan plan;
  plan.name = problem.name;
  plan.decimals = s.decimals;
  plan.unit = s.unit;
  plan.fractions = s.fractions;
  plan.trim = s.trim;
  plan.min_remnant = s.min_remnant;
  plan.kerf = s.kerf;
  plan.profile_height = s.profile_height;
  plan.settings = s;
  // With a length search the bars are not taken from the stock list, so the plan carries none.
  if (s.length_search_min <= 0) plan.stock = problem.stock;
  return plan;
}

// A line outside the list stands for a searched length: the bar gets that label and keeps its
// other fields as they were. Record and stock length are the caller's to set in both cases.
void SetStockLine(PlanBar& bar, const Problem& problem, int32_t line) {
  if (line < 0 || line >= static_cast<int32_t>(problem.stock.size())) {
    bar.stock_label = "searched length";
    return;
  }
  const StockSpec& t = problem.stock[static_cast<size_t>(line)];
  bar.spec = line;
  bar.stock_label = t.label;
  bar.stock_group = t.group;
  bar.cost = t.cost;
  bar.material = t.material;
}

// The bar's leftover, kerf and parts length must be final here, since the totals are summed from
// them and not corrected later.
void AddBar(Plan& plan, PlanBar bar, const Problem& problem) {
  const Settings& s = problem.settings;
  // Decided before the totals are added, because it chooses whether the leftover is summed as
  // offcut or as scrap.
  bar.reusable = s.min_remnant > 0 && bar.waste >= s.min_remnant;
  AddBarTotals(plan, bar, s.trim);
  for (const PlacedPiece& p : bar.pieces)
    if (p.spec >= 0) plan.total_value += problem.pieces[static_cast<size_t>(p.spec)].value;
  // Worked out again from the running sums at each bar, so it holds after any number of them.
  // Offcuts do not count: 300 of scrap on 12000 of stock is 2.5, whatever is kept besides.
  plan.waste_percent = plan.stock_used > 0 ? plan.scrap_length / double(plan.stock_used) * 100.0 : 0.0;
  plan.bars.push_back(std::move(bar));
}

// Goes by `bar.reusable` as it stands, so the caller sets it first. The leftover is added to the
// total and to one of its two shares, which keeps offcuts plus scrap equal to the total. Value and
// waste percentage are left to AddBar.
void AddBarTotals(Plan& plan, const PlanBar& bar, int32_t trim) {
  plan.stock_used += bar.stock_length;
  plan.parts_length += bar.parts_length;
  plan.total_waste += bar.waste;
  (bar.reusable ? plan.offcut_length : plan.scrap_length) += bar.waste;
  plan.trim_length += trim;
  plan.total_kerf += bar.kerf;
  plan.total_cost += bar.cost;
  plan.pieces_placed += static_cast<int32_t>(bar.pieces.size());
}

// `placed` is indexed by record, so a line of three pieces with two placed gives one entry.
// Entries follow the order of the cut list and carry the angles of the line, not those of a turned
// piece.
void AddUnplaced(Plan& plan, const Problem& problem, const std::vector<char>& placed) {
  const std::vector<int32_t> piece_spec = fields::RecordSpecs(problem.pieces);
  for (size_t r = 0; r < placed.size() && r < piece_spec.size(); ++r) {
    if (placed[r]) continue;
    const PieceSpec& spec = problem.pieces[static_cast<size_t>(piece_spec[r])];
    plan.unplaced.push_back({piece_spec[r], static_cast<int32_t>(r), spec.length, spec.angle1, spec.angle2, spec.label,
                             spec.material, spec.order});
  }
}

void AddStatistics(Plan& plan, int best_strategy, std::vector<StrategyStat> strategies) {
  plan.best_strategy = best_strategy;
  // A negative number means no best strategy, and the name is then left as it was.
  if (best_strategy >= 0) plan.best_strategy_name = StrategyName(best_strategy);
  plan.strategies = std::move(strategies);
}

// The demo's own engine, read through the described interface's getters.
Plan ReadPlan(TSegra& engine, const Problem& problem) {
  // The engine must have been loaded from this same problem, as its record numbers are looked up
  // in lists made from it.
  const Settings& s = problem.settings;
  Plan plan = EmptyPlan(problem);
  const std::vector<int32_t> piece_spec = fields::RecordSpecs(problem.pieces);
  const std::vector<int32_t> stock_spec = fields::RecordSpecs(problem.stock);
  const bool searched = s.length_search_min > 0;
  int piece_count = 0;
  engine.GetPartCount(piece_count);
  std::vector<char> placed(static_cast<size_t>(std::max(piece_count, 0)), 0);

  int bar_count = 0;
  engine.GetBarCount(bar_count);
  for (int b = 0; b < bar_count; ++b) {
    PlanBar bar;
    int count = 0, stock_index = -1, stock_id = -1;
    engine.GetBarPartCount(b, count, stock_index, stock_id);
    engine.GetBarWaste(b, bar.waste, stock_index, stock_id);
    int engine_length = 0, id = 0;
    engine.GetStock(stock_index, engine_length, id);
    bar.record = stock_index;
    bar.stock_length = engine_length + s.trim;
    // With a length search the index is not read as a stock record even when it happens to fall
    // within the list.
    const bool listed = !searched && stock_index >= 0 && stock_index < static_cast<int32_t>(stock_spec.size());
    SetStockLine(bar, problem, listed ? stock_spec[static_cast<size_t>(stock_index)] : -1);
    for (int pos = 0; pos < count; ++pos) {
      int si = 0, pi = -1, m = 0, r = 0, w = 0, sid = 0, pid = 0;
      engine.GetBarPart(b, pos, si, pi, m, r, w, sid, pid);
      // A position without a valid piece adds nothing to the bar; its record would otherwise index
      // outside `placed`.
      if (pi < 0 || pi >= piece_count) continue;
      PlacedPiece p;
      p.record = pi;
      part1d raw;
      engine.GetPart(pi, p.length, raw.angle1, raw.angle2, id);
      p.spec = pi < static_cast<int32_t>(piece_spec.size()) ? piece_spec[static_cast<size_t>(pi)] : -1;
      if (p.spec >= 0) {
        p.label = problem.pieces[static_cast<size_t>(p.spec)].label;
        p.order = problem.pieces[static_cast<size_t>(p.spec)].order;
      }
      PartPlacement how;
      how.mirrored = static_cast<uint8_t>(m);
      how.reversed = static_cast<uint8_t>(r);
      how.swapped = static_cast<uint8_t>(w);
      // The engine returns the piece's raw angles and, apart from them, how it was turned. The
      // plan stores the angles as they lie on the bar, with the flags beside them.
      EffectiveAngles(raw, how, p.angle1, p.angle2);
      p.mirrored = m != 0;
      p.reversed = r != 0;
      p.swapped = w != 0;
      bar.parts_length += p.length;
      placed[static_cast<size_t>(pi)] = 1;
      bar.pieces.push_back(std::move(p));
    }
    // Comes after the last piece, since the layout needs them all, and before AddBar, which sums
    // the kerf. The leftover is the engine's own figure from GetBarWaste, unlike in RelayBar.
    LayBar(bar, s, engine_length);
    AddBar(plan, std::move(bar), problem);
  }
  AddUnplaced(plan, problem, placed);

  std::vector<StrategyStat> strategies;
  for (int k = 0; k < kStrategySlots; ++k) {
    const TStrategyStats& st = engine.StrategyStats()[k];
    // Slots with both marks are left out of the statistics; one mark alone does not drop a slot.
    if (st.placed_length == -1 && st.seconds < 0) continue;
    strategies.push_back(
        {k, StrategyName(k), st.placed_length, st.used_length, st.seconds, st.total_waste, st.total_cost});
  }
  AddStatistics(plan, engine.BestStrategy(), std::move(strategies));
  // Reads the bars, stock, cost and unplaced pieces of the plan, so it has to follow the steps
  // that fill them.
  SetLowerBound(plan, engine, problem);
  plan.time_limit_reached = engine.TimeLimitReached();
  return plan;
}

// The plan's separate fields win over its stored settings, so a change made to one of them after
// the run is respected.
Settings PlanSettings(const Plan& plan) {
  Settings s = plan.settings;
  s.decimals = plan.decimals;
  s.unit = plan.unit;
  s.trim = plan.trim;
  s.min_remnant = plan.min_remnant;
  s.kerf = plan.kerf;
  s.profile_height = plan.profile_height;
  return s;
}

void SetLowerBound(Plan& plan, const TSegra& engine, const Problem& problem) {
  // A plan that cuts every piece lets the search stop as soon as the bound
  // proves it the best possible.
  KnownPlan known;
  if (plan.unplaced.empty()) {
    known.bars = static_cast<double>(plan.bars.size());
    // The trim comes off for each bar because the engine's stock lengths lack it: three bars of
    // 6000 with a trim of 20 give 18000 - 60 = 17940.
    known.stock_length = static_cast<double>(plan.stock_used) - static_cast<double>(plan.trim) * known.bars;
    known.cost = plan.total_cost;
  }
  const LowerBound bound = segra::WithRunProof(engine, ComputeLowerBound(engine, known));
  plan.lower_bound = segra::JobBound(engine, JobOf(problem), OptionsOf(problem.settings), bound, plan.pieces_placed);
  UpdateGap(plan);
}

// The gap is derived from the plan's current bars, stock and cost, so call this again after
// changing them, or the gap describes the former plan.
void UpdateGap(Plan& plan) {
  segra::UpdateGap(plan.lower_bound, static_cast<double>(plan.bars.size()), static_cast<double>(plan.stock_used),
                   plan.total_cost);
}

namespace {

std::string Fixed(double v, int digits) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

// Money with two decimals, rounded the safe way for its role.
std::string Cost(double v, bool round_up) {
  // The small tolerance absorbs binary error: 0.29 * 100 comes out just below 29 and would be cut
  // to 28, 1.1 * 100 just above 110 and would be raised to 111.
  const double cents = round_up ? std::ceil(v * 100.0 - 1e-6) : std::floor(v * 100.0 + 1e-6);
  return Fixed(cents / 100.0, 2);
}

}  // namespace

// The comparison is exact: a gap that is merely tiny is no proof. The kind is tested too, as a gap
// without a bound says nothing.
bool ProvenOptimal(const Plan& plan) {
  return plan.lower_bound.kind != BoundKind::kNone && plan.lower_bound.gap == 0.0;
}

std::string DescribeFaults(const Plan& plan) {
  if (plan.faults.empty()) return "";
  std::string s = "internal fault: the engine made a plan its own check refuses: " +
                  plan.faults.front();
  if (plan.faults.size() > 1) s += " (and " + std::to_string(plan.faults.size() - 1) + " more)";
  return s;
}

// The parts do not exclude each other: a run ended by the time limit can still hold a proven plan,
// and both are then said, joined by "; ".
std::string DescribeOptimality(const Plan& plan) {
  std::string s = ProvenOptimal(plan) ? "proven optimal" : "";
  if (plan.time_limit_reached) s += std::string(s.empty() ? "" : "; ") + "the time limit ended the run: the best plan found by then";
  if (plan.stopped) s += std::string(s.empty() ? "" : "; ") + "stopped before the end: the best plan found by then";
  return s;
}

std::string DescribeBound(const Plan& plan) {
  const PlanBound& b = plan.lower_bound;
  const NumberStyle style = StyleOf(plan);
  std::string used, value, gap;
  switch (b.kind) {
    case BoundKind::kNone: return "";
    case BoundKind::kBars: {
      const auto bars = [](double n) {
        const int64_t k = std::llround(n);
        return std::to_string(k) + (k == 1 ? " bar" : " bars");
      };
      used = bars(b.used);
      value = std::to_string(std::llround(b.value));
      gap = bars(b.gap);
      break;
    }
    case BoundKind::kStockLength: {
      // Stock lengths are whole engine units; a bound that is not is shown
      // to the finer step rather than rounded up past what it proves.
      const auto length = [&style](double v) {
        return std::fabs(v - std::round(v)) < 1e-9 ? PrintLength(style, v) : PrintMeasure(style, v);
      };
      used = "stock " + length(b.used);
      value = length(b.value);
      gap = length(b.gap);
      break;
    }
    case BoundKind::kStockCost:
      // Used and bound are rounded down but the gap up, so the gap is not understated. The printed
      // figures may then differ by a cent: 10.019 against 9.991 shows 10.01, 9.99 and a gap of
      // 0.03.
      used = "cost " + Cost(b.used, false);
      value = Cost(b.value, false);
      gap = Cost(b.gap, true);
      break;
  }
  // A plan that leaves pieces out is measured against the bound of the pieces it cut.
  std::string s = plan.unplaced.empty() ? "" : "for the " + std::to_string(plan.pieces_placed) + " pieces cut: ";
  s += used + ", at least " + value + " needed: ";
  if (b.gap == 0.0) return s + "the best possible";
  // Stock cut beyond the bound that goes back to the rack as offcuts is not
  // lost: of the stock used U, K kept as offcuts, at most U - K - bound is
  // stock no plan needs and nobody keeps.
  if (b.kind == BoundKind::kStockLength && plan.offcut_length > 0.0) {
    const std::string kept = PrintMeasure(style, plan.offcut_length);
    // With 18000 used, a bound of 16000 and 1500 kept, the gap of 2000 leaves 500 beyond, 2.8 % of
    // the stock used. With 2500 kept nothing is left beyond, and the sentence about offcuts alone
    // is returned.
    const double beyond = b.gap - plan.offcut_length;
    if (beyond <= 1e-9) return s + "what it cuts beyond that is kept as offcuts (" + kept + ")";
    return s + "at most " + PrintMeasure(style, beyond) + " (" + Fixed(beyond / b.used * 100.0, 1) +
           " %) from the best possible beyond the " + kept + " kept as offcuts";
  }
  return s + "at most " + gap + " (" + Fixed(b.gap_percent, 1) + " %) from the best possible";
}

std::string DescribeProgress(const ProgressEvent& e, int decimals, double seconds) {
  // The seconds first: a narrow terminal cuts the line's end, not its clock.
  std::string line = Fixed(seconds, 1) + " s";
  if (e.time_limit > 0) line += " of " + FormatShort(e.time_limit) + " s";
  line += ", ";
  if (!e.material.empty()) line += e.material + ": ";
  if (e.passes > 1) line += "pass " + std::to_string(e.pass) + " of " + std::to_string(e.passes) + ", ";
  if (e.strategy_count > 0)
    line += "strategy " + std::to_string(e.strategy_position) + " of " + std::to_string(e.strategy_count);
  else if (e.strategy >= 0)
    line += e.strategy_name;  // a step after the passes
  else
    line += "starting";
  const PlanBound& b = e.lower_bound;
  const auto bound = [&](BoundKind kind, const std::string& value) {
    // Empty unless the bound is of the kind asked for, so each figure can ask and only the one
    // that is bounded shows it.
    return b.kind == kind ? " (bound " + value + ")" : std::string();
  };
  const auto bars = [](int n) { return std::to_string(n) + (n == 1 ? " bar" : " bars"); };
  if (e.best_bars >= 0 && e.best_unplaced > 0) {
    // Fewer bars for fewer pieces are no better plan.
    line += ", no plan of every piece yet (" + bars(e.best_bars) + (e.best_bars == 1 ? " leaves " : " leave ") +
            std::to_string(e.best_unplaced) +
            (e.best_unplaced == 1 ? " piece" : " pieces") + " out)";
  } else if (e.best_bars >= 0) {
    // The bars are shown for each kind of bound; stock or cost joins them only when the bound is
    // on that measure.
    line += ", best " + bars(e.best_bars);
    line += bound(BoundKind::kBars, std::to_string(std::llround(b.value)));
    if (b.kind == BoundKind::kStockLength)
      line += ", stock " + FormatLength(double(e.best_stock_used), decimals) +
              bound(BoundKind::kStockLength, FormatLength(b.value, decimals));
    if (b.kind == BoundKind::kStockCost)
      line += ", cost " + Cost(e.best_cost, false) + bound(BoundKind::kStockCost, Cost(b.value, false));
  }
  return line;
}

const char* UnitName(int32_t unit) {
  switch (unit) {
    case kCentimetres: return "cm";
    case kMetres: return "m";
    case kInches: return "in";
    default: return "mm";
  }
}

std::string DescribeUnits(int decimals, int32_t unit) {
  // Three decimals give "0.", two zeros and "1", so "0.001"; one decimal gives "0.1". Without
  // decimals no step is named.
  const std::string step = decimals <= 0 ? "" : "0." + std::string(static_cast<size_t>(decimals - 1), '0') + "1 ";
  return "lengths in " + step + UnitName(unit);
}

// The value is scaled down by the decimals: 12345 with two decimals prints "123.45". A value that
// is not whole gets one digit more, so 12345.5 prints "123.455" instead of being rounded to a
// length that looks exact.
std::string FormatLength(double engine_units, int decimals) {
  decimals = std::clamp(decimals, 0, 9);
  const double scale = std::pow(10.0, decimals);
  const bool whole = std::fabs(engine_units - std::round(engine_units)) < 1e-9;
  const int digits = whole ? decimals : decimals + 1;
  double v = engine_units / scale;
  char buf[128];
  // to_chars, unlike printf, ignores the locale (the demo runs under Qt's).
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
  std::string out(buf, r.ptr);
  if (out == "-0" || out.rfind("-0.", 0) == 0) {
    // Rounded to zero: drop the sign.
    bool zero = out.find_first_not_of("-0.") == std::string::npos;
    // "-0.00" becomes "0.00", while "-0.05" also gets this far but has a digit other than zero and
    // keeps its sign.
    if (zero) out.erase(0, 1);
  }
  return out;
}

// Returns indices into `plan.bars`, groups in the order first met and indices rising within each.
// The order of the pieces counts: 1000 then 2000 is another group than 2000 then 1000. Angles are
// compared in millionths, so that rounding noise does not split a group.
std::vector<std::vector<int>> GroupIdenticalBars(const Plan& plan) {
  // Wastes are compared in the printed resolution so that bars that print the
  // same group together.
  using PieceKey = std::tuple<int32_t, double, double, std::string>;
  using Key = std::tuple<std::string, int32_t, std::string, int32_t, std::vector<PieceKey>, std::string>;
  std::map<Key, size_t> index;
  std::vector<std::vector<int>> groups;
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    std::vector<PieceKey> pieces;
    for (const PlacedPiece& p : bar.pieces)
      pieces.emplace_back(p.length, std::round(p.angle1 * 1e6), std::round(p.angle2 * 1e6), p.label);
    Key key{bar.material, bar.stock_length, bar.stock_label, bar.stock_group, std::move(pieces),
            FormatLength(bar.waste, plan.decimals)};
    // The number offered is that of the group about to be added. If the key is known, the map
    // keeps its old number and no group is made.
    auto [it, fresh] = index.emplace(std::move(key), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(static_cast<int>(b));
  }
  return groups;
}

}  // namespace segra::io
