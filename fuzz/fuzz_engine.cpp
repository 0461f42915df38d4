// The engine's public interface driven by arbitrary sequences of calls on
// small problems. Every plan is read back inside OnFinish and checked by the
// plan checker; a violation, a plan where a piece shorter than 1 is cut, a
// getter that gives a plan outside OnFinish or two runs of the same input
// that differ abort the run.
//
// Lengths reach the 32-bit limit and their totals pass it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "plan_check.h"
#include "engine.h"
#include "segra.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_engine: %s\n", what.c_str());
  std::abort();
}

// Mixes everyday lengths with the edges. Up to 60 lets many pieces share a bar, the band within
// 2000 of kMax makes the sum of two lengths pass 32 bits, and the last-but-one cases bring in
// zero, negative and arbitrary values.
int32_t Length(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return in.ConsumeIntegralInRange<int32_t>(0, 60);
    case 1: return in.ConsumeIntegralInRange<int32_t>(0, 6000);
    case 2: return kMax - in.ConsumeIntegralInRange<int32_t>(0, 2000);
    case 3: return in.ConsumeIntegralInRange<int32_t>(-5, 0);
    case 4: return in.ConsumeIntegral<int32_t>();
    default: return in.ConsumeIntegralInRange<int32_t>(1, 1 << 20);
  }
}

// The fixed values stand on the bounds 1e-6 and 179.999999 and one representable step inside them,
// so a comparison at either bound is tried on both outcomes. NaN and unrestricted doubles come in
// as well.
double Angle(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0: return 90.0;
    case 1: return 45.0;
    case 2: return 135.0;
    case 3: return 1e-6;
    case 4: return std::nextafter(1e-6, 1.0);
    case 5: return 179.999999;
    case 6: return std::nextafter(179.999999, 0.0);
    case 7: return std::numeric_limits<double>::quiet_NaN();
    case 8: return in.ConsumeFloatingPointInRange<double>(0.0, 180.0);
    case 9: return in.ConsumeFloatingPoint<double>();
    case 10: return in.ConsumeIntegralInRange<int>(1, 179);
    // This is 1e-8 short of square: not equal to 90.0, yet within the 1e-5 that counts as
    // square-cut in AllSquareCut.
    default: return 89.99999999;
  }
}

double Real(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<int>(0, 100);
    case 1: return in.ConsumeFloatingPointInRange<double>(0.0, 50.0);
    case 2: return -1.0;
    default: return in.ConsumeFloatingPoint<double>();
  }
}

// One engine with what its callbacks share. The callbacks get the address of this object as their
// data pointer, so it must stay in place as long as the engine can call back.
struct Harness {
  segra::TSegra engine;
  bool in_finish = false;
  bool check_bar_getter = false;
  segra::ReadBack last;

  // Gathers the faults of three checks before it fails, so that one abort message shows them all:
  // the plan as the public getters give it, the engine's own solution, and a scan for cut pieces
  // shorter than 1. Call it only from a callback in which the plan is readable.
  void CheckPlan(const char* where) {
    const segra::ReadBack plan = segra::ReadPlanBack(engine);
    std::vector<std::string> faults = segra::CheckReadBack(engine, plan);
    for (std::string& f : segra::CheckSolution(engine, segra::EngineOf(engine).Solution())) faults.push_back(std::move(f));
    // The index is tested before engine.parts is read, so a plan with a bad index cannot make the
    // harness itself read out of bounds.
    for (const segra::ReadBackBar& bar : plan.bars)
      for (const segra::ReadBackPiece& p : bar.pieces)
        if (p.piece_index >= 0 && p.piece_index < engine.parts.count && engine.parts[p.piece_index].length < 1)
          faults.push_back("piece " + std::to_string(p.piece_index) + " of length " +
                           std::to_string(engine.parts[p.piece_index].length) + " was cut");
    if (!faults.empty()) {
      std::string all = std::string("plan check in ") + where + ":";
      for (const std::string& f : faults) all += "\n  " + f;
      Fail(all);
    }
    // Kept for the comparison of two runs, since the getters give nothing once Optimize has
    // returned.
    last = plan;
  }

  // A length search of many candidates is left out to keep each input quick.
  bool InRange() const {
    // Subtracted in 64 bits because the difference of two int32_t values may not fit in one. With
    // minimum 1000 and step 200, a maximum of 5800 gives 24 and is run, 6000 gives 25 and is left
    // out. Bounds that describe no search are let through.
    if (engine.length_search_min >= 1 && engine.length_search_min <= engine.length_search_max &&
        (int64_t{engine.length_search_max} - engine.length_search_min) / engine.length_search_step > 24)
      return false;
    return true;
  }

