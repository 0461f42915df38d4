// Quality of the plans on the classic bin-packing and cutting-stock
// instances: every instance is solved at each effort level, every plan is
// checked by the plan checker, and the bars used are set against the known
// optimum, a lower bound and a first-fit-decreasing baseline of our own.
//
//   quality [--shared DIR] [--out DIR] [--sets a,b,...] [--limit N]
//           [--effort 1,50] [--improve off,on] [--time-limit S] [--match TEXT]
//           [--max-seconds S] [--no-bound]
//
// --shared    folder holding bench/instances and bench/optima.csv (default
//             $SEGRA_SHARED_DIR, else ../shared beside the source tree)
// --out       where quality.csv, quality.md and quality.svg go (default
//             bench/results of the source tree)
// --sets      only these sets (folder names under bench/instances)
// --limit N   at most N instances per set, spread evenly over the set
// --match     only instances whose name contains TEXT (or any of a,b,...)
// --improve   run every effort level with the improvement search off, on, or
//             both (the default: off,on)
// --time-limit S  the engine's time limit per run with the search on (default
//             none)
// --max-seconds S  start no further instance once S seconds have passed
//
// The instance files are read where they lie and never copied. The exit
// status is 1 when the plan checker found a violation in any plan.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "formats.h"
#include "plan.h"
#include "bounds/lower_bound.h"
#include "plan_check.h"
#include "engine.h"
#include "segra.h"
#include "strategies/run_strategies.h"

#if __has_include("bounds/gilmore_gomory.h") && __has_include("bounds/simple_bounds.h")
#include "bounds/gilmore_gomory.h"
#include "bounds/simple_bounds.h"
// Set only when both bound headers exist. Otherwise Bound does nothing, the rows keep -1 for their
// bounds, and the reports leave those cells and the bound sentence out.
#define SEGRA_HAVE_BOUNDS 1
#else
#define SEGRA_HAVE_BOUNDS 0
#endif

#ifndef SEGRA_SOURCE_DIR
// Without a path from the build, the default folders are taken relative to the working directory.
#define SEGRA_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;

namespace {

// A limit or max_seconds of 0 means no limit. ParseOptions derives modes from efforts and improve
// once all arguments are read.
struct Options {
  fs::path shared;
  fs::path out;
  std::vector<std::string> sets;
  int limit = 0;
  std::vector<int> efforts = {1, 50};
  std::vector<bool> improve = {false, true};
  double time_limit = 0;
  // One solved column per (effort, improve), effort-major.
  struct Mode {
    int effort;
    bool improve;
    // Names the mode in column headings and on the console: effort 50 with the search on gives
    // "e50+".
    std::string Label() const {
      std::string label = "e";
      label += std::to_string(effort);
      if (improve) label += '+';
      return label;
    }
  };
  // The position in this list is also the index into Row::runs and SetSummary::efforts, so all
  // three must keep the same order.
  std::vector<Mode> modes;
  std::string match;
  double max_seconds = 0;
  bool bound = true;
};

struct Known {
  int optimum = -1;
  std::string format;
  int ffd = -1;  // first fit decreasing as counted by the data's authors
};

// Filled from two sides: OnFinish writes the bar counts, the proof and the violations, SolveAt the
// times. If the callback did not run, bars stays -1.
struct Run {
  int bars = -1;
  int unplaced = 0;
  // The engine's own bound (the one every report shows) meets the plan.
  bool proven = false;
  double seconds = 0;
  // Processor time of the run (the engine runs on one thread), which a
  // loaded machine stretches far less than the wall clock.
  double cpu_seconds = 0;
  // Of the run's wall time: the linear-programming strategy and the search.
  double lp_seconds = 0;
  double search_seconds = 0;
  // Messages from both plan checks; an empty list means neither found anything.
  std::vector<std::string> violations;
};

// A skipped instance has no runs, so readers must test skipped before they index runs. The
// baseline and the bounds may still be filled in, because they are computed before the range
// check.
struct Row {
  std::string set;
  std::string instance;
  int pieces = 0;
  int64_t capacity = 0;
  int optimum = -1;
  double lp_bound = -1;    // value of the linear relaxation, -1 when not computed
  int64_t lower_bound = -1;
  double bound_seconds = 0;
  bool lp_converged = false;
  int ffd = 0;
  std::vector<Run> runs;   // one per effort level
  std::string skipped;     // why the instance was not solved, empty when it was
};

// Drops empty parts, so "a,,b" gives a and b, and an empty text gives an empty list. Matches and
// the list options rely on the latter to notice that nothing was named.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

// Exits with 2, which keeps a wrong call, and also --help, apart from the 1 that reports plan
// violations.
[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "quality: " << why << "\n"
            << "usage: quality [--shared DIR] [--out DIR] [--sets a,b] [--limit N] [--effort 1,50]\n"
            << "               [--improve off,on] [--time-limit S] [--match TEXT] [--max-seconds S] [--no-bound]\n";
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  const char* env = std::getenv("SEGRA_SHARED_DIR");
  // A variable that is set but empty counts as not set. --shared replaces either choice later.
  o.shared = env && *env ? fs::path(env) : fs::path(SEGRA_SOURCE_DIR) / ".." / "shared";
  o.out = fs::path(SEGRA_SOURCE_DIR) / "bench" / "results";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the current option and moves i onto it, so the main loop does not
    // read the value as an option. Usage does not return, so argv is never read past its end.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--shared") o.shared = value();
    else if (a == "--out") o.out = value();
    else if (a == "--sets") o.sets = Split(value(), ',');
    else if (a == "--limit") o.limit = std::atoi(value().c_str());
    else if (a == "--match") o.match = value();
    else if (a == "--max-seconds") o.max_seconds = std::atof(value().c_str());
    else if (a == "--no-bound") o.bound = false;
    else if (a == "--time-limit") o.time_limit = std::atof(value().c_str());
    else if (a == "--improve") {
      // The given list replaces the default instead of adding to it.
      o.improve.clear();
      for (const std::string& e : Split(value(), ',')) {
        if (e != "on" && e != "off") Usage("--improve: give off, on or off,on");
        o.improve.push_back(e == "on");
      }
      if (o.improve.empty()) Usage("--improve: give off, on or off,on");
    }
    else if (a == "--effort") {
      o.efforts.clear();
      for (const std::string& e : Split(value(), ',')) {
        const int level = std::atoi(e.c_str());
        // atoi gives 0 for text without a number, so such text is refused here as well.
        if (level < 1 || level > 200) Usage("--effort: levels lie between 1 and 200");
        o.efforts.push_back(level);
      }
      if (o.efforts.empty()) Usage("--effort: give at least one level");
    } else if (a == "--help" || a == "-h") Usage("help");
    else Usage("unknown option " + a);
  }
  // Runs after the loop so that --effort and --improve may come in either order. The defaults give
  // e1, e1+, e50, e50+.
  for (int e : o.efforts)
    for (bool on : o.improve) o.modes.push_back({e, on});
  return o;
}

