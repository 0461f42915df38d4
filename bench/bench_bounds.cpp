// Cost of the lower bound against the run it judges: ComputeLowerBound and a
// default-effort Optimize on the same generated job, from 100 to 10000
// pieces. The bound is told what the run used, as plans do when they
// compute it. Counters: run_s (one Optimize, measured once per job), ratio
// (bound time / run time, to stay at or below 1), the bound and the bars or
// stock the run used.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <tuple>

#include "bounds/lower_bound.h"
#include "segra.h"

namespace segra {
namespace {

// A workshop-like job: pieces from 100 to 2500 long on bars of 6000 (and 6500,
// 7000), kerf 4; mitred pieces are 45/45 frame parts through a 60 profile.
void Load(TSegra& engine, int pieces, int stock_lengths, bool mitred) {
  std::mt19937 rng(static_cast<unsigned>(pieces * 31 + stock_lengths));
  std::uniform_int_distribution<int> length(100, 2500);
  engine.SetStockCount(pieces);  // never short of stock
  for (int i = 0; i < pieces; ++i) engine.SetStock(i, 6000 + 500 * (i % stock_lengths), i);
  engine.SetPartCount(pieces);
  for (int i = 0; i < pieces; ++i) engine.SetPart(i, length(rng), mitred ? 45 : 90, mitred ? 45 : 90, i);
  engine.SetSawWidth(4);
  if (mitred) engine.SetProfileHeight(60);
}

struct Run {
  double seconds = 0;
  double used = 0;  // bars for one stock length, stock length otherwise
};

// One default-effort run per job, kept across the benchmark's repetitions.
Run MeasureRun(int pieces, int stock_lengths, bool mitred) {
  static std::map<std::tuple<int, int, bool>, Run> runs;
  const auto key = std::make_tuple(pieces, stock_lengths, mitred);
  if (const auto it = runs.find(key); it != runs.end()) return it->second;
  TSegra engine;
  Load(engine, pieces, stock_lengths, mitred);
  struct Finish {
    TSegra* engine;
    Run* run;
    int stock_lengths;
  };
  Run run;
  Finish finish{&engine, &run, stock_lengths};
  engine.OnFinish = {[](void* data) {
                       auto& f = *static_cast<Finish*>(data);
                       int bars = 0;
                       f.engine->GetBarCount(bars);
                       if (f.stock_lengths == 1) {
                         f.run->used = bars;
                         return;
                       }
                       for (int b = 0; b < bars; ++b) {
                         int count = 0, stock = -1, id = 0, length = 0;
                         f.engine->GetBarPartCount(b, count, stock, id);
                         f.engine->GetStock(stock, length, id);
                         f.run->used += length;
                       }
                     },
                     &finish};
  const auto start = std::chrono::steady_clock::now();
  engine.Optimize();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  runs[key] = run;
  return run;
}

void BM_BoundAgainstRun(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  const int stock_lengths = static_cast<int>(state.range(1));
  const bool mitred = state.range(2) != 0;
  const Run run = MeasureRun(pieces, stock_lengths, mitred);
  TSegra engine;
  Load(engine, pieces, stock_lengths, mitred);
  KnownPlan known;
  (stock_lengths == 1 ? known.bars : known.stock_length) = run.used;
  LowerBound bound;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bound = ComputeLowerBound(engine, known);
    benchmark::DoNotOptimize(&bound);
    benchmark::ClobberMemory();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.counters["run_s"] = run.seconds;
  state.counters["ratio"] = seconds / run.seconds;
  state.counters["bound"] = bound.value;
  state.counters["run_used"] = run.used;
  state.counters["lp_converged"] = bound.lp_converged ? 1 : 0;
  state.SetLabel(bound.source);
}
BENCHMARK(BM_BoundAgainstRun)
    ->ArgNames({"pieces", "lengths", "mitred"})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Args({100, 3, 0})
    ->Args({1000, 3, 0})
    ->Args({10000, 3, 0})
    ->Args({200, 1, 1})
    ->Args({1000, 1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace segra
