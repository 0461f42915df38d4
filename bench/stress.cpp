// Stress run: many random problems, one per seed, through Optimize and the
// plan checker. Every setting is varied, including extreme but valid values:
// lengths near 2^31, 30001 pieces, a single piece, thousands of identical
// bars, angles at the accepted bounds, profile heights larger than the pieces.
//
//   stress [--count N] [--from SEED] [--seed SEED] [--keep-going] [--verbose]
//          [--improve]
//
// --improve runs every problem with the improvement search on as well, and
// fails a seed whose plan with the search is worse than without it (fewer
// pieces placed, or as many at a higher cost or more stock used).
//
// --seed runs that one seed and prints its problem. The run stops at the first
// failing seed (a checker violation, a piece shorter than 1 that was cut, a
// plan that leaves pieces unplaced although a bar of their own was there for
// each, two runs of the same input that differ, or a crash) and prints it;
// the exit status is then 1. Totals of the lengths may pass 32 bits: bars
// near 2^31 come up to three at a time.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plan_check.h"
#include "engine.h"
#include "segra.h"

namespace {

struct Piece {
  int32_t length = 0;
  double angle1 = 90, angle2 = 90;
  int32_t group = 0;
  double value = 0;
};

struct Bar {
  int32_t length = 0;
  int32_t group = 0;
  double cost = -1;  // -1: leave the engine's default
};

struct Job {
  std::string kind;
  std::vector<Piece> pieces;
  std::vector<Bar> bars;
  int saw = 0, profile = 0, seed = 0, effort = 1, objective = 0, max_per_bar = 0;
  int window_min = 0, window_max = 0;
  double allowance = 0, tolerance = 1e-5;
  int mirrored = 1, reversed = 1, swapped = 1;
  int search_min = 0, search_max = 0, search_step = 1;
  // Every piece could have a bar of its own, so a sound plan places them all.
  bool must_place_all = false;
  bool check_repeat = false;  // small enough to run twice
};

using Rng = std::mt19937_64;

int Uniform(Rng& r, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); }
double Real(Rng& r, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(r); }
bool Chance(Rng& r, double p) { return std::bernoulli_distribution(p)(r); }

double AnyAngle(Rng& r) {
  switch (Uniform(r, 0, 9)) {
    case 0: case 1: case 2: return 90.0;
    case 3: return 45.0;
    case 4: return 135.0;
    case 5: return Uniform(r, 15, 165);
    case 6: return Real(r, 1.0, 179.0);
    case 7: return 60.0;
    case 8: return 30.0;
    default: return 120.0;
  }
}

// The settings no scenario fixes.
void VarySettings(Rng& r, Job& j) {
  j.saw = Chance(r, 0.3) ? 0 : Uniform(r, 1, 12);
  j.profile = Chance(r, 0.5) ? 0 : Uniform(r, 1, 120);
  j.seed = static_cast<int>(r());
  j.effort = Chance(r, 0.7) ? Uniform(r, 1, 5) : Uniform(r, 6, 60);
  j.objective = Uniform(r, 0, 2);
  j.max_per_bar = Chance(r, 0.8) ? 0 : Uniform(r, 1, 6);
  if (Chance(r, 0.2)) {
    j.window_min = Uniform(r, 0, 300);
    j.window_max = j.window_min + Uniform(r, 0, 600);
  }
  j.allowance = Chance(r, 0.7) ? 0 : Real(r, 0, 8);
  // Coarser tolerances make the fill treat nearly equal angles as equal, so its
  // geometry then differs from the exact one by more than the tolerance itself.
  // 1e-3 is left out: the accepted angle bounds lie 1e-3 from 0 and 180, so
  // sums of two cut angles would sit on the tolerance itself, where the fill
  // and the checker may round to different sides of it.
  static const double kTolerances[] = {1e-5, 1e-5, 0, 1e-9, 1e-4, 2e-3};
  j.tolerance = kTolerances[Uniform(r, 0, 5)];
  if (Chance(r, 0.3)) {
    j.mirrored = Uniform(r, 0, 1);
    j.reversed = Uniform(r, 0, 1);
    j.swapped = Uniform(r, 0, 1);
  }
}

