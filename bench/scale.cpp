// Speed and scale of whole runs: Optimize on generated problems of growing
// size, each in a child process so that its peak memory is its own. Prints a
// table and writes bench/results/scale.csv.
//
//   scale [--max-seconds S] [--out FILE] [--quick]
//
// Sizes whose predecessor (same kind and effort) took longer than S seconds
// are skipped: their time is not needed to see the growth.
//
//   scale --versus OLD [--out FILE]
//
// Side by side with another build of this program (OLD, linked to an earlier
// engine; bench/scale_versus.sh builds it): square-cut jobs of 50 distinct
// lengths from 300 to 2800, kerf 3, three stock lengths, effort 50, and a
// window job of 1000 pieces a third of them mitred; each run in a process of
// its own. Prints both times, the speed-up, the growth exponents of time and
// peak memory, and checks the targets (exit status 1 when one is missed).
//
//   scale --one KIND PIECES
//
// One run of that comparison's job, printed as "seconds peak_kib bars".
//
//   scale --quantity [--out FILE]
//
// Cut-list lines of 50 000 and of 1 000 000 pieces (5 lengths, 1 length; one
// and two unlimited stock lines) run as the tool runs them (report and plan
// JSON written), each in a process of its own; checks that twenty times the pieces take at most twenty times
// the time and under 500 MiB (exit status 1 when not). Writes
// bench/results/scale_quantity.csv.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats.h"
#include "output_files.h"
#include "plan.h"
#include "segra.h"
#include "unlimited_stock.h"