  // FUZZ_TRACE=1 prints the job of every run, to turn a crash into a test.
  void Trace() const {
    if (!std::getenv("FUZZ_TRACE")) return;
    const segra::TSegra& e = engine;
    // Seventeen significant digits are enough to read back the same double, so a job copied from
    // the trace repeats the run exactly.
    std::fprintf(stderr, "run: saw %d profile %d seed %d effort %d objective %d max/bar %d window %d..%d "
                 "allowance %.17g tolerance %.17g orient %d%d%d search %d..%d/%d\n", e.saw_width,
                 e.profile_height, e.seed, e.effort_level, e.objective, e.max_parts_per_bar,
                 e.forbidden_leftover_min, e.forbidden_leftover_max, e.joint_allowance, e.tolerance,
                 e.allow_mirrored, e.allow_reversed, e.allow_swapped, e.length_search_min, e.length_search_max,
                 e.length_search_step);
    for (int32_t i = 0; i < e.parts.count && e.parts.Exists(); ++i)
      std::fprintf(stderr, "  part %d: length %d angles %.17g %.17g id %d group %d value %.17g\n", i,
                   e.parts[i].length, e.parts[i].angle1, e.parts[i].angle2, e.parts[i].id, e.parts[i].group,
                   e.parts[i].value);
    for (int32_t i = 0; i < e.stock.count && e.stock.Exists(); ++i)
      std::fprintf(stderr, "  stock %d: length %d id %d group %d cost %.17g\n", i, e.stock[i].length,
                   e.stock[i].id, e.stock[i].group, e.stock[i].cost);
  }

  void Run() {
    Trace();
    // Cleared first, so that a run which never reaches OnFinish leaves an empty plan here and not
    // the one of the run before.
    last = {};
    engine.Optimize();
    // Starts at a value the test below rejects: a getter that leaves its argument untouched fails
    // just as one that still gives a plan.
    int bars = -1;
    engine.GetBarCount(bars);
    double waste = -1;
    engine.GetTotalWaste(waste);
    if (bars != 0 || waste != 0.0) Fail("the plan is still readable after Optimize returned");
  }
};

// Compares doubles with plain equality, without a tolerance, because the same input and seed must
// repeat the same arithmetic. The sizes are compared before the loops, which index both plans
// together.
bool SameReadBack(const segra::ReadBack& a, const segra::ReadBack& b) {
  if (a.bars.size() != b.bars.size() || a.placements.size() != b.placements.size()) return false;
  if (a.total_waste != b.total_waste) return false;
  for (size_t k = 0; k < a.bars.size(); ++k) {
    const segra::ReadBackBar &x = a.bars[k], &y = b.bars[k];
    if (x.stock_index != y.stock_index || x.waste != y.waste || x.pieces.size() != y.pieces.size()) return false;
    for (size_t j = 0; j < x.pieces.size(); ++j) {
      const segra::ReadBackPiece &p = x.pieces[j], &q = y.pieces[j];
      if (p.piece_index != q.piece_index || p.mirrored != q.mirrored || p.reversed != q.reversed ||
          p.swapped != q.swapped)
        return false;
    }
  }
  for (size_t i = 0; i < a.placements.size(); ++i)
    if (a.placements[i].bar != b.placements[i].bar || a.placements[i].stock_index != b.placements[i].stock_index)
      return false;
  return true;
}

}  // namespace