void AddPieces(Rng& r, Job& j, int count, int lo, int hi, bool angled) {
  const int groups = Chance(r, 0.8) ? 1 : Uniform(r, 2, 3);
  for (int i = 0; i < count; ++i) {
    Piece p;
    p.length = Uniform(r, lo, hi);
    if (angled) {
      p.angle1 = AnyAngle(r);
      p.angle2 = AnyAngle(r);
    }
    p.group = Uniform(r, 0, groups - 1);
    if (j.objective == 2) p.value = Chance(r, 0.5) ? p.length : Real(r, 0, 100);
    j.pieces.push_back(p);
  }
}

void AddBars(Rng& r, Job& j, int kinds, int lo, int hi, int most_each) {
  const int groups = Chance(r, 0.8) ? 1 : Uniform(r, 2, 3);
  for (int k = 0; k < kinds; ++k) {
    Bar b;
    b.length = Uniform(r, lo, hi);
    b.group = Uniform(r, 0, groups - 1);
    if (j.objective == 1 || Chance(r, 0.2)) b.cost = Chance(r, 0.3) ? 0 : Real(r, 1, 2) * b.length;
    const int n = Uniform(r, 1, most_each);
    for (int q = 0; q < n; ++q) j.bars.push_back(b);
  }
}

Job MakeJob(uint64_t seed) {
  Rng r(seed * 0x9E3779B97F4A7C15ULL + 1);
  Job j;
  VarySettings(r, j);
  // The costliest kinds come rarely; the seed alone decides.
  int kind = Uniform(r, 0, 9);
  if (seed % 400 == 7) kind = 10;
  switch (kind) {
    case 0: case 1: case 2: {
      j.kind = "mixed";
      AddPieces(r, j, Uniform(r, 1, 60), 1, 3000, Chance(r, 0.4));
      AddBars(r, j, Uniform(r, 1, 4), 1500, 8000, 12);
      break;
    }
    case 3: {
      j.kind = "one piece";
      AddPieces(r, j, 1, 1, 7000, Chance(r, 0.5));
      AddBars(r, j, Uniform(r, 1, 3), 1, 7000, 3);
      if (Chance(r, 0.3)) j.bars[0].length = j.pieces[0].length;  // exactly as long
      break;
    }
    case 4: {
      j.kind = "lengths near 2^31";
      const int32_t top = INT32_MAX - Uniform(r, 0, 1000);
      // One to three such bars: the totals pass 32 bits.
      const int bars = Uniform(r, 1, 3);
      for (int b = 0; b < bars; ++b) j.bars.push_back({top, 0, -1});
      // One to four pieces a bar that (nearly) fill it between them.
      const int n = Uniform(r, 1, 4);
      const int32_t each = (top - Uniform(r, 0, 5000)) / n;
      for (int i = 0; i < n * bars; ++i) {
        Piece p;
        p.length = each - (i % n > 0 ? Uniform(r, 0, 100) : 0);
        if (Chance(r, 0.3)) p.angle1 = p.angle2 = 45;
        j.pieces.push_back(p);
      }
      if (Chance(r, 0.5)) j.saw = Uniform(r, 0, 1000);
      if (Chance(r, 0.3)) j.profile = Uniform(r, 1, 1 << 20);
      j.effort = Uniform(r, 1, 10);
      break;
    }
    case 5: {
      j.kind = "thousands of identical bars";
      AddPieces(r, j, Uniform(r, 20, 300), 50, 2500, Chance(r, 0.2));
      const int32_t length = Uniform(r, 2500, 7000);
      const int n = Uniform(r, 1000, 5000);
      for (int i = 0; i < n; ++i) j.bars.push_back({length, 0, -1});
      j.effort = Uniform(r, 1, 3);
      break;
    }
    case 6: {
      j.kind = "angles at the accepted bounds";
      const double edges[] = {std::nextafter(1e-6, 1.0), std::nextafter(179.999999, 0.0), 1e-6, 179.999999,
                              0.001, 179.999, 45, 90};
      AddPieces(r, j, Uniform(r, 1, 25), 10, 2000, false);
      for (Piece& p : j.pieces) {
        p.angle1 = edges[Uniform(r, 0, 7)];
        p.angle2 = edges[Uniform(r, 0, 7)];
      }
      AddBars(r, j, Uniform(r, 1, 3), 2000, 6000, 10);
      j.profile = Uniform(r, 0, 200);
      break;
    }
    case 7: {
      j.kind = "profile higher than the pieces";
      AddPieces(r, j, Uniform(r, 1, 30), 5, 400, true);
      for (Piece& p : j.pieces)
        if (Chance(r, 0.6)) p.angle1 = p.angle2 = 45;
      AddBars(r, j, Uniform(r, 1, 3), 500, 4000, 8);
      j.profile = Uniform(r, 500, 1000000);
      break;
    }
    case 8: {
      j.kind = "stock-length search";
      AddPieces(r, j, Uniform(r, 1, 40), 1, 2000, Chance(r, 0.3));
      j.search_min = Uniform(r, 1, 4000);
      j.search_step = Uniform(r, 1, 500);
      j.search_max = j.search_min + j.search_step * Uniform(r, 0, 12);
      j.effort = Uniform(r, 1, 4);
      break;
    }
    case 9: {
      j.kind = "square pieces, ample stock";
      AddPieces(r, j, Uniform(r, 1, 200), 1, 3000, false);
      AddBars(r, j, Uniform(r, 1, 3), 3000, 9000, 3);
      while (j.bars.size() < j.pieces.size()) {
        const Bar copy = j.bars[j.bars.size() % std::min<size_t>(2, j.bars.size())];
        j.bars.push_back(copy);  // a copy: push_back may move the vector
      }
      j.objective = 0;
      j.max_per_bar = 0;
      j.window_min = j.window_max = 0;
      for (Bar& b : j.bars) b.group = 0;
      // Pieces of several groups on one stock length are left to strategies
      // that need one group, so only one group promises a complete plan.
      for (Piece& p : j.pieces) p.group = 0;
      j.must_place_all = true;
      break;
    }
    default: {
      j.kind = "30001 pieces";
      AddPieces(r, j, 30001, 100, 2500, false);
      for (Piece& p : j.pieces) p.group = 0;
      for (int i = 0; i < 30001; ++i) j.bars.push_back({6000 + 500 * (i % 3), 0, -1});
      j.effort = 1;
      j.objective = 0;
      j.max_per_bar = 0;
      j.window_min = j.window_max = 0;
      j.must_place_all = true;
      break;
    }
  }
  // A few pieces that can never be cut, now and then.
  if (j.pieces.size() < 1000 && Chance(r, 0.1)) {
    Piece p;
    p.length = Chance(r, 0.5) ? 0 : -Uniform(r, 1, 100);
    j.pieces.push_back(p);
  }
  j.check_repeat = j.pieces.size() <= 60 && j.bars.size() <= 60 && j.search_min == 0;
  return j;
}