// optima.csv: set,instance,n_items,capacity,optimum,proven,format,...
std::map<std::string, Known> ReadOptima(const fs::path& file) {
  // Keyed by "set/instance". A file that cannot be opened gives an empty map, and the optima then
  // stay at -1, which keeps those instances out of the summaries.
  std::map<std::string, Known> out;
  std::ifstream in(file);
  std::string line;
  // Skips the heading line.
  std::getline(in, line);
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file, which would otherwise stick to the last
    // field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::string part;
    std::istringstream row(line);
    while (std::getline(row, part, ',')) f.push_back(part);
    // The format is the seventh field, so shorter rows cannot be used.
    if (f.size() < 7) continue;
    // The twelfth field, the authors' own baseline count, is optional. An empty number reads as 0,
    // which later tests for an optimum of at least 1 and an ffd above 0 treat as unknown. A
    // repeated key keeps its last row.
    out[f[0] + "/" + f[1]] = Known{std::atoi(f[4].c_str()), f[6], f.size() > 11 ? std::atoi(f[11].c_str()) : -1};
  }
  return out;
}

// First fit decreasing on bins of one capacity: the textbook baseline.
int FirstFitDecreasing(std::vector<int64_t> sizes, int64_t capacity) {
  // The sizes are taken by value, so sorting leaves the caller's list alone. Sizes 6, 5, 4, 3 with
  // capacity 10 go: 6 opens a bin with 4 left, 5 opens a second with 5 left, 4 fills the first, 3
  // goes into the second. The result is 2.
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  std::vector<int64_t> room;
  for (int64_t s : sizes) {
    // room keeps the bins in the order they were opened, so the first match is the oldest bin with
    // space, which is what makes this first fit.
    auto it = std::find_if(room.begin(), room.end(), [s](int64_t r) { return r >= s; });
    if (it == room.end()) room.push_back(capacity - s);
    else *it -= s;
  }
  return static_cast<int>(room.size());
}

// Both pointers refer to locals of SolveAt, so the context must not be used after that call
// returns.
struct FinishContext {
  segra::TSegra* engine;
  Run* run;
};