// Reads the input as a script: each turn draws an index and an operation, so setters, getters and
// runs come in any order and settings carry over from one run to the next. The loop starts at most
// three runs, and the end adds one or two when it made fewer, so an input costs four runs at most.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Harness h;
  segra::TSegra& e = h.engine;
  // Set before the first step, so that no run can finish without its plan being checked.
  e.OnFinish = {[](void* d) {
                  auto& h = *static_cast<Harness*>(d);
                  h.CheckPlan("OnFinish");
                },
                &h};
  int runs = 0;
  while (in.remaining_bytes() > 0) {
    // The counts go up to 8 stock bars and 14 parts, so an index from -1 to 14 also falls before
    // the first record and past the last.
    const int idx = in.ConsumeIntegralInRange<int>(-1, 14);
    switch (in.ConsumeIntegralInRange<int>(0, 21)) {
      case 0: e.SetStockCount(in.ConsumeIntegralInRange<int>(-1, 8)); break;
      case 1: e.SetStock(idx, Length(in), in.ConsumeIntegral<int>()); break;
      case 2: e.SetPartCount(in.ConsumeIntegralInRange<int>(-1, 14)); break;
      case 3: {
        const int32_t length = Length(in);
        const double a1 = Angle(in);
        e.SetPart(idx, length, a1, Angle(in), in.ConsumeIntegral<int>());
        break;
      }
      case 4: e.SetSawWidth(in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 12) : Length(in)); break;
      case 5: e.SetProfileHeight(in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 200) : Length(in)); break;
      case 6: e.SetSeed(in.ConsumeIntegral<int>()); break;
      case 7: e.SetEffortLevel(in.ConsumeIntegralInRange<int>(-1, 30)); break;
      case 8: e.SetObjective(in.ConsumeIntegralInRange<int>(-1, 3)); break;
      case 9: e.SetMaxPartsPerBar(in.ConsumeIntegralInRange<int>(-1, 5)); break;
      case 10: {
        const int a = in.ConsumeIntegralInRange<int>(-1, 3000);
        // With a at 500 the upper bound lies between 499 and 3500, so equal bounds and bounds in
        // the wrong order are tried too.
        e.SetForbiddenLeftover(a, a + in.ConsumeIntegralInRange<int>(-1, 3000));
        break;
      }
      case 11: e.SetJointAllowance(Real(in)); break;
      case 12: {
        static const double kTolerances[] = {0.0, 1e-9, 1e-5, 1e-3, 0.1, 0.49, -1.0};
        e.SetTolerance(kTolerances[in.ConsumeIntegralInRange<int>(0, 6)]);
        break;
      }
      case 13:
        e.SetOrientations(in.ConsumeIntegralInRange<int>(0, 2), in.ConsumeIntegralInRange<int>(0, 1),
                          in.ConsumeIntegralInRange<int>(0, 1));
        break;
      case 14: {
        const int32_t min = Length(in);
        const int32_t step = in.ConsumeIntegralInRange<int32_t>(0, 500);
        const int32_t count = in.ConsumeIntegralInRange<int32_t>(-1, 20);
        // Worked out in 64 bits and capped at kMax below, since a minimum near the limit plus 20
        // steps of 500 would overflow. From a minimum of 1000 and a step of 100, a count of -1
        // gives a maximum of 900, which is no search.
        const int64_t max = int64_t{min} + int64_t{step} * count;
        e.SetLengthSearch(min, static_cast<int32_t>(std::min<int64_t>(max, kMax)), step);
        break;
      }
      case 15: e.SetPartGroup(idx, in.ConsumeIntegralInRange<int>(-2, 3)); break;
      case 16: e.SetPartValue(idx, Real(in)); break;
      case 17: e.SetStockGroup(idx, in.ConsumeIntegralInRange<int>(-2, 3)); break;
      case 18: e.SetStockCost(idx, Real(in)); break;
      case 19: {
        // Outside a run the plan is gone: the getters give nothing.
        int count = -1, si = -1, sid = -1, pi = -1, m = -1, r = -1, s = -1, pid = -1;
        double w = -1;
        e.GetBarCount(count);
        if (count != 0) Fail("GetBarCount gives a plan outside OnFinish");
        // The results of these calls are not looked at; they are made with indices that may be out
        // of range, to show that the getters cope with them.
        e.GetBarPartCount(idx, count, si, sid);
        e.GetBarPart(idx, idx, si, pi, m, r, s, sid, pid);
        e.GetBarWaste(idx, w, si, sid);
        int bar = 0, id = 0;
        e.GetPartPlacement(idx, bar, id, si, sid);
        int length = 0;
        double a1 = 0, a2 = 0;
        e.GetPart(idx, length, a1, a2, id);
        e.GetStock(idx, length, id);
        e.GetPartCount(count);
        break;
      }
      case 20:
        // Installs both callbacks for the runs that follow; runs before this step go without them.
        // While bars are still being made the plan must not be readable, so the bar count has to
        // come back as 0.
        e.OnNewBar = {[](void* d) {
                        auto& h = *static_cast<Harness*>(d);
                        int count = -1;
                        h.engine.GetBarCount(count);
                        if (count != 0) Fail("GetBarCount gives a plan during a run");
                        // Calls into a running engine change nothing.
                        h.engine.SetPartCount(0);
                        h.engine.SetStockCount(0);
                        // A call from inside a run must return without starting a second run in
                        // the first.
                        h.engine.Optimize();
                      },
                      &h};
        e.OnAfterLengthSearched = {[](void* d) {
                                     auto& h = *static_cast<Harness*>(d);
                                     // Unlike in OnNewBar the plan is readable here, so each
                                     // searched length gets the full check. The SetPartCount after
                                     // it must have no effect on the run in progress.
                                     h.CheckPlan("OnAfterLengthSearched");
                                     h.engine.SetPartCount(0);
                                   },
                                   &h};
        break;
      default:
        if (runs < 3 && h.InRange()) {
          ++runs;
          h.Run();
        }
        break;
    }
  }
  // An input whose steps never asked for a run still gets one here.
  if (runs < 3 && h.InRange()) {
    const bool search = e.length_search_min >= 1 && e.length_search_min <= e.length_search_max;
    h.Run();
    // The same input and seed give the same plan. (A search replaces the
    // stock list, so the second run would solve another problem.)
    if (!search) {
      // A copy, because the next Run clears h.last before it fills it again.
      const segra::ReadBack first = h.last;
      h.Run();
      if (!SameReadBack(first, h.last)) Fail("two runs of the same input gave different plans");
    }
  }
  return 0;
}