// Set by --improve: every run with the search on, checked against a run without.
bool g_improve = false;

void Load(segra::TSegra& e, const Job& j, bool improve) {
  e.SetPartCount(static_cast<int>(j.pieces.size()));
  for (size_t i = 0; i < j.pieces.size(); ++i) {
    const Piece& p = j.pieces[i];
    const int k = static_cast<int>(i);
    e.SetPart(k, p.length, p.angle1, p.angle2, 1000 + k);
    e.SetPartGroup(k, p.group);
    e.SetPartValue(k, p.value);
  }
  e.SetStockCount(static_cast<int>(j.bars.size()));
  for (size_t i = 0; i < j.bars.size(); ++i) {
    const Bar& b = j.bars[i];
    const int k = static_cast<int>(i);
    e.SetStock(k, b.length, 5000 + k);
    e.SetStockGroup(k, b.group);
    if (b.cost >= 0) e.SetStockCost(k, b.cost);
  }
  e.SetSawWidth(j.saw);
  e.SetProfileHeight(j.profile);
  e.SetSeed(j.seed);
  e.SetEffortLevel(j.effort);
  e.SetObjective(j.objective);
  e.SetMaxPartsPerBar(j.max_per_bar);
  e.SetForbiddenLeftover(j.window_min, j.window_max);
  e.SetJointAllowance(j.allowance);
  e.SetTolerance(j.tolerance);
  e.SetOrientations(j.mirrored, j.reversed, j.swapped);
  if (j.search_min > 0) e.SetLengthSearch(j.search_min, j.search_max, j.search_step);
  e.SetImprove(improve);
}

