#pragma once
// A cutting job and its plan as plain data, and the run that turns one into
// the other through the engine's public interface.
//
// Used by the command-line tool and by the desktop demo. Lengths are held in
// engine units: whole numbers, already multiplied by 10^decimals when the job
// was read with decimals (see Settings::decimals); FormatLength turns them back
// into the user's unit. Nothing here throws.
//
// Two ways to get a plan:
//   - Solve(problem, progress): runs the engine's value-based entry
//     (segra::Solve) and takes the plan from its Result.
//   - Own the engine yourself (the demo does): LoadProblem(engine, problem),
//     wire engine.OnFinish, call engine.Optimize(), and inside the OnFinish
//     handler call ReadPlan(engine, problem). The engine clears its plan as soon
//     as OnFinish returns, so ReadPlan anywhere else gives an empty plan.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "segra.h"

namespace segra::io {

// One line of a cut list. `quantity` identical pieces are cut from it.
struct PieceSpec {
  int32_t length = 0;    // engine units, >= 1
  int32_t quantity = 1;  // >= 1
  double angle1 = 90.0;  // degrees against the bar's axis, 0 < angle < 180; 90 = square
  double angle2 = 90.0;
  std::string label;     // free text, shown on plans and diagrams
  int32_t group = 0;     // pieces are planned group by group, lower first
  double value = 0.0;    // used by the "most value" objective
  int line = 0;          // line of the source file, 0 when not read from a file
  std::string material;  // planned only on stock of the same material; "" = the job has none
  std::string order;     // the order (window, customer's job) the piece is for; "" = none
};

// One line of a stock list: `quantity` identical bars.
struct StockSpec {
  int32_t length = 0;    // engine units, the full bar length (trim included)
  int32_t quantity = 1;  // >= 1; for an unlimited line as set by ResolveUnlimitedStock
  bool unlimited = false;  // as many bars as the job needs (unlimited_stock.h)
  double cost = 0.0;     // price of one bar (readers default it to the length in user units)
  int32_t group = 0;     // stock is used group by group: lower groups first (e.g. offcuts 0, new bars 1)
  std::string label;
  int line = 0;
  std::string material;  // cuts only pieces of the same material
};

using Objective = segra::Objective;
inline constexpr Objective kLeastWaste = Objective::kLeastWaste;
inline constexpr Objective kLeastCost = Objective::kLeastCost;
inline constexpr Objective kMostValue = Objective::kMostValue;

// The unit every length of a job is in. Inches take fractions ("12 3/8").
enum LengthUnit : int32_t { kMillimetres = 0, kCentimetres = 1, kMetres = 2, kInches = 3 };
// "mm", "cm", "m", "in".
const char* UnitName(int32_t unit);
// "lengths in mm", "lengths in 0.1 mm" (the engine's step with 1 decimal).
std::string DescribeUnits(int decimals, int32_t unit);

// The engine's options (segra::Options: kerf, profile height, trim, effort,
// objective, ...) plus the tool's own. Lengths in engine units. What each
// one means, its range and its default: SettingsTable() (settings.h), which
// also sets the defaults here.
struct Settings : segra::Options {
  Settings();
  int32_t decimals = 0;     // lengths carry up to this many decimals; engine unit = 10^-decimals
  int32_t unit = kMillimetres;  // what the lengths are in, shown beside them
  bool fractions = false;       // inches written as fractions ("12 3/8"): printed so too
  int32_t sequence = 1;      // SawSequence (saw_sequence.h): the order the saw cuts the bars in
  bool min_patterns = false; // fewer distinct cutting patterns at the same bars and cost (fewest_patterns.h)
};

struct Problem {
  std::string name;  // shown in the report and the diagram header
  // Where the lists and settings came from, for messages; may be empty.
  std::string pieces_file;
  std::string stock_file;
  std::string settings_file;
  std::vector<PieceSpec> pieces;
  std::vector<StockSpec> stock;
  Settings settings;
};

// A problem fault found before solving: which file, line and field.
struct InputError {
  std::string file;     // may be empty (problem built in code)
  int line = 0;         // 0 when no line applies
  std::string field;    // column or JSON key, may be empty
  std::string message;  // what is wrong, lower case, no trailing full stop

