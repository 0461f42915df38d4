// Speed of the LP strategy's parts: the dense simplex, one column-generation
// pass, and the whole strategy on a medium problem.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "lp/applegate.h"
#include "lp/simplex.h"
#include "engine.h"

namespace segra {
namespace {

// 50 covering rows, 300 sparse patterns of 1 to 4 pieces each.
void BM_SolveLP_50x300(benchmark::State& state) {
  const int m = 50;
  const int n = 300;
  std::mt19937 gen(1);
  TActivityList list;
  std::vector<double> costs(n);
  for (int j = 0; j < n; ++j) {
    auto a = std::make_unique<TActivity>(m);
    const int kinds = 1 + static_cast<int>(gen() % 4);
    for (int t = 0; t < kinds; ++t) a->counts[gen() % m] += 1 + static_cast<int>(gen() % 3);
    list.Append(std::move(a));
    costs[j] = 5 + static_cast<int>(gen() % 20);
  }
  for (int i = 0; i < m; ++i) list.ItemAt(i)->counts[i] += 1;  // every row coverable
  std::vector<double> demand(m);
  for (double& d : demand) d = 1 + static_cast<int>(gen() % 30);
  const std::vector<int32_t> fixed(n, -1);
  TSimplex simplex;
  double objective = 0;
  std::vector<double> duals, values;
  std::vector<int32_t> basis, columns;
  for (auto _ : state) {
    const bool ok =
        simplex.SolveLP(list, m, costs, demand, fixed, 0, objective, duals, values, basis, columns);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["pivots/solve"] =
      static_cast<double>(simplex.pivots) / static_cast<double>(state.iterations());
  state.counters["pivots/s"] =
      benchmark::Counter(static_cast<double>(simplex.pivots), benchmark::Counter::kIsRate);
  state.counters["objective"] = objective;
}
BENCHMARK(BM_SolveLP_50x300)->Unit(benchmark::kMillisecond);

// 100 piece groups of distinct lengths on one stock length.
void BM_GenerateColumns_100Groups(benchmark::State& state) {
  std::mt19937 gen(2);
  std::vector<int> lengths;
  while (lengths.size() < 100) {
    const int len = 200 + static_cast<int>(gen() % 2800);
    if (std::find(lengths.begin(), lengths.end(), len) == lengths.end()) lengths.push_back(len);
  }
  std::sort(lengths.rbegin(), lengths.rend());
  part1d_array_merged parts;
  parts.Allocate(100);
  int first = 0;
  for (int i = 0; i < 100; ++i) {
    const int count = 1 + static_cast<int>(gen() % 10);
    parts[i] = part1d_group{lengths[i], count, first};
    first += count;
  }
  stock1d_array_merged stock;
  stock.Allocate(1);
  stock[0] = stock1d_group{6000, first, 6000.0, 0};
  TApplegate lp;
  int patterns = 0;
  for (auto _ : state) {
    // The cover search would leave its overflowing enumeration in the list.
    state.PauseTiming();
    TActivityList list;
    std::vector<int32_t> last_use(100, -1);
    lp.EnumeratePatterns(parts, stock, list, last_use);
    state.ResumeTiming();
    lp.GenerateColumns(parts, stock, list, 1, 0, 0);
    patterns = list.count();
    benchmark::DoNotOptimize(list.ItemAt(0));
  }
  state.counters["patterns"] = patterns;
}
BENCHMARK(BM_GenerateColumns_100Groups)->Unit(benchmark::kMillisecond);

// The exhaustive packing walk over every pattern of 10 piece groups on two
// stock lengths, run to its budget at effort 1 (100 000 leaves): most
// patterns met deep in the walk cannot be cut again, and passing over them
// is the walk's cost.
void BM_PackSearch_10Groups(benchmark::State& state) {
  const int groups = 10;
  part1d_array_merged parts;
  parts.Allocate(groups);
  for (int g = 0, first = 0; g < groups; ++g) {
    parts[g] = part1d_group{2400 - 150 * g, 2 + g % 3, first};
    first += parts[g].count;
  }
  stock1d_array_merged stock;
  stock.Allocate(2);
  stock[0] = stock1d_group{6000, 20, 6000.0, 0};
  stock[1] = stock1d_group{6500, 20, 6500.0, 20};
  TApplegate lp;
  TActivityList patterns;
  std::vector<int32_t> last_use(groups, -1);
  lp.EnumeratePatterns(parts, stock, patterns, last_use);
  for (auto _ : state) {
    const bool finished = lp.SolveByPacking(parts, stock, patterns, 1);
    benchmark::DoNotOptimize(finished);
  }
  state.counters["patterns"] = patterns.count();
}
BENCHMARK(BM_PackSearch_10Groups)->Unit(benchmark::kMillisecond);

// The whole strategy: 1000 square pieces of 60 lengths on bars of 6000.
void BM_RunLP_1000Pieces(benchmark::State& state) {
  std::mt19937 gen(3);
  std::vector<int> kinds;
  while (kinds.size() < 60) {
    const int len = 150 + static_cast<int>(gen() % 2400);
    if (std::find(kinds.begin(), kinds.end(), len) == kinds.end()) kinds.push_back(len);
  }
  Engine engine;
  const int pieces = 1000;
  const int bars = 400;
  engine.SetStockCount(bars);
  for (int i = 0; i < bars; ++i) engine.SetStock(i, 6000, i);
  engine.SetPartCount(pieces);
  for (int i = 0; i < pieces; ++i) engine.SetPart(i, kinds[i % 60], 90, 90, i);
  engine.SetSawWidth(3);

  part1d_array P;
  P.Allocate(pieces);
  std::copy(engine.parts.items.begin(), engine.parts.items.begin() + pieces, P.items.begin());
  std::stable_sort(P.items.begin(), P.items.end(),
                   [](const part1d& a, const part1d& b) { return a.length > b.length; });
  stock1d_array K0;
  K0.Allocate(bars);
  std::copy(engine.stock.items.begin(), engine.stock.items.begin() + bars, K0.items.begin());
  for (int i = 0; i < bars; ++i) K0[i].cost = K0[i].length;

  SolutionSegra plan;
  plan.SetCounts(bars, pieces, bars, pieces);
  for (auto _ : state) {
    plan.Reset();
    TApplegate lp;
    lp.RunLP(engine, plan, P, K0, 3, 1, 0, 0);
    benchmark::DoNotOptimize(plan.bars.count());
  }
  state.counters["bars"] = plan.bars.count();
  state.counters["placed"] = plan.placed_length;
  state.counters["waste"] = plan.total_waste;
}
BENCHMARK(BM_RunLP_1000Pieces)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace segra