void Print(const Job& j) {
  std::printf("  kind: %s; %zu pieces, %zu bars\n", j.kind.c_str(), j.pieces.size(), j.bars.size());
  std::printf("  saw %d profile %d seed %d effort %d objective %d max/bar %d window %d..%d allowance %.17g "
              "tolerance %.17g orientations %d%d%d search %d..%d step %d\n",
              j.saw, j.profile, j.seed, j.effort, j.objective, j.max_per_bar, j.window_min, j.window_max,
              j.allowance, j.tolerance, j.mirrored, j.reversed, j.swapped, j.search_min, j.search_max,
              j.search_step);
  const size_t show = 40;
  for (size_t i = 0; i < j.pieces.size() && i < show; ++i)
    std::printf("  piece %zu: %d  %.17g/%.17g  group %d value %.17g\n", i, j.pieces[i].length, j.pieces[i].angle1,
                j.pieces[i].angle2, j.pieces[i].group, j.pieces[i].value);
  if (j.pieces.size() > show) std::printf("  ... %zu more pieces\n", j.pieces.size() - show);
  for (size_t i = 0; i < j.bars.size() && i < show; ++i)
    std::printf("  bar %zu: %d  group %d cost %.17g\n", i, j.bars[i].length, j.bars[i].group, j.bars[i].cost);
  if (j.bars.size() > show) std::printf("  ... %zu more bars\n", j.bars.size() - show);
}

struct Outcome {
  std::vector<std::string> faults;
  segra::ReadBack plan;
  int unplaced = 0;
  bool finished = false;
  // What the engine's comparison weighs first: length placed, cost, stock used.
  int64_t placed_length = 0;
  double cost = 0.0;
  int64_t used_length = 0;
};

struct Context {
  segra::TSegra* engine;
  Outcome* out;
};

void OnFinish(void* data) {
  auto& c = *static_cast<Context*>(data);
  segra::TSegra& e = *c.engine;
  Outcome& o = *c.out;
  o.finished = true;
  o.plan = segra::ReadPlanBack(e);
  o.faults = segra::CheckReadBack(e, o.plan);
  for (std::string& f : segra::CheckSolution(e, segra::EngineOf(e).Solution())) o.faults.push_back(std::move(f));
  for (const segra::ReadBackBar& bar : o.plan.bars)
    for (const segra::ReadBackPiece& p : bar.pieces)
      if (p.piece_index >= 0 && p.piece_index < e.parts.count && e.parts[p.piece_index].length < 1)
        o.faults.push_back("piece " + std::to_string(p.piece_index) + " of length " +
                           std::to_string(e.parts[p.piece_index].length) + " was cut");
  for (size_t i = 0; i < o.plan.placements.size(); ++i)
    if (o.plan.placements[i].bar < 0 && e.parts[static_cast<int32_t>(i)].length >= 1) ++o.unplaced;
  for (const segra::ReadBackBar& bar : o.plan.bars) {
    o.used_length += e.stock[bar.stock_index].length;
    o.cost += e.stock[bar.stock_index].cost;
    for (const segra::ReadBackPiece& p : bar.pieces)
      if (p.piece_index >= 0 && p.piece_index < e.parts.count) o.placed_length += e.parts[p.piece_index].length;
  }
}

Outcome RunOnce(const Job& j, bool improve) {
  segra::TSegra engine;
  Load(engine, j, improve);
  Outcome out;
  Context c{&engine, &out};
  engine.OnFinish = {OnFinish, &c};
  engine.Optimize();
  if (!out.finished) out.faults.push_back("OnFinish was not raised");
  return out;
}

bool Same(const segra::ReadBack& a, const segra::ReadBack& b) {
  if (a.bars.size() != b.bars.size() || a.total_waste != b.total_waste) return false;
  for (size_t k = 0; k < a.bars.size(); ++k) {
    const auto &x = a.bars[k], &y = b.bars[k];
    if (x.stock_index != y.stock_index || x.waste != y.waste || x.pieces.size() != y.pieces.size()) return false;
    for (size_t i = 0; i < x.pieces.size(); ++i)
      if (x.pieces[i].piece_index != y.pieces[i].piece_index || x.pieces[i].mirrored != y.pieces[i].mirrored ||
          x.pieces[i].reversed != y.pieces[i].reversed || x.pieces[i].swapped != y.pieces[i].swapped)
        return false;
  }
  return true;
}

