// Speed and allocations of the single-bar optimiser: the angle-aware fill, one
// exact-fill run, one order search run to stagnation.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "run_state.h"
#include "engine.h"
#include "singlebar/fill_in_order.h"
#include "singlebar/single_bar_optimization.h"

// Every heap allocation of the process is counted, so a benchmark can report
// how many one call makes.
static unsigned long long g_allocations = 0;

// GCC sees malloc/free pairs through the replaced operators and warns of a
// mismatch that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the global operator for the whole process, so allocations made inside the library and
// the engine are counted too. A request for 0 bytes asks malloc for 1, because malloc(0) may
// return null while operator new must return a valid pointer or throw.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the scalar form, which does the counting, so an array allocation adds one and not
// two.
void* operator new[](std::size_t size) { return operator new(size); }
// Counts for itself, as it cannot go through the throwing form: a failure here must come back as
// null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
// Memory from the operators above comes from malloc, so every delete form has to end in free.
// Releases are not counted, and the sized forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace segra;

// A fixed seed gives the same pieces on each run, so timings can be compared. Lengths run from 150
// to 1349.
std::vector<part1d> MitredPieces(int n, unsigned seed) {
  std::mt19937 rng(seed);
  const double angles[] = {45.0, 90.0, 60.0, 135.0, 30.0};
  std::vector<part1d> pieces(static_cast<size_t>(n));
  for (part1d& p : pieces) {
    p.length = 150 + static_cast<int32_t>(rng() % 1200);
    p.angle1 = angles[rng() % 5];
    p.angle2 = angles[rng() % 5];
  }
  return pieces;
}

// SetPartCount comes first because the copy loop takes its bound from o.parts.count.
void Load(TSingleBarOptimization& o, const std::vector<part1d>& pieces, int32_t bar) {
  o.SetPartCount(static_cast<int32_t>(pieces.size()));
  for (int32_t i = 0; i < o.parts.count; ++i) o.parts[i] = pieces[static_cast<size_t>(i)];
  o.stock_length = bar;
  o.saw_width = 4;
  o.profile_height = 80;
}

// The caller reads g_allocations just before its timing loop, which keeps the setup out of the
// average: 300 allocations over 100 iterations report 3.
void ReportAllocations(benchmark::State& state, unsigned long long before) {
  state.counters["allocs_per_call"] = benchmark::Counter(
      static_cast<double>(g_allocations - before) / static_cast<double>(state.iterations()));
}

// The order is the identity, 0 to 49, and both it and the placement array are sized before
// counting starts. The pieces average about 750, some 37,500 in total, so they far exceed the bar
// of 6000 and would usually fit in 60000.
void BM_FillInOrder50Mitred(benchmark::State& state) {
  const std::vector<part1d> pieces = MitredPieces(50, 7);
  TSingleBarOptimization o;
  Chromosome1D c;
  c.order.resize(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) c.order[i] = static_cast<int32_t>(i);
  std::vector<PartPlacement> laid(pieces.size());
  const int32_t bar = static_cast<int32_t>(state.range(0));
  int32_t count = 0;
  const unsigned long long before = g_allocations;
  for (auto _ : state) {
    count = FillInOrder(o, 50, pieces.data(), c, laid.data(), 0, 0.0, 4, bar, 80, 1e-6);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(c.used_length);
  }
  ReportAllocations(state, before);
  state.counters["laid"] = count;
}
BENCHMARK(BM_FillInOrder50Mitred)->Arg(6000)->Arg(60000);

void BM_RunExactFill200Square(benchmark::State& state) {
  std::mt19937 rng(11);
  std::vector<part1d> pieces(200);
  for (part1d& p : pieces) p.length = 50 + static_cast<int32_t>(rng() % 1451);
  TSingleBarOptimization o;
  Load(o, pieces, 6000);
  o.Run();  // sizes the tables; later runs of the same bar reuse them
  const unsigned long long before = g_allocations;
  for (auto _ : state) {
    o.Run();
    benchmark::DoNotOptimize(o.waste);
  }
  ReportAllocations(state, before);
  state.counters["laid"] = o.GetPatternPartCount();
}
BENCHMARK(BM_RunExactFill200Square)->Unit(benchmark::kMicrosecond);

int g_generations = 0;
// Wraps the engine's own stagnation callback, so the search stops by its usual rule while its
// generations are counted.
void CountedStagnation(Engine* engine, BarContext* context) {
  ++g_generations;
  StagnationProgress(engine, context);
}

void BM_GeneticSearch40MitredToStagnation(benchmark::State& state) {
  Engine engine;
  engine.idle = false;  // as inside a run
  // This is the optimiser that the engine's run state points to, not a separate one, so the
  // callback and the loop below work on the same state.
  TSingleBarOptimization& o = *engine.State().single_bar;
  Load(o, MitredPieces(40, 3), 6000);
  o.OnGeneration = {CountedStagnation, &engine, nullptr};
  o.Run();  // sizes the working arrays
  // Cleared after the warm-up run, whose generations would otherwise be averaged into the timed
  // ones.
  g_generations = 0;
  const unsigned long long before = g_allocations;
  for (auto _ : state) {
    // Each run must start with a zero count, or it would inherit the stagnation reached by the run
    // before.
    engine.State().stagnant_generations = 0;
    o.Run();
    benchmark::DoNotOptimize(o.waste);
  }
  ReportAllocations(state, before);
  state.counters["generations"] =
      static_cast<double>(g_generations) / static_cast<double>(state.iterations());
  state.counters["waste"] = o.waste;
}
BENCHMARK(BM_GeneticSearch40MitredToStagnation)->Unit(benchmark::kMicrosecond);

}  // namespace