// Takes its figures from the plan read back out of the engine and has two checkers look at it. Any
// part of this that runs during Optimize is included in the run's measured time.
void OnFinish(void* data) {
  auto& c = *static_cast<FinishContext*>(data);
  const segra::ReadBack plan = segra::ReadPlanBack(*c.engine);
  c.run->bars = static_cast<int>(plan.bars.size());
  // A negative bar index marks a piece that lies on no bar; the comparison adds 1 for each.
  for (const segra::ReadBackPlacement& p : plan.placements) c.run->unplaced += p.bar < 0;
  c.run->violations = segra::CheckReadBack(*c.engine, plan);
  // Only a complete plan can be proven optimal: a bar count that leaves pieces out says nothing
  // against a bound for all of them.
  if (c.run->unplaced == 0) {
    segra::KnownPlan known;
    known.bars = c.run->bars;
    const segra::LowerBound bound = segra::ComputeLowerBound(*c.engine, known);
    // The bound must be expressed in bars to be compared with a bar count. When it reaches the
    // plan's count, no plan can use fewer.
    c.run->proven = bound.kind == segra::LowerBoundKind::kBars && bound.value >= c.run->bars;
    // Or the run's search proved it (the bound every report takes).
    int64_t longest = 0;
    // The longest stock length gives the fewest bars for a given total, so dividing by it keeps
    // the bound below valid for mixed stock.
    for (int32_t s = 0; s < c.engine->stock.count; ++s) longest = std::max<int64_t>(longest, c.engine->stock[s].length);
    const double proven = c.engine->ProvenStockBound();
    // The search's bound is a stock length, turned into bars by rounding up: 17,500 over bars of
    // 6000 is 2.92, so at least 3 bars. Taking off 1e-9 stops a rounding error such as
    // 3.0000000001 from claiming a fourth.
    if (longest > 0 && proven > 0.0 && std::ceil(proven / static_cast<double>(longest) - 1e-9) >= c.run->bars)
      c.run->proven = true;
  }
  // Added to the messages of the first check, so a complaint from either one makes the plan count
  // as rejected.
  for (std::string& v : segra::CheckSolution(*c.engine, segra::EngineOf(*c.engine).Solution())) c.run->violations.push_back(v);
}

// Works on its own copy of the problem and a new engine, so neither the effort level nor any
// engine state carries over to the next mode.
Run SolveAt(const segra::io::Problem& problem, const Options::Mode& mode, double time_limit) {
  segra::io::Problem p = problem;
  p.settings.effort = mode.effort;
  segra::TSegra engine;
  segra::io::LoadProblem(engine, p);
  engine.SetImprove(mode.improve);
  engine.SetTimeLimit(time_limit);
  Run run;
  FinishContext context{&engine, &run};
  // The callback must be in place before Optimize starts, as it is the only source of the run's
  // bar count.
  engine.OnFinish = {OnFinish, &context};
  const auto start = std::chrono::steady_clock::now();
  // std::clock measures processor time of the whole process, so it stands for this run only while
  // nothing else is working in the program. The wall time uses the steady clock, which adjustments
  // of the system time do not move.
  const std::clock_t cpu_start = std::clock();
  engine.Optimize();
  run.cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Negative times from the statistics are shown as 0, here and for the search.
  run.lp_seconds = std::max(0.0, engine.StrategyStats()[segra::kLinearProgram].seconds);
  run.search_seconds = std::max(0.0, engine.StrategyStats()[segra::kImprovementSearch].seconds);
  return run;
}

void Bound(const std::vector<int64_t>& sizes, int64_t capacity, Row& row) {
#if SEGRA_HAVE_BOUNDS
  const auto start = std::chrono::steady_clock::now();
  std::map<int64_t, int64_t> demand;
  // Equal sizes become one item with a demand, which keeps the linear program small: sizes 5, 5, 3
  // give 3 once and 5 twice.
  for (int64_t s : sizes) ++demand[s];
  std::vector<segra::CsItem> items;
  for (const auto& [size, count] : demand) items.push_back({size, count});
  // With a single stock length of cost 1.0, the value of the relaxation is a number of bars.
  const segra::LpBound lp = segra::GilmoreGomoryBound(items, {segra::CsStock{capacity, 1.0}});
  // The unrounded value is kept for the CSV. For the integer bound, 1e-6 is taken off before
  // rounding up, so 12.0000003 stays 12 while 12.2 becomes 13.
  row.lp_bound = lp.value;
  row.lp_converged = lp.converged;
  // The LP value is a proven bound even when the iteration limit stopped it.
  row.lower_bound = std::max<int64_t>(segra::BoundL2(sizes, capacity),
                                      static_cast<int64_t>(std::ceil(lp.value - 1e-6)));
  // Covers the grouping, the linear program and the L2 bound together.
  row.bound_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#else
  (void)sizes;
  (void)capacity;
  (void)row;
#endif
}

