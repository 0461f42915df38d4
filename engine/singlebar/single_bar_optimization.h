#pragma once
// The single-bar optimiser: given one stock bar and a list of candidate pieces,
// chooses which pieces to cut from it, in which order and orientation, and how
// many more bars can be cut with exactly the same pattern from what remains.
//
// A bar-by-bar heuristic sets the caller fields, loads the pieces
// (SetPartCount, then copies of whole part1d records into `parts`), installs
// OnGeneration and OnResult and calls Run. The result can be read only inside
// OnResult (GetPatternPartCount, GetPlacement, GetWaste, ...): the pattern and
// its repetitions are released before Run returns.
//
// Search method, by the pieces and the bar length L:
//  - all pieces square-cut and L <= exact_fill_limit: exact subset sum over the
//    lengths (FillExact); its tables grow with the totals the pieces can reach,
//    and a bar longer than kExactFillTableCap is filled greedily instead;
//  - all square-cut, longer bar: one greedy pass (FillGreedy);
//  - any mitred piece: the genetic search over piece orders.

#include <array>
#include <cstdint>
#include <vector>

#include "random.h"
#include "records.h"
#include "singlebar/fill_in_order.h"
#include "solution.h"

namespace segra {

class Engine;

// What a heuristic hands to the optimiser's callbacks.
struct BarContext {
  SolutionSegra* plan = nullptr;          // the plan being built
  const part1d_array* parts = nullptr;    // the heuristic's piece list
  const stock1d_array* stock = nullptr;   // the heuristic's stock ordering
  const int32_t* map = nullptr;           // optimiser piece position -> position in `parts`
  int32_t first_stock = 0;                // position in `stock` of the bar being filled
  BarUtilization* trial_bar = nullptr;    // CaptureTrialBar builds the trial's bar here when set
};

// A callback of the optimiser; `engine` is the owning engine, `context` the
// calling heuristic's. An unset callback is not called.
struct TSingleBarEvent {
  void (*callback)(Engine* engine, BarContext* context) = nullptr;
  Engine* engine = nullptr;
  BarContext* context = nullptr;
};

// Longest bar whose exact-fill tables (9 bytes per unit of length) are
// allocated: about 600 MB. Longer bars are filled greedily whatever the limit.
inline constexpr int32_t kExactFillTableCap = int32_t{1} << 26;

class TSingleBarOptimization {
 public:
  // `random` is the generator the genetic search draws from (the engine's);
  // null gives the optimiser a generator of its own.
  explicit TSingleBarOptimization(TRandom* random = nullptr);
  TSingleBarOptimization(const TSingleBarOptimization&) = delete;
  TSingleBarOptimization& operator=(const TSingleBarOptimization&) = delete;

  // --- Exact-fill tables over the totals 0..table_length, where table_length
  // is the least of the bar length and what the candidates reach together;
  // their memory is kept between runs.
  std::vector<uint8_t> reachable;    // 1 where a total is reachable
  std::vector<int32_t> reached_by;   // candidate that first reached each total, -1 none
  std::vector<int32_t> reached_list; // reached totals in the order reached
  int32_t reached_count = 0;         // entries of reached_list in use
  int32_t table_length = -1;         // last total of the last table fill, -1 none

  // --- Result (readable inside OnResult).
  int32_t repetitions = 0;         // bars that can be cut with the pattern
  int32_t pattern_part_count = 0;  // pieces on the pattern bar
  int32_t exact_fill_limit = 200000;
  std::vector<PartPlacement> work_placements;  // genetic search: each fill's output
  std::vector<PartPlacement> pattern;          // the pattern; `part` indexes `parts`
  std::vector<std::vector<PartPlacement>> rows;  // one per repetition; row 0 = pattern
  int32_t row_count = 0;           // rows present (0 outside Run)
  uint8_t improved = 0;            // the genetic search's best improved last generation
  std::array<Chromosome1D, 8> population;
  Chromosome1D search_child;       // genetic search: the mutated order being tried
  Chromosome1D search_best;        // genetic search: the fittest order so far
  uint8_t idle = 1;                // 0 during Run; setting it stops the genetic search
  double waste = 0.0;              // leftover after the last cut
  double value = 0.0;              // value of the pieces on the pattern
  double tolerance = 1e-6;
  double gross_remainder = 0.0;    // L minus the pieces' lengths (less overlaps)

  // --- Set by the caller before Run; the optimiser never changes them.
  part1d_array parts;              // the candidate pieces; `used` is overwritten by Run
  double stock_cost = 0.0;
  double joint_allowance = 0.0;
  int32_t allow_mirrored = 1;
  int32_t allow_reversed = 1;
  int32_t allow_swapped = 1;
  int32_t seed = 0;                // the genetic search reseeds with it at every start
  int32_t max_parts_per_bar = 0;   // 0 = no limit
  int32_t stock_length = 0;        // L
  int32_t profile_height = 0;
  int32_t saw_width = 0;
  int32_t forbidden_leftover_min = 0;  // a leftover strictly between these is refused
  int32_t forbidden_leftover_max = 0;

