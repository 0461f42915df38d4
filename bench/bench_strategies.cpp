// Speed of the multi-bar heuristics on generated square-cut problems.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine.h"
#include "singlebar/single_bar_optimization.h"
#include "solution.h"
#include "strategies/bar_by_bar.h"
#include "strategies/direct_placement.h"
#include "strategies/orderings.h"

namespace {

using namespace segra;

// A problem prepared as a run prepares it: working pieces and stock orderings.
struct Problem {
  // P holds the working copy of the pieces, K0 to K3 the stock orderings; the benchmarks here cut
  // from K0.
  Engine engine;
  part1d_array P;
  stock1d_array K0, K1, K2, K3;
  SolutionSegra plan;

  // The steps depend on each other: the engine is filled first, P is copied from it and sorted,
  // BuildOrderings reads both, and the plan is sized last from the resulting counts. The fixed
  // seed makes equal arguments give equal problems.
  Problem(int pieces, int bars, const std::vector<int>& lengths, int saw) {
    std::mt19937 rng(12345);
    engine.SetStockCount(bars);
    // Lengths are dealt out in turn: with {6000, 6500}, even bars get 6000 and odd ones 6500.
    for (int i = 0; i < bars; ++i)
      engine.SetStock(i, lengths[static_cast<size_t>(i) % lengths.size()], i);
    engine.SetPartCount(pieces);
    for (int i = 0; i < pieces; ++i)
      engine.SetPart(i, 50 + static_cast<int>(rng() % 951), 90, 90, i);
    engine.SetSawWidth(saw);
    P.Allocate(pieces);
    for (int i = 0; i < pieces; ++i) P[i] = engine.parts[i];
    SortPartsByLength(P.items, 0, P.count - 1);
    K0.Allocate(bars);
    K1.Allocate(bars);
    BuildOrderings(engine, engine.stock, K0, K1, K2, K3, P, engine.tolerance);
    plan.SetCounts(K0.count, P.count, bars, pieces);
    plan.Reset();
    engine.idle = false;  // as inside a run
  }
};

// The arguments are pieces and bars, 50 pieces to a bar in each case. Pieces average 525, so a
// bar's share is about 26,250 against 6250 of stock: the stock runs out long before the pieces do.
void BM_FirstFit(benchmark::State& state) {
  Problem p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), {6000, 6500}, 3);
  for (auto _ : state) {
    // The plan is emptied within the timed loop, so the reset is part of the measured time.
    p.plan.Reset();
    FirstFit(p.engine, p.plan, p.P, p.K0, 0, 3);
    benchmark::DoNotOptimize(p.plan.total_waste);
  }
  state.counters["bars_cut"] = p.plan.bars.count();
  state.counters["placed"] = p.plan.placed_length;
}
BENCHMARK(BM_FirstFit)->Args({2500, 50})->Args({5000, 100})->Args({10000, 200})
    ->Unit(benchmark::kMillisecond);

void BM_BestFitWindow(benchmark::State& state) {
  Problem p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), {6000, 6500}, 3);
  for (auto _ : state) {
    p.plan.Reset();
    BestFitWindow(p.engine, p.plan, p.P, p.K0);
    benchmark::DoNotOptimize(p.plan.total_waste);
  }
  state.counters["bars_cut"] = p.plan.bars.count();
  state.counters["placed"] = p.plan.placed_length;
}
BENCHMARK(BM_BestFitWindow)->Args({2500, 50})->Args({5000, 100})->Args({10000, 200})
    ->Unit(benchmark::kMillisecond);

// Enough records of each of three lengths to cut every piece.
void BM_FillStockInOrder(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  // Five pieces to a bar average about 2625 of length, under half of the shortest bar.
  Problem p(pieces, pieces / 5, {5000, 6000, 6500}, 3);
  for (auto _ : state) {
    p.plan.Reset();
    FillStockInOrder(p.engine, p.plan, p.P, p.K0);
    benchmark::DoNotOptimize(p.plan.total_waste);
  }
  // Read after the loop, so the counters describe the last iteration's plan.
  state.counters["bars_cut"] = p.plan.bars.count();
  state.counters["placed"] = p.plan.placed_length;
}
BENCHMARK(BM_FillStockInOrder)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
