// Speed and scale of whole runs: Optimize on generated problems of growing
// size, each in a child process so that its peak memory is its own. Prints a
// table and writes bench/results/scale.csv.
//
//   scale [--max-seconds S] [--out FILE] [--quick]
//
// Sizes whose predecessor (same kind and effort) took longer than S seconds
// are skipped: their time is not needed to see the growth.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "segra.h"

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

// Runs one case in a child process and reads its result back through a pipe.
Result MeasureInChild(const Case& c) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = Measure(c);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    r.peak_kib = usage.ru_maxrss;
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

}  // namespace

int main(int argc, char** argv) {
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