// Empty when `with` (the search on) is no worse than `without`; the cost
// counts only under the least-cost objective, and with a tolerance.
std::string WorseWithSearch(const Job& j, const Outcome& with, const Outcome& without) {
  if (with.placed_length != without.placed_length) {
    if (with.placed_length > without.placed_length) return "";
    return "the search placed less: " + std::to_string(with.placed_length) + " against " +
           std::to_string(without.placed_length);
  }
  if (j.objective == 1 && std::fabs(with.cost - without.cost) > 1e-9 * std::max(1.0, std::fabs(without.cost))) {
    if (with.cost < without.cost) return "";
    return "the search cost more: " + std::to_string(with.cost) + " against " + std::to_string(without.cost);
  }
  if (with.used_length > without.used_length)
    return "the search used more stock: " + std::to_string(with.used_length) + " against " +
           std::to_string(without.used_length);
  return "";
}

std::vector<std::string> Check(const Job& j, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  Outcome first = RunOnce(j, false);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> faults = first.faults;
  if (j.must_place_all && first.unplaced > 0)
    faults.push_back(std::to_string(first.unplaced) + " pieces left unplaced with a bar free for each");
  if (j.check_repeat && faults.empty()) {
    const Outcome second = RunOnce(j, false);
    if (!Same(first.plan, second.plan)) faults.push_back("a second run of the same input gave another plan");
  }
  if (g_improve && faults.empty()) {
    const Outcome searched = RunOnce(j, true);
    for (const std::string& f : searched.faults) faults.push_back("with the search: " + f);
    const std::string worse = WorseWithSearch(j, searched, first);
    if (!worse.empty()) faults.push_back(worse);
    if (j.check_repeat && faults.empty() && !Same(searched.plan, RunOnce(j, true).plan))
      faults.push_back("a second run with the search gave another plan");
  }
  return faults;
}

// The seed under way, for the crash report.
uint64_t g_seed = 0;

void OnCrash(int sig) {
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, "\nstress: FAILED at seed %llu (signal %d)\n",
                              static_cast<unsigned long long>(g_seed), sig);
  if (n > 0) (void)!write(2, buf, static_cast<size_t>(n));
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t from = 1;
  uint64_t count = 2000;
  bool one = false, keep_going = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> uint64_t {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "stress: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return std::strtoull(argv[++i], nullptr, 10);
    };
    if (a == "--count") count = value();
    else if (a == "--from") from = value();
    else if (a == "--seed") from = value(), count = 1, one = true;
    else if (a == "--keep-going") keep_going = true;
    else if (a == "--verbose") verbose = true;
    else if (a == "--improve") g_improve = true;
    else {
      std::fprintf(stderr, "usage: stress [--count N] [--from SEED] [--seed SEED] [--keep-going] [--verbose] [--improve]\n");
      return 2;
    }
  }
  std::signal(SIGABRT, OnCrash);
  std::signal(SIGSEGV, OnCrash);
  std::signal(SIGFPE, OnCrash);

  const auto start = std::chrono::steady_clock::now();
  uint64_t failures = 0, ran = 0;
  double slowest = 0;
  uint64_t slowest_seed = 0;
  std::vector<uint64_t> failed;
  for (uint64_t s = from; s < from + count; ++s) {
    g_seed = s;
    const Job job = MakeJob(s);
    if (one || verbose) {
      std::printf("seed %llu\n", static_cast<unsigned long long>(s));
      if (one) Print(job);
      std::fflush(stdout);
    }
    double seconds = 0;
    const std::vector<std::string> faults = Check(job, seconds);
    ++ran;
    if (seconds > slowest) slowest = seconds, slowest_seed = s;
    if (!faults.empty()) {
      ++failures;
      failed.push_back(s);
      std::printf("stress: FAILED at seed %llu\n", static_cast<unsigned long long>(s));
      Print(job);
      for (const std::string& f : faults) std::printf("    %s\n", f.c_str());
      std::fflush(stdout);
      if (!keep_going) break;
    }
    if (!one && (s - from + 1) % 100 == 0) {
      std::printf("  %llu seeds, %.0f s\n", static_cast<unsigned long long>(s - from + 1),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      std::fflush(stdout);
    }
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("stress: %llu seeds from %llu: %llu run, %llu failed; %.1f s, slowest seed %llu "
              "(%.2f s)\n",
              static_cast<unsigned long long>(count), static_cast<unsigned long long>(from),
              static_cast<unsigned long long>(ran),
              static_cast<unsigned long long>(failures), total, static_cast<unsigned long long>(slowest_seed),
              slowest);
  if (!failed.empty()) {
    std::printf("first failing seed: %llu (again: stress --seed %llu)\n", static_cast<unsigned long long>(failed[0]),
                static_cast<unsigned long long>(failed[0]));
    return 1;
  }
  return 0;
}