  // Width of the cut after the last piece: the saw width, or the room left
  // when less than a saw width remained (0 when the last piece ends the bar).
  double end_cut = 0.0;

  TSingleBarEvent OnGeneration;  // before each genetic generation
  TSingleBarEvent OnResult;      // once per Run, with the complete result

  // Only while idle: n > 0 makes `parts` n fresh records; n <= 0 empties it.
  void SetPartCount(int32_t n);
  void SetExactFillLimit(int32_t v) { exact_fill_limit = v; }
  void SetSeed(int32_t v) { seed = v; }

  // Fills the bar, finds the repetitions, calls OnResult. Every piece in
  // `parts` must be no longer than stock_length.
  void Run();

  void RequestStop() { idle = 1; }
  uint8_t GetImproved() const { return improved; }
  int32_t GetPatternPartCount() const { return idle ? pattern_part_count : 0; }
  double GetWaste() const { return waste; }
  int32_t GetRepetitions() const { return repetitions; }
  double GetValue() const { return idle ? value : 0.0; }
  // Entry `col` of repetition `row`; `out` untouched when out of range or
  // outside OnResult.
  void GetPlacement(int32_t col, int32_t row, PartPlacement& out) const;

  // --- The steps of Run, public for the engine's own tests. Each works on
  // `candidates` (n records) and writes placements with `part` = candidate
  // position, returning their number.

  // The pieces worth searching, in order: of each run of consecutive equal
  // pieces only as many as could lie side by side with fully overlapping
  // mitres. Pieces shorter than 1 are never candidates. map[c] = position in
  // `parts` of candidate c.
  void SelectCandidates(int32_t bar_length, std::vector<part1d>& candidates,
                        std::vector<int32_t>& map) const;
  // True when every piece of `parts` is square-cut at both ends.
  bool AllSquare() const;
  // One pass in candidate order taking each piece that still fits, then
  // dropping the last one if the leftover falls in the forbidden window.
  int32_t FillGreedy(part1d* candidates, int32_t n, PartPlacement* placements);
  // Subset sum over the lengths with a saw cut before every piece but the
  // first: the fullest total whose leftover is allowed. The first candidate to
  // reach a total owns it; the pattern lists the last piece reached first.
  // Runs of equal lengths cost one pass over the totals, not one per piece;
  // when every candidate fits together no table is touched.
  int32_t FillExact(part1d* candidates, int32_t n, PartPlacement* placements);
  // The further bars that the pieces left over can repeat the pattern on.
  void FindRepetitions();

  TRandom& random() { return *random_; }

 private:
  // FillExact's case of every candidate fitting: all of them, last first.
  int32_t PlaceAll(part1d* candidates, int32_t n, int64_t total, PartPlacement* placements);
  void PrepareTables(int32_t last);

  TRandom own_random_;
  TRandom* random_;
  // Run's working lists, kept to reuse their memory.
  std::vector<part1d> candidates_;
  std::vector<int32_t> map_;
  std::vector<PartPlacement> found_;
};

// The most a piece can shrink by when both its ends nest into neighbours:
// profile height over the tangent of each angled end.
double PieceSpan(const part1d& p, double profile_height, double tolerance);

// Bar r of the result (row r of the pattern) as AppendRepeatedBars appends it,
// cut from context.stock[first_stock + r]; callable only inside OnResult.
void BuildBar(const TSingleBarOptimization& o, const BarContext& c, int32_t r, BarUtilization& bar);

// --- Generation callbacks.
// Counts generations without a new best in the run state's stagnant_generations
// and stops the search at its stagnation_limit, or when the engine is idle.
void StagnationProgress(Engine* engine, BarContext* context);
// Stops the search before its first generation: only the initial orders count.
void StopAtOnceProgress(Engine* engine, BarContext* context);

// --- Result callbacks. Each appended bar is cut from
// context.stock[first_stock + row] and records that record's cost.
// One bar per repetition, as far as the stock ordering reaches.
void AppendRepeatedBars(Engine* engine, BarContext* context);
// AppendRepeatedBars, also adding each bar's waste to the run state's trial_waste.
void AppendRepeatedBarsTracked(Engine* engine, BarContext* context);
// One bar from the pattern, when it holds a piece.
void AppendSingleBar(Engine* engine, BarContext* context);
// Stores the pattern's piece count, waste, stock cost and value in the
// engine's trial_* fields; appends nothing, but builds the bar in
// context.trial_bar when that is set.
void CaptureTrialBar(Engine* engine, BarContext* context);

}  // namespace segra