namespace {

struct Case {
  std::string kind;  // "square" or "mitred"
  int pieces;
  int stock_lengths;
  int effort;
};

struct Result {
  double seconds = -1;
  long peak_kib = -1;
  int bars = 0;
  int unplaced = 0;
  double waste = 0;
  long report_bytes = 0;  // the text report of a quantity job
  long json_bytes = 0;    // and its plan JSON, written as --json writes it
  double cpu_seconds = 0;  // user and system time of the child, the load beside it aside
};

struct Finish {
  segra::TSegra* engine;
  Result* result;
};

// A workshop-like job: pieces from 100 to 2500 long on bars of 6000 (and 6500,
// 7000), kerf 4; mitred pieces are 45/45 frame parts through a 60 profile.
void Load(segra::TSegra& engine, const Case& c) {
  std::mt19937 rng(static_cast<unsigned>(c.pieces * 31 + c.stock_lengths));
  std::uniform_int_distribution<int> length(100, 2500);
  const int bars = c.pieces;  // never short of stock
  engine.SetStockCount(bars);
  for (int i = 0; i < bars; ++i) engine.SetStock(i, 6000 + 500 * (i % c.stock_lengths), i);
  engine.SetPartCount(c.pieces);
  const bool mitred = c.kind == "mitred";
  for (int i = 0; i < c.pieces; ++i)
    engine.SetPart(i, length(rng), mitred ? 45 : 90, mitred ? 45 : 90, i);
  engine.SetSawWidth(4);
  if (mitred) engine.SetProfileHeight(60);
  engine.SetEffortLevel(c.effort);
}

Result Measure(const Case& c) {
  segra::TSegra engine;
  Load(engine, c);
  Result r;
  Finish f{&engine, &r};
  engine.OnFinish = {[](void* d) {
                       auto* f = static_cast<Finish*>(d);
                       f->engine->GetBarCount(f->result->bars);
                       f->engine->GetTotalWaste(f->result->waste);
                       int count = 0;
                       f->engine->GetPartCount(count);
                       for (int i = 0; i < count; ++i) {
                         int bar = -1, id = 0, si = 0, sid = 0;
                         f->engine->GetPartPlacement(i, bar, id, si, sid);
                         f->result->unplaced += bar < 0;
                       }
                     },
                     &f};
  const auto start = std::chrono::steady_clock::now();
  engine.Optimize();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// Runs one measurement in a child process and reads its result back through
// a pipe, with the child's peak memory.
Result InChild(const std::function<Result()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = measure();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peak_kib = usage.ru_maxrss;
    r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = Result{};
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

Result MeasureInChild(const Case& c) {
  return InChild([&c] { return Measure(c); });
}

// --- Quantities: a few cut-list lines of up to a million pieces on unlimited
// stock lines, run as the tool runs them (its default settings, the job
// checked, the text report written).

struct QuantityJob {
  int kinds;            // lines of the cut list: 1000, 1200, 850, 640, 1500 long
  int pieces;           // in all, shared evenly
  int unlimited_lines;  // stock lines of 6000, 6500, ... with no count
};

segra::io::Problem QuantityProblem(const QuantityJob& j) {
  segra::io::Problem p;
  p.name = "quantity";
  const int lengths[] = {1000, 1200, 850, 640, 1500};
  for (int k = 0; k < j.kinds; ++k) {
    segra::io::PieceSpec piece;
    piece.length = lengths[k % 5];
    piece.quantity = j.pieces / j.kinds;
    p.pieces.push_back(piece);
  }
  for (int l = 0; l < j.unlimited_lines; ++l) {
    segra::io::StockSpec bar;
    bar.length = 6000 + 500 * l;
    bar.cost = bar.length / 1000.0;
    bar.unlimited = true;
    p.stock.push_back(bar);
  }
  p.settings.kerf = 4;
  segra::io::ResolveUnlimitedStock(p);
  return p;
}

Result MeasureQuantity(const QuantityJob& j) {
  Result r;
  const auto start = std::chrono::steady_clock::now();
  const segra::io::Problem problem = QuantityProblem(j);
  segra::io::InputError error;
  if (!segra::io::ValidateProblem(problem, error)) {
    std::fprintf(stderr, "refused: %s\n", error.Describe().c_str());
    return r;
  }
  const segra::io::Plan plan = segra::io::Solve(problem);
  std::ostringstream report;
  segra::io::WriteTextReport(report, plan);
  const std::string json_path = "/tmp/segra-scale-" + std::to_string(getpid()) + ".json";
  std::string why;
  if (!segra::io::WriteOutputFiles(
          {{json_path, "", [&plan](std::ostream& out) { segra::io::WritePlanJson(out, plan); }}}, why))
    std::fprintf(stderr, "%s\n", why.c_str());
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.bars = static_cast<int>(plan.bars.size());
  r.unplaced = static_cast<int>(plan.unplaced.size());
  r.waste = plan.total_waste;
  r.report_bytes = static_cast<long>(report.str().size());
  std::ifstream json(json_path, std::ios::ate | std::ios::binary);
  r.json_bytes = static_cast<long>(json.tellg());
  std::remove(json_path.c_str());
  return r;
}

// Time within 20 times and peak memory within 500 MiB at twenty times the
// pieces: the targets a shop's largest orders must meet.
int Quantities(const std::string& out) {
  const struct {
    QuantityJob small, large;
  } pairs[] = {{{5, 50000, 1}, {5, 1000000, 1}}, {{1, 50000, 1}, {1, 1000000, 1}}, {{5, 50000, 2}, {5, 1000000, 2}}};
  std::ofstream csv(out);
  csv << "kinds,pieces,unlimited_lines,seconds,cpu_seconds,peak_mib,bars,unplaced,report_bytes,json_bytes,time_ratio,"
         "cpu_ratio,target_met\n";
  std::printf("%5s %8s %9s %9s %9s %7s %8s %9s %6s\n", "kinds", "pieces", "unlimited", "seconds", "peak MiB",
              "bars", "report", "ratio", "met");
  bool all = true;
  for (const auto& pair : pairs) {
    const Result small = InChild([&] { return MeasureQuantity(pair.small); });
    const Result large = InChild([&] { return MeasureQuantity(pair.large); });
    const double ratio = small.seconds > 0 ? large.seconds / small.seconds : NAN;
    const double cpu_ratio = small.cpu_seconds > 0 ? large.cpu_seconds / small.cpu_seconds : NAN;
    const bool met = large.seconds > 0 && ratio <= 20.0 && large.peak_kib / 1024.0 < 500.0;
    all = all && met;
    for (const auto& [job, r] : {std::pair{pair.small, small}, std::pair{pair.large, large}}) {
      const bool is_large = job.pieces == pair.large.pieces;
      std::printf("%5d %8d %9d %9.3f %9.1f %7d %8ld %9s %6s\n", job.kinds, job.pieces, job.unlimited_lines,
                  r.seconds, r.peak_kib / 1024.0, r.bars, r.report_bytes, is_large ? std::to_string(ratio).c_str() : "",
                  is_large ? (met ? "yes" : "NO") : "");
      csv << job.kinds << ',' << job.pieces << ',' << job.unlimited_lines << ',' << r.seconds << ',' << r.cpu_seconds
          << ',' << r.peak_kib / 1024.0 << ',' << r.bars << ',' << r.unplaced << ',' << r.report_bytes << ','
          << r.json_bytes << ',' << (is_large ? std::to_string(ratio) : "") << ','
          << (is_large ? std::to_string(cpu_ratio) : "") << ',' << (is_large ? (met ? "yes" : "no") : "") << '\n';
    }
    std::fflush(stdout);
  }
  std::cout << "written: " << out << "\n";
  return all ? 0 : 1;
}

// --- The side-by-side comparison.

// The comparison's job: 50 distinct lengths 300..2800 with kerf 3 on bars of
// 6000, 6500 and 7000 at effort 50; "window" makes every third piece 45/45
// through a 60 profile.
void LoadVersusJob(segra::TSegra& engine, const std::string& kind, int pieces) {
  std::mt19937 rng(static_cast<unsigned>(pieces * 7 + 3));
  engine.SetStockCount(pieces);
  for (int i = 0; i < pieces; ++i) engine.SetStock(i, 6000 + 500 * (i % 3), i);
  engine.SetPartCount(pieces);
  const bool window = kind == "window";
  for (int i = 0; i < pieces; ++i) {
    const int length = 300 + static_cast<int>(rng() % 50u) * 2500 / 49;
    const double angle = window && i % 3 == 0 ? 45 : 90;
    engine.SetPart(i, length, angle, angle, i);
  }
  engine.SetSawWidth(3);
  if (window) engine.SetProfileHeight(60);
  engine.SetEffortLevel(50);
}

int RunOne(const std::string& kind, int pieces) {
  segra::TSegra engine;
  LoadVersusJob(engine, kind, pieces);
  int bars = 0;
  struct Finish {
    segra::TSegra* engine;
    int* bars;
  } finish{&engine, &bars};
  engine.OnFinish = {[](void* d) {
                       auto* f = static_cast<Finish*>(d);
                       f->engine->GetBarCount(*f->bars);
                     },
                     &finish};
  const auto start = std::chrono::steady_clock::now();
  engine.Optimize();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.6f %ld %d\n", seconds, usage.ru_maxrss, bars);
  return 0;
}

// Runs `program --one kind pieces` in a child process and reads its line.
Result RunProgram(const std::string& program, const std::string& kind, int pieces) {
  int fds[2];
  Result r;
  if (pipe(fds) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    const std::string n = std::to_string(pieces);
    execl(program.c_str(), program.c_str(), "--one", kind.c_str(), n.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (std::sscanf(text.c_str(), "%lf %ld %d", &r.seconds, &r.peak_kib, &r.bars) != 3) r = Result{};
  return r;
}

double Exponent(double a, double b, int n_a, int n_b) {
  return std::log(b / a) / std::log(static_cast<double>(n_b) / n_a);
}

int Versus(const std::string& self, const std::string& old, const std::string& out) {
  struct Row {
    std::string kind;
    int pieces;
    bool old_too;
    Result now, before;
  };
  std::vector<Row> rows = {{"square", 1000, true, {}, {}},   {"square", 3000, true, {}, {}},
                           {"square", 10000, true, {}, {}},  {"square", 30000, false, {}, {}},
                           {"window", 1000, true, {}, {}}};
  std::printf("%-7s %7s %12s %12s %9s %10s %6s\n", "job", "pieces", "old s", "new s", "speed-up",
              "new MiB", "bars");
  for (Row& row : rows) {
    row.now = RunProgram(self, row.kind, row.pieces);
    if (row.old_too) row.before = RunProgram(old, row.kind, row.pieces);
    const double speedup = row.before.seconds > 0 ? row.before.seconds / row.now.seconds : NAN;
    std::printf("%-7s %7d %12.3f %12.3f %9.1f %10.1f %6d\n", row.kind.c_str(), row.pieces,
                row.before.seconds, row.now.seconds, speedup, row.now.peak_kib / 1024.0, row.now.bars);
    if (row.old_too && row.before.bars != row.now.bars)
      std::printf("        the old build cut %d bars: the plans differ\n", row.before.bars);
    std::fflush(stdout);
  }
  const Row& s1k = rows[0];
  const Row& s10k = rows[2];
  const Row& s30k = rows[3];
  const Row& w1k = rows[4];
  struct Target {
    const char* what;
    double value;
    bool met;
  };
  const double speedup10k = s10k.before.seconds / s10k.now.seconds;
  const double ratio30k = s30k.now.seconds / s10k.now.seconds;
  const double growth = Exponent(s1k.now.seconds, s30k.now.seconds, 1000, 30000);
  // Memory above what an empty run of the program holds, so that the fixed
  // part does not flatter the exponent.
  const Result empty = RunProgram(self, "square", 1);
  const double memory = Exponent(static_cast<double>(s1k.now.peak_kib - empty.peak_kib),
                                 static_cast<double>(s30k.now.peak_kib - empty.peak_kib), 1000, 30000);
  const double speedup_window = w1k.before.seconds / w1k.now.seconds;
  const Target targets[] = {
      {"square 10000: speed-up over the old build (>= 10)", speedup10k, speedup10k >= 10},
      {"square 30000 / 10000 time (<= 3)", ratio30k, ratio30k <= 3},
      {"square growth exponent 1000 -> 30000 (<= 1.2)", growth, growth <= 1.2},
      {"square peak memory exponent 1000 -> 30000 (<= 1.1)", memory, memory <= 1.1},
      {"window 1000: speed-up over the old build (>= 3)", speedup_window, speedup_window >= 3}};
  bool all = true;
  std::ofstream csv(out);
  csv << "job,pieces,old_seconds,new_seconds,new_peak_mib,bars\n";
  for (const Row& row : rows)
    csv << row.kind << ',' << row.pieces << ',' << row.before.seconds << ',' << row.now.seconds << ','
        << row.now.peak_kib / 1024.0 << ',' << row.now.bars << '\n';
  for (const Target& t : targets) {
    std::printf("%-52s %8.2f  %s\n", t.what, t.value, t.met ? "met" : "MISSED");
    csv << "# " << t.what << ',' << t.value << ',' << (t.met ? "met" : "missed") << '\n';
    all = all && t.met;
  }
  std::cout << "written: " << out << "\n";
  return all ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--one")) return RunOne(argv[2], std::atoi(argv[3]));
  if (argc >= 2 && !std::strcmp(argv[1], "--quantity")) {
    std::string out = "bench/results/scale_quantity.csv";
    for (int i = 2; i + 1 < argc; ++i)
      if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    return Quantities(out);
  }
  if (argc >= 3 && !std::strcmp(argv[1], "--versus")) {
    std::string out = "bench/results/scale_versus.csv";
    for (int i = 3; i + 1 < argc; ++i)
      if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    return Versus(argv[0], argv[2], out);
  }
  double max_seconds = 120;
  std::string out = "bench/results/scale.csv";
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--max-seconds") && i + 1 < argc) max_seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else if (!std::strcmp(argv[i], "--quick")) quick = true;
  }
  std::vector<int> square_sizes = {100, 1000, 10000, 40000, 100000};
  std::vector<int> mitred_sizes = {50, 200, 1000};
  if (quick) {
    square_sizes = {100, 1000};
    mitred_sizes = {50, 200};
  }
  std::vector<std::vector<Case>> series;
  for (int effort : {1, 50}) {
    for (int lengths : {1, 3}) {
      std::vector<Case> s;
      for (int n : square_sizes) s.push_back({"square", n, lengths, effort});
      series.push_back(s);
    }
    std::vector<Case> s;
    for (int n : mitred_sizes) s.push_back({"mitred", n, 1, effort});
    series.push_back(s);
  }

  std::ofstream csv(out);
  csv << "kind,pieces,stock_lengths,effort,seconds,peak_mib,bars,unplaced,waste,growth_exponent\n";
  std::printf("%-7s %7s %7s %6s %10s %9s %7s %9s %8s\n", "kind", "pieces", "lengths", "effort",
              "seconds", "peak MiB", "bars", "unplaced", "growth");
  for (const auto& s : series) {
    Result previous;
    int previous_n = 0;
    for (const Case& c : s) {
      if (previous.seconds > max_seconds) {
        std::printf("%-7s %7d %7d %6d   skipped (previous size over %.0f s)\n", c.kind.c_str(),
                    c.pieces, c.stock_lengths, c.effort, max_seconds);
        continue;
      }
      const Result r = MeasureInChild(c);
      // Growth between sizes: t ~ n^k, with the timer's floor kept out of it.
      double growth = NAN;
      if (previous_n > 0 && previous.seconds > 0.01 && r.seconds > 0.01)
        growth = std::log(r.seconds / previous.seconds) / std::log(double(c.pieces) / previous_n);
      std::printf("%-7s %7d %7d %6d %10.3f %9.1f %7d %9d %8.2f\n", c.kind.c_str(), c.pieces,
                  c.stock_lengths, c.effort, r.seconds, r.peak_kib / 1024.0, r.bars, r.unplaced,
                  growth);
      std::fflush(stdout);
      csv << c.kind << ',' << c.pieces << ',' << c.stock_lengths << ',' << c.effort << ','
          << r.seconds << ',' << r.peak_kib / 1024.0 << ',' << r.bars << ',' << r.unplaced << ','
          << r.waste << ',' << (std::isnan(growth) ? std::string() : std::to_string(growth))
          << '\n';
      previous = r;
      previous_n = c.pieces;
    }
  }
  std::cout << "written: " << out << "\n";
  return 0;
}