// --match: any of the comma-separated texts in the name (all names when none).
bool Matches(const std::string& match, const std::string& name) {
  const std::vector<std::string> texts = Split(match, ',');
  if (texts.empty()) return true;
  for (const std::string& t : texts)
    if (name.find(t) != std::string::npos) return true;
  return false;
}

// Sorts its own copy. An even count averages the two middle values: 1, 2, 4, 9 give 3. An empty
// list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Per set and effort (or the baseline): what the table and the chart show.
struct Summary {
  int instances = 0;     // solved and with a known optimum
  int at_optimum = 0;
  int bars_above = 0;
  double gap_sum = 0;    // of (bars - optimum) / optimum * 100
  int incomplete = 0;    // plans that left pieces unplaced
  int violations = 0;    // plans the checker rejected
  // Also holds the times of runs that left pieces unplaced, so it can be longer than instances.
  std::vector<double> seconds;
  // Gives 0 when no instance was counted, which avoids a division by zero.
  double mean_gap() const { return instances ? gap_sum / instances : 0; }
};

// A slot of 0 or more selects that mode's runs; a negative one selects the first-fit-decreasing
// count, which has no times or violations.
Summary Summarise(const std::vector<const Row*>& rows, int effort_slot) {
  Summary s;
  for (const Row* r : rows) {
    // The optimum is a divisor below, and a skipped row has no runs to index.
    if (!r->skipped.empty() || r->optimum < 1) continue;
    int bars = r->ffd;
    if (effort_slot >= 0) {
      const Run& run = r->runs[static_cast<size_t>(effort_slot)];
      // The time and the violations are recorded before the test for unplaced pieces, so an
      // incomplete plan still counts there but not in the gap figures.
      s.seconds.push_back(run.seconds);
      if (!run.violations.empty()) ++s.violations;
      if (run.unplaced > 0) {
        ++s.incomplete;
        continue;
      }
      bars = run.bars;
    }
    ++s.instances;
    s.at_optimum += bars == r->optimum;
    s.bars_above += bars - r->optimum;
    // Each instance weighs the same whatever its size: 21 bars against an optimum of 20 add 5
    // percent.
    s.gap_sum += 100.0 * (bars - r->optimum) / r->optimum;
  }
  return s;
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Covers what element text needs. Quotes are left as they are, so the result must not be put into
// an attribute value.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Each mode adds six columns, in the order of o.modes. The heading, the values and the padding for
// skipped rows must change together.
void WriteCsv(const fs::path& file, const std::vector<Row>& rows, const Options& o) {
  std::ofstream out(file);
  out << "set,instance,pieces,capacity,optimum,lower_bound,lp_bound,lp_converged,bound_seconds,ffd";
  for (const Options::Mode& m : o.modes) {
    const std::string e = m.Label();
    out << ",bars_" << e << ",unplaced_" << e << ",seconds_" << e << ",violations_" << e << ",proven_" << e
        << ",cpu_seconds_" << e;
  }
  out << ",skipped\n";
  for (const Row& r : rows) {
    // Bounds that were not computed become empty cells, so a reader does not take -1 for a value.
    // An unknown optimum is still written as -1.
    out << r.set << ',' << r.instance << ',' << r.pieces << ',' << r.capacity << ',' << r.optimum << ','
        << (r.lower_bound >= 0 ? std::to_string(r.lower_bound) : "") << ','
        << (r.lp_bound >= 0 ? Fixed(r.lp_bound, 6) : "") << ',' << (r.lp_bound >= 0 ? (r.lp_converged ? "1" : "0") : "")
        << ',' << (r.lp_bound >= 0 ? Fixed(r.bound_seconds, 3) : "")
        << ',' << r.ffd;
    for (size_t k = 0; k < o.modes.size(); ++k) {
      if (!r.skipped.empty()) {
        // One comma for each of the mode's six columns, which keeps the final column in line.
        out << ",,,,,,";
        continue;
      }
      const Run& run = r.runs[k];
      out << ',' << run.bars << ',' << run.unplaced << ',' << Fixed(run.seconds, 4) << ','
          << run.violations.size() << ',' << (run.proven ? 1 : 0) << ',' << Fixed(run.cpu_seconds, 4);
    }
    out << ',' << r.skipped << '\n';
  }
}

// One line of the table and one group in each chart panel. The entries of efforts follow the order
// of Options::modes.
struct SetSummary {
  std::string set;
  int total = 0;
  int skipped = 0;
  int bound_at_optimum = 0;  // instances whose lower bound equals the optimum
  int bounded = 0;
  Summary ffd;
  std::vector<Summary> efforts;
};

// The file serves two ends, as main reads it back and prints it to the console.
void WriteMarkdown(const fs::path& file, const std::vector<SetSummary>& sets, const Options& o) {
  std::ofstream out(file);
  out << "# Plan quality on the benchmark instances\n\n";
  out << "Bars used against the known optimum. \"at opt\" counts instances solved with the optimal number of "
         "bars, \"bars above\" adds up the extra bars, \"gap\" is the mean of (bars - optimum) / optimum. "
         "Times are wall-clock seconds of one Optimize call. FFD is a first-fit-decreasing baseline of the "
         "benchmark program itself.\n\n";
  out << "A \"+\" after the effort level marks runs with the improvement search on.\n\n";
  out << "| set | instances | FFD at opt | FFD bars above | FFD gap %";
  for (const Options::Mode& m : o.modes) {
    const std::string e = m.Label();
    out << " | " << e << " at opt | " << e << " bars above | " << e << " gap % | " << e << " median s | " << e
        << " max s";
  }
  out << " |\n|---|---|---|---|---";
  // Five columns per mode, matching the heading above; a Markdown table needs the same number in
  // its separator line.
  for (size_t k = 0; k < o.modes.size(); ++k) out << "|---|---|---|---|---";
  out << "|\n";
  for (const SetSummary& s : sets) {
    out << "| " << s.set << " | " << s.ffd.instances << " | " << s.ffd.at_optimum << " | " << s.ffd.bars_above
        << " | " << Fixed(s.ffd.mean_gap(), 2);
    for (const Summary& e : s.efforts) {
      // The maximum is guarded because max_element on an empty list returns the end, which must
      // not be dereferenced.
      out << " | " << e.at_optimum << " | " << e.bars_above << " | " << Fixed(e.mean_gap(), 2) << " | "
          << Fixed(Median(e.seconds), 3) << " | "
          << Fixed(e.seconds.empty() ? 0 : *std::max_element(e.seconds.begin(), e.seconds.end()), 3);
    }
    out << " |\n";
  }
  out << "\n";
  int violations = 0;
  int incomplete = 0;
  int skipped = 0;
  for (const SetSummary& s : sets) {
    skipped += s.skipped;
    for (const Summary& e : s.efforts) {
      // Counted per plan, so one instance can add up to one for each mode, whereas skipped counts
      // instances.
      violations += e.violations;
      incomplete += e.incomplete;
    }
  }
  out << "Plans rejected by the plan checker: " << violations << ". Plans that left pieces unplaced: " << incomplete
      << " (left out of the counts above). Instances not solved: " << skipped << ".\n";
  bool any_bound = false;
  for (const SetSummary& s : sets) any_bound = any_bound || s.bounded > 0;
  // Left out when no instance has both a bound and a known optimum, as with --no-bound.
  if (any_bound) {
    out << "\nLower bound (max of L2 and the rounded-up LP relaxation) equal to the optimum:";
    for (const SetSummary& s : sets) out << " " << s.set << " " << s.bound_at_optimum << "/" << s.bounded << ";";
    out << "\n";
  }
}

// Two panels: mean gap per set (the baseline and each effort) and the median
// and maximum time per set and effort on a logarithmic scale.
void WriteSvg(const fs::path& file, const std::vector<SetSummary>& sets, const Options& o) {
  const int n = static_cast<int>(sets.size());
  const int series = 1 + static_cast<int>(o.modes.size());
  // Each bar takes 14 units, 12 of width and 2 of space, plus 20 for the margins of the group.
  // Four modes and the baseline make 5 series and a group of 90; one or two series fall back to
  // the minimum of 60.
  const double group_w = std::max(60.0, 14.0 * series + 20);
  const double left = 60, top = 50, plot_h = 220, gap_between = 110;
  const double width = left + 20 + group_w * std::max(n, 1);
  const double height = top + 2 * plot_h + gap_between + 80;
  // Entry 0 belongs to the baseline and mode k takes entry k + 1, in the legend and in both
  // panels. The index wraps at 6, so a sixth mode would share the baseline's grey.
  const char* colours[] = {"#9e9e9e", "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd"};
  std::ofstream out(file);
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";

  // Legend.
  double lx = left;
  auto legend = [&](const std::string& name, const char* colour) {
    out << "<rect x=\"" << lx << "\" y=\"12\" width=\"10\" height=\"10\" fill=\"" << colour << "\"/>"
        << "<text x=\"" << lx + 14 << "\" y=\"21\">" << Escape(name) << "</text>\n";
    // SVG gives no text width here, so the next entry is placed by an estimate of 7 units per
    // character.
    lx += 14 + 7.0 * static_cast<double>(name.size()) + 16;
  };
  legend("FFD baseline", colours[0]);
  for (size_t k = 0; k < o.modes.size(); ++k)
    legend("effort " + std::to_string(o.modes[k].effort) + (o.modes[k].improve ? ", search on" : ""),
           colours[(k + 1) % 6]);

  // Panel 1: mean gap %.
  double max_gap = 0.5;
  for (const SetSummary& s : sets) {
    max_gap = std::max(max_gap, s.ffd.mean_gap());
    for (const Summary& e : s.efforts) max_gap = std::max(max_gap, e.mean_gap());
  }
  // Starting from 0.5 and rounding up makes the scale end at a whole percent and at least at 1, so
  // the divisions by max_gap hold even when each gap is 0.
  max_gap = std::ceil(max_gap);
  const double y0 = top + plot_h;
  out << "<text x=\"" << left << "\" y=\"" << top - 8 << "\" font-weight=\"bold\">mean gap to the optimum, %</text>\n";
  // Five lines at quarters of the scale: a maximum of 2 gives 0.0, 0.5, 1.0, 1.5 and 2.0. From 4
  // upwards the labels are whole numbers.
  for (int t = 0; t <= 4; ++t) {
    const double v = max_gap * t / 4;
    const double y = y0 - plot_h * t / 4;
    out << "<line x1=\"" << left << "\" x2=\"" << width - 20 << "\" y1=\"" << y << "\" y2=\"" << y
        << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
        << Fixed(v, max_gap < 4 ? 1 : 0) << "</text>\n";
  }
  for (int i = 0; i < n; ++i) {
    const SetSummary& s = sets[static_cast<size_t>(i)];
    const double gx = left + group_w * i + 10;
    // The baseline goes first, so index k picks the matching colour and position.
    std::vector<double> values = {s.ffd.mean_gap()};
    for (const Summary& e : s.efforts) values.push_back(e.mean_gap());
    for (int k = 0; k < series; ++k) {
      // SVG's y axis points down, so a bar starts at y0 - h and reaches down to the base line.
      // Half the maximum gap gives 110 of the 220 units.
      const double h = plot_h * values[static_cast<size_t>(k)] / max_gap;
      out << "<rect x=\"" << gx + 14 * k << "\" y=\"" << y0 - h << "\" width=\"12\" height=\"" << h
          << "\" fill=\"" << colours[k % 6] << "\"><title>" << Escape(s.set) << ": "
          << Fixed(values[static_cast<size_t>(k)], 2) << " %</title></rect>\n";
    }
  }

  // Panel 2: seconds, log scale from 1 ms to the largest maximum.
  const double top2 = y0 + gap_between;
  const double y1 = top2 + plot_h;
  // A floor of 10 ms puts hi at -2 or more, above lo, so the divisor in ty is at least 1.
  double max_s = 0.01;
  for (const SetSummary& s : sets)
    for (const Summary& e : s.efforts)
      for (double v : e.seconds) max_s = std::max(max_s, v);
  const double lo = -3;
  const double hi = std::ceil(std::log10(max_s));
  // Maps seconds to a height by their logarithm. With hi at 1, 0.1 s gives (-1 + 3) / 4, halfway
  // up. Times under 1 ms are raised to 1 ms and land on the base line, which also keeps log10 away
  // from 0.
  auto ty = [&](double seconds) {
    const double l = std::log10(std::max(seconds, 1e-3));
    return y1 - plot_h * (l - lo) / (hi - lo);
  };
  out << "<text x=\"" << left << "\" y=\"" << top2 - 8
      << "\" font-weight=\"bold\">seconds per instance: median (bar) and maximum (tick), log scale</text>\n";
  // Both ends are whole numbers, so the steps are exact and the top line is reached. Labels below
  // one second use as many decimals as the power needs: -3 prints 0.001.
  for (double e = lo; e <= hi; e += 1) {
    const double y = ty(std::pow(10.0, e));
    out << "<line x1=\"" << left << "\" x2=\"" << width - 20 << "\" y1=\"" << y << "\" y2=\"" << y
        << "\" stroke=\"#ddd\"/><text x=\"" << left - 6 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
        << (e < 0 ? Fixed(std::pow(10.0, e), static_cast<int>(-e)) : Fixed(std::pow(10.0, e), 0)) << "</text>\n";
  }
  for (int i = 0; i < n; ++i) {
    const SetSummary& s = sets[static_cast<size_t>(i)];
    const double gx = left + group_w * i + 10 + 14;  // the baseline has no time
    for (size_t k = 0; k < s.efforts.size(); ++k) {
      const Summary& e = s.efforts[k];
      // A set whose instances were all skipped or have no known optimum has no times to draw.
      if (e.seconds.empty()) continue;
      const double med = Median(e.seconds);
      const double mx = *std::max_element(e.seconds.begin(), e.seconds.end());
      const double x = gx + 14 * static_cast<double>(k);
      out << "<rect x=\"" << x << "\" y=\"" << ty(med) << "\" width=\"12\" height=\"" << y1 - ty(med)
          << "\" fill=\"" << colours[(k + 1) % 6] << "\"><title>" << Escape(s.set) << " " << o.modes[k].Label()
          << ": median " << Fixed(med, 3) << " s, max " << Fixed(mx, 3) << " s</title></rect>\n";
      out << "<line x1=\"" << x - 1 << "\" x2=\"" << x + 13 << "\" y1=\"" << ty(mx) << "\" y2=\"" << ty(mx)
          << "\" stroke=\"black\" stroke-width=\"2\"/>\n";
    }
  }
  // Set names under both panels.
  for (int i = 0; i < n; ++i) {
    // Half of the series' total width, 7 of 14 units each, centres the name under its bars.
    const double cx = left + group_w * i + 10 + 7.0 * series;
    for (double base : {y0, y1})
      out << "<text transform=\"translate(" << cx << "," << base + 12 << ") rotate(30)\">"
          << Escape(sets[static_cast<size_t>(i)].set) << "</text>\n";
  }
  out << "</svg>\n";
}

}  // namespace