  // "file:line: field: message", leaving out the parts that are empty.
  std::string Describe() const;
};

// Checks every setting (the tool's own too, lengths said in the job's unit),
// then makes the engine's checks of the job (segra::Solve's: lengths and
// quantities below 1, angles outside (0, 180), negative costs, a trim that
// eats a whole bar, too many records, a piece no saw can cut), said of the
// file, line and field, then the materials (CheckMaterials). Returns false
// and fills `error` on the first fault.
bool ValidateProblem(const Problem& problem, InputError& error);

// A stock-length search tries at most this many candidate lengths; a longer
// one is refused (each candidate is a whole run) instead of running for hours.
inline constexpr int64_t kMaxLengthCandidates = 1000;

// Upper bound on the records of either list once quantities are expanded.
// Unlimited stock lines do not count against it: each holds the bars the
// pieces can use (unlimited_stock.h), so a million pieces may stand on any
// such line.
inline constexpr int64_t kMaxRecords = 1000000;
// Upper bound on the stock records the engine is given, unlimited lines
// included: several such lines hold a record per piece each, and the engine
// keeps every record in memory.
inline constexpr int64_t kMaxStockRecords = 10 * kMaxRecords;

// Clears the engine's lists and loads the problem: one engine record per
// piece or bar (quantities expanded, in list order, id = record index), every
// setting, stock lengths less the trim. Call on an idle engine with a problem
// that passed ValidateProblem.
void LoadProblem(TSegra& engine, const Problem& problem);

// One piece as cut.
struct PlacedPiece {
  int32_t spec = -1;    // index into Problem::pieces
  int32_t record = -1;  // engine piece index (quantities expanded)
  int32_t length = 0;
  double angle1 = 90.0;  // effective angles: the cut before the piece (leading)
  double angle2 = 90.0;  // and after it (trailing), orientation applied
  bool mirrored = false;
  bool reversed = false;
  bool swapped = false;
  std::string label;
  // Where the piece lies along the bar, engine units from the bar's physical
  // start (trim included): it spans [position, position + length]. A mitred
  // piece may reach back over its predecessor's slanted end (overlap).
  double position = 0.0;
  double kerf_before = 0.0;       // saw cut before it, measured along the bar (0 for the first)
  double overlap_before = 0.0;    // length shared with the previous piece's slanted end
  double allowance_before = 0.0;  // joint allowance charged before it
  std::string order;              // of the cut-list line, "" = none
};

// One cut bar.
struct PlanBar {
  int32_t spec = -1;            // index into Problem::stock; -1 for a searched stock length
  int32_t record = -1;          // engine stock index
  int32_t stock_length = 0;     // full length, trim included
  std::string stock_label;
  int32_t stock_group = 0;
  double cost = 0.0;
  std::vector<PlacedPiece> pieces;  // in cutting order
  int64_t parts_length = 0;     // sum of its pieces; two long pieces pass 32 bits
  double waste = 0.0;           // leftover at the end of the bar, as the engine reports it
  double kerf = 0.0;            // all saw cuts along the bar, the one after the last piece included
  double overlap = 0.0;         // total length saved by nested mitre cuts
  double allowance = 0.0;       // total joint allowance
  bool reusable = false;        // waste >= min_remnant > 0: an offcut to keep, otherwise scrap
  std::string material;         // of its stock line, "" = the job has none
};

struct UnplacedPiece {
  int32_t spec = -1;
  int32_t record = -1;
  int32_t length = 0;
  double angle1 = 90.0;
  double angle2 = 90.0;
  std::string label;
  std::string material{};
  std::string order{};
};

// Statistics of one strategy that ran (segra::StrategyStatistics).
using StrategyStat = segra::StrategyStatistics;

// A proven lower bound on the stock that any plan cutting every piece needs,
// and how far this plan can at most be from the best possible: the engine's
// own (segra::Bound, api/result.h).
using BoundKind = segra::BoundKind;
using PlanBound = segra::Bound;

struct Plan {
  std::string name;
  int decimals = 0;
  int32_t unit = kMillimetres;
  bool fractions = false;  // Settings::fractions
  int32_t trim = 0;
  int32_t min_remnant = 0;
  int32_t kerf = 0;
  int32_t profile_height = 0;
  // Every setting the plan was made with. The fields above are its own for
  // decimals, unit, trim, min_remnant, kerf and profile height (PlanSettings
  // joins the two).
  Settings settings;
  // Settings a plan file did not record (files written before every setting
  // was kept), by key: a check takes the job's for them.
  std::vector<std::string> settings_unrecorded;
  std::vector<PlanBar> bars;          // in cutting order
  std::vector<UnplacedPiece> unplaced;
  // Totals, engine units.
  int64_t stock_used = 0;     // sum of full bar lengths
  int64_t parts_length = 0;   // sum of placed piece lengths
  double total_waste = 0.0;   // sum of the bars' leftovers
  double waste_percent = 0.0; // scrap_length / stock_used * 100 (0 without bars): kept offcuts are no waste
  double offcut_length = 0.0; // leftovers kept as offcuts
  double scrap_length = 0.0;  // leftovers thrown away
  double trim_length = 0.0;   // trim over all bars
  double total_kerf = 0.0;
  double total_cost = 0.0;
  double total_value = 0.0;
  int32_t pieces_placed = 0;
  int best_strategy = -1;
  std::string best_strategy_name;  // empty when no strategy kept a plan
  std::vector<StrategyStat> strategies;  // the strategies that ran, by number
  PlanBound lower_bound;
  bool time_limit_reached = false;  // the time limit ended the run: the best plan found by then
  // What the independent plan check (check.h) finds wrong with a plan Solve
  // made: empty for a sound plan. A fault here is the engine's, never the
  // job's; callers write nothing from such a plan.
  std::vector<std::string> faults;
  bool stopped = false;  // the caller stopped the run (StopRequest): the best plan found by then
  // The job's stock list, for what is in supply and what must be bought
  // (purchase.h); empty for a stock-length search or a plan read from a file
  // that does not record it.
  std::vector<StockSpec> stock;
  // The saw's view of the bars' order (saw_sequence.h): distinct cutting
  // patterns, set-ups (changes of pattern along the bars) and the most orders
  // open at once; "before" as the engine gave the bars (patterns: before the
  // fewest-patterns pass). -1 where not counted (Solve alone, or a plan file
  // that does not record them).
  int32_t patterns = -1;
  int32_t patterns_before = -1;
  int32_t setups = -1;
  int32_t setups_before = -1;
  int32_t most_open_orders = -1;
  int32_t most_open_orders_before = -1;
};

// The settings the plan was made with: plan.settings with the plan's own
// decimals, unit, trim, min_remnant, kerf and profile height.
Settings PlanSettings(const Plan& plan);

// The plan meets its proven lower bound: no plan uses less.
bool ProvenOptimal(const Plan& plan);

// One line for a plan with faults: "internal fault: the engine made a plan
// its own check refuses: <first fault> (and N more)"; "" for a sound plan.
std::string DescribeFaults(const Plan& plan);

// "proven optimal", "the time limit ended the run: the best plan found by then", "stopped before
// the end: the best plan found by then", joined by "; ", or "" when none holds.
std::string DescribeOptimality(const Plan& plan);

// Reads the engine's current plan back through its public getters. Call inside
// OnFinish (or OnAfterLengthSearched) of a run loaded with LoadProblem(problem).
// The plan's lower bound is computed from the engine's input (SetLowerBound).
Plan ReadPlan(TSegra& engine, const Problem& problem);

// Lays a bar's pieces (their lengths and angles as cut, in cutting order)
// along it the way the engine's fill measures them: sets each piece's
// position (trim included), kerf, overlap and allowance before it, and adds
// them up in the bar's kerf (the cut after the last piece included), overlap
// and allowance, which start at 0. `engine_length` is the bar less the trim.
void LayBar(PlanBar& bar, const Settings& settings, int32_t engine_length);

// Fills plan.lower_bound from an engine loaded with `problem` (its input only,
// not its plan): the bound on bars for one stock length, on stock length for
// several, on cost when the objective is cost. None for the "most value"
// objective, a stock-length search, settings no valid bound is known for, and
// plans that leave out pieces the bound counts.
void SetLowerBound(Plan& plan, const TSegra& engine, const Problem& problem);

// Recomputes the bound's `used`, `gap` and `gap_percent` from the plan's
// totals (after reading a plan back from a file).
void UpdateGap(Plan& plan);

// "52 bars, at least 51 needed: at most 1 bar (1.9 %) from the best possible"
// (or in stock length or cost); "" when the plan has no bound.
std::string DescribeBound(const Plan& plan);

// What the progress callback is told: before each strategy of the run (see
// TSegraProgress for passes and strategies) and, more often, before each
// further bar of a bar-by-bar strategy.
struct ProgressEvent {
  enum Kind { kStrategy, kBar } kind = kStrategy;
  int strategies_started = 0;  // strategy events so far
  int last_finished = -1;      // number of the strategy that finished last, -1 = none yet
  std::string last_finished_name;
  int bars_built = 0;          // bar events so far
  int strategy = -1;           // number of the strategy running
  std::string strategy_name;
  int strategy_position = 0;   // "strategy 5 of 9": its place in this pass, from 1,
  int strategy_count = 0;      // among this many; both 0 for a step after the passes
  int pass = 0;                // this pass, from 1, of at most `passes`
  int passes = 0;
  int best_bars = -1;          // the best plan of the run so far, -1 while there is none:
  int best_unplaced = 0;       // pieces it leaves out,
  int64_t best_stock_used = 0; // stock length, engine units, trim included,
  double best_cost = 0.0;      // stock cost
  PlanBound lower_bound;       // of the whole job, computed before the run; kind kNone when none is known
  double elapsed_seconds = 0.0;
  double time_limit = 0.0;     // seconds the run may take, 0 when it has no time limit
  std::string material;        // of the run, in a job of several materials (materials.h); else ""
};
using ProgressCallback = std::function<void(const ProgressEvent&)>;
// Asked after every progress event; returning true ends the run at the
// engine's next check with the best plan found so far.
using StopRequest = std::function<bool()>;

// "3.2 s of 10 s, pass 2 of 4, strategy 5 of 9, best 412 bars (bound 405)":
// the event on one line, with the seconds given (a display ticks between
// events). A best plan that leaves pieces out is said to be no plan of every
// piece yet.
std::string DescribeProgress(const ProgressEvent& event, int decimals, double seconds);

// Runs the engine on the problem (segra::Solve), takes the plan from its
// Result and checks it (Plan::faults). The problem must have passed
// ValidateProblem and be of one material (SolveJob, materials.h, splits a job
// by material); a job the engine refuses gives a plan of no bars with the
// engine's reasons in Plan::faults. `progress` and `stop` may be empty; with
// `progress` set, the lower bound is computed before the run as well, for the
// events. The time limit covers the bounds as well as the run.
Plan Solve(const Problem& problem, const ProgressCallback& progress = {}, const StopRequest& stop = {});

// An engine length in the user's unit: 12345 with 2 decimals -> "123.45".
// A fractional engine length (waste of mitred bars) gets one more digit.
std::string FormatLength(double engine_units, int decimals);

// Lays out a bar whose pieces changed (positions, cuts, overlaps,
// allowances) and sets its waste as the engine measures it; returns the
// length its pieces take, which must not pass stock_length - trim.
double RelayBar(PlanBar& bar, const Settings& settings);

// Identical bars (same material, stock length, label and group, the same pieces with
// the same angles and labels in the same order, the same leftover), wherever
// they lie in the plan: one entry per kind of bar, in order of first
// appearance, holding the numbers of its bars in cutting order.
std::vector<std::vector<int>> GroupIdenticalBars(const Plan& plan);

}  // namespace segra::io