// Solves and prints one instance at a time, collecting the rows in memory, and writes the three
// reports from them at the end.
int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  const fs::path instances = o.shared / "bench" / "instances";
  // The overloads that take an error code report a missing folder as false instead of throwing.
  std::error_code ec;
  if (!fs::is_directory(instances, ec)) {
    std::cerr << "quality: no benchmark instances at " << instances.string()
              << " (give --shared or set SEGRA_SHARED_DIR)\n";
    return 2;
  }
  const std::map<std::string, Known> optima = ReadOptima(o.shared / "bench" / "optima.csv");

  std::vector<std::string> set_names = o.sets;
  if (set_names.empty()) {
    for (const auto& entry : fs::directory_iterator(instances))
      if (entry.is_directory()) set_names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to give the same report order
    // everywhere.
    std::sort(set_names.begin(), set_names.end());
  }

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::vector<Row> rows;
  bool out_of_time = false;
  int violations = 0;
  for (const std::string& set : set_names) {
    std::vector<fs::path> files;
    if (fs::is_directory(instances / set, ec))
      for (const auto& entry : fs::directory_iterator(instances / set))
        if (entry.path().extension() == ".txt" &&
            Matches(o.match, entry.path().stem().string()))
          files.push_back(entry.path());
    // An unknown set name, or one where nothing matches, is reported and passed over; it does not
    // change the exit status.
    if (files.empty()) {
      std::cerr << "quality: set " << set << ": no instances\n";
      continue;
    }
    // Sorting before the selection makes --limit pick the same files on each machine.
    std::sort(files.begin(), files.end());
    if (o.limit > 0 && static_cast<size_t>(o.limit) < files.size()) {
      std::vector<fs::path> picked;
      // Steps evenly through the sorted list: 10 files with a limit of 4 give positions 0, 2, 5
      // and 7. As the limit is below the file count, no file is picked twice.
      for (int i = 0; i < o.limit; ++i) picked.push_back(files[files.size() * static_cast<size_t>(i) / static_cast<size_t>(o.limit)]);
      files = picked;
    }
    for (const fs::path& file : files) {
      // Tested between instances only, so an instance already started is finished in all its modes
      // and the total can exceed the limit.
      if (o.max_seconds > 0 && elapsed() > o.max_seconds) {
        out_of_time = true;
        break;
      }
      Row row;
      row.set = set;
      row.instance = file.stem().string();
      const auto known = optima.find(set + "/" + row.instance);
      // The folder's name decides the reader unless optima.csv states a format for the instance.
      std::string format = set.size() > 4 && set.ends_with("_csp") ? "csp" : "bpp";
      if (known != optima.end()) {
        row.optimum = known->second.optimum;
        if (!known->second.format.empty()) format = known->second.format;
      }
      segra::io::Problem problem;
      segra::io::InputError error;
      std::ifstream in(file, std::ios::binary);
      const bool read = format == "csp" ? segra::io::ReadCspInstance(in, file.string(), problem, error)
                                        : segra::io::ReadBppInstance(in, file.string(), problem, error);
      if (!read) {
        row.skipped = "unreadable: " + error.Describe();
      } else {
        std::vector<int64_t> sizes;
        // Writes each quantity out as single pieces, the form that both the baseline and the
        // bounds take.
        for (const segra::io::PieceSpec& p : problem.pieces) sizes.insert(sizes.end(), static_cast<size_t>(p.quantity), p.length);
        row.pieces = static_cast<int>(sizes.size());
        row.capacity = problem.stock.empty() ? 0 : problem.stock[0].length;
        row.ffd = FirstFitDecreasing(sizes, row.capacity);
        // The baseline must count as the data's authors did, or it measures nothing.
        if (known != optima.end() && known->second.ffd > 0 && known->second.ffd != row.ffd)
          std::cerr << "quality: " << set << "/" << row.instance << ": FFD gives " << row.ffd << ", optima.csv "
                    << known->second.ffd << "\n";
        // Done before the range check, so an instance the engine cannot take still gets a bound.
        if (o.bound) Bound(sizes, row.capacity, row);
        // The stock the reader offers (one bar per piece) can hold more length
        // than the engine's 32-bit totals; as many bars as the baseline needs
        // are always enough.
        problem.stock[0].quantity = std::min(problem.stock[0].quantity, row.ffd);
        // Must follow the cut in stock quantity above, since the check judges the amount of stock
        // that the engine will really get.
        if (!segra::io::ValidateProblem(problem, error)) row.skipped = "out of range: " + error.Describe();
      }
      if (row.skipped.empty()) {
        for (const Options::Mode& mode : o.modes) {
          row.runs.push_back(SolveAt(problem, mode, o.time_limit));
          const Run& run = row.runs.back();
          if (!run.violations.empty()) {
            // Counts plans, not instances, and decides the exit status.
            ++violations;
            std::cerr << "VIOLATION " << set << "/" << row.instance << " " << mode.Label() << ":\n";
            for (const std::string& v : run.violations) std::cerr << "  " << v << "\n";
          }
        }
      }
      std::printf("%-18s %-22s n=%5d opt=%5d lb=%5lld (%6.2fs) ffd=%5d", set.c_str(), row.instance.c_str(),
                  row.pieces, row.optimum, static_cast<long long>(row.lower_bound), row.bound_seconds, row.ffd);
      if (!row.skipped.empty()) {
        std::printf("  skipped: %s\n", row.skipped.c_str());
      } else {
        // After the bar count, "!" marks a plan with unplaced pieces and "p" one proven optimal.
        for (size_t k = 0; k < o.modes.size(); ++k)
          std::printf("  %s=%5d%s%s %7.3fs cpu %7.3fs (lp %.2fs, search %.2fs)", o.modes[k].Label().c_str(),
                      row.runs[k].bars, row.runs[k].unplaced ? "!" : " ", row.runs[k].proven ? "p" : " ",
                      row.runs[k].seconds, row.runs[k].cpu_seconds, row.runs[k].lp_seconds,
                      row.runs[k].search_seconds);
        std::printf("\n");
      }
      // Shows progress at once even when the output goes to a pipe or a file.
      std::fflush(stdout);
      rows.push_back(std::move(row));
    }
    // Leaves the outer loop too; the reports are still written for the rows finished so far.
    if (out_of_time) break;
  }

  std::vector<SetSummary> sets;
  for (const std::string& set : set_names) {
    std::vector<const Row*> mine;
    // Keeps pointers into rows, so rows must not grow or be reordered while mine is in use.
    for (const Row& r : rows)
      if (r.set == set) mine.push_back(&r);
    // Sets without a single row, such as those the time limit cut off, do not appear in the table
    // or the chart.
    if (mine.empty()) continue;
    SetSummary s;
    s.set = set;
    s.total = static_cast<int>(mine.size());
    for (const Row* r : mine) {
      s.skipped += !r->skipped.empty();
      // Does not ask whether the instance was solved, as the comparison needs only the bound and
      // the optimum.
      if (r->lower_bound >= 0 && r->optimum > 0) {
        ++s.bounded;
        s.bound_at_optimum += r->lower_bound == r->optimum;
      }
    }
    s.ffd = Summarise(mine, -1);
    // Follows the order of o.modes, which the writers rely on for their headings and colours.
    for (size_t k = 0; k < o.modes.size(); ++k) s.efforts.push_back(Summarise(mine, static_cast<int>(k)));
    sets.push_back(std::move(s));
  }

  fs::create_directories(o.out, ec);
  WriteCsv(o.out / "quality.csv", rows, o);
  WriteMarkdown(o.out / "quality.md", sets, o);
  WriteSvg(o.out / "quality.svg", sets, o);
  std::cout << "\n";
  // WriteMarkdown's stream was closed when it returned, so the whole table is on disk by now.
  std::ifstream table(o.out / "quality.md");
  std::cout << table.rdbuf();
  std::cout << "\nwrote " << (o.out / "quality.csv").string() << ", quality.md, quality.svg";
  if (out_of_time) std::cout << " (stopped after " << Fixed(elapsed(), 0) << " s: --max-seconds)";
  std::cout << "\n";
  // Unplaced pieces and skipped instances are reported but leave the status at 0.
  return violations > 0 ? 1 : 0;
}
