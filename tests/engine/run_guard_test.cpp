// What callbacks may and may not do to a run in progress: calls into the
// engine from an event change nothing, a callback that throws leaves the
// engine at rest, and a stop request ends the run with a sound plan.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plan_check.h"
#include "run_state.h"
#include "engine.h"
#include "segra.h"

namespace segra {
namespace {

enum class Job { kGroups, kSearch };
enum class Event { kNewStrategy, kNewBar, kAfterLengthSearched, kFinish };

const char* Name(Event e) {
  switch (e) {
    case Event::kNewStrategy: return "OnNewStrategy";
    case Event::kNewBar: return "OnNewBar";
    case Event::kAfterLengthSearched: return "OnAfterLengthSearched";
    case Event::kFinish: return "OnFinish";
  }
  return "";
}

// Two stock groups and mitred pieces, so that the run goes through the group
// loop and the angle-adjusted variant; or a search over three stock lengths.
void Load(TSegra& e, Job job) {
  e.SetPartCount(8);
  for (int i = 0; i < 8; ++i) e.SetPart(i, 300 + 100 * (i % 4), i % 3 == 0 ? 45 : 90, 90, 10 + i);
  e.SetSawWidth(3);
  e.SetProfileHeight(20);
  if (job == Job::kGroups) {
    e.SetStockCount(4);
    for (int i = 0; i < 4; ++i) e.SetStock(i, i < 2 ? 1000 : 1500, 20 + i);
    e.SetStockGroup(2, 1);
    e.SetStockGroup(3, 1);
  } else {
    e.SetStockCount(1);
    e.SetStock(0, 1000, 20);
    e.SetLengthSearch(1000, 1200, 100);
  }
}

std::string Describe(const ReadBack& plan) {
  std::string s;
  for (const ReadBackBar& bar : plan.bars) {
    s += '[';
    s += std::to_string(bar.stock_index);
    s += ':';
    for (const ReadBackPiece& p : bar.pieces) {
      s += ' ';
      s += std::to_string(p.piece_index) + std::to_string(p.mirrored) + std::to_string(p.reversed) +
           std::to_string(p.swapped);
    }
    s += ']';
  }
  return s;
}

// Where a callback acts: on the on_call-th raise of the event, in the job.
struct Point {
  Job job;
  Event event;
  int on_call;
};

// Wires all four events to one handler that reads the plan in OnFinish and
// calls `action` on the chosen event's `on_call`-th raise.
struct Harness {
  TSegra engine;
  Event event = Event::kFinish;
  int on_call = 1;
  std::function<void(TSegra&)> action;
  int calls[4] = {0, 0, 0, 0};
  int finishes = 0;
  std::string plan;         // read in OnFinish before the action
  std::string plan_after;   // and after it
  std::vector<std::string> violations;
  int unplaced = -1;  // pieces the plan read in OnFinish leaves out

  explicit Harness(const Point& point) : Harness(point.job) {
    event = point.event;
    on_call = point.on_call;
  }

  explicit Harness(Job job) {
    Load(engine, job);
    engine.OnNewStrategy = {[](void* d) { static_cast<Harness*>(d)->Raised(Event::kNewStrategy); }, this};
    engine.OnNewBar = {[](void* d) { static_cast<Harness*>(d)->Raised(Event::kNewBar); }, this};
    engine.OnAfterLengthSearched = {
        [](void* d) { static_cast<Harness*>(d)->Raised(Event::kAfterLengthSearched); }, this};
    engine.OnFinish = {[](void* d) { static_cast<Harness*>(d)->Raised(Event::kFinish); }, this};
  }

  void Raised(Event e) {
    const int n = ++calls[static_cast<int>(e)];
    if (e == Event::kFinish) {
      ++finishes;
      const ReadBack back = ReadPlanBack(engine);
      plan = Describe(back);
      violations = CheckReadBack(engine, back);
      unplaced = 0;
      for (const ReadBackPlacement& p : back.placements) unplaced += p.bar == -1 ? 1 : 0;
      for (const std::string& v : CheckSolution(engine, EngineOf(engine).Solution())) violations.push_back(v);
    }
    if (e == event && n == on_call && action) action(engine);
    if (e == Event::kFinish) plan_after = Describe(ReadPlanBack(engine));
  }
};

std::string UndisturbedPlan(Job job) {
  Harness h(job);
  h.engine.Optimize();
  return h.plan;
}

struct Call {
  const char* what;
  void (*call)(TSegra&);
};

const Call kCalls[] = {
    {"SetPartCount", [](TSegra& e) { e.SetPartCount(0); }},
    {"SetPart", [](TSegra& e) { e.SetPart(0, 1, 90, 90, 99); }},
    {"SetStockCount", [](TSegra& e) { e.SetStockCount(0); }},
    {"SetStock", [](TSegra& e) { e.SetStock(0, 1, 99); }},
    {"settings", [](TSegra& e) {
       e.SetSawWidth(50);
       e.SetProfileHeight(1);
       e.SetSeed(12345);
       e.SetEffortLevel(200);
       e.SetObjective(2);
       e.SetMaxPartsPerBar(1);
       e.SetForbiddenLeftover(1, 900);
       e.SetJointAllowance(40);
       e.SetTolerance(0.5);
       e.SetOrientations(0, 0, 0);
       e.SetLengthSearch(1, 5000, 1);
     }},
    {"record groups, values and costs", [](TSegra& e) {
       e.SetPartGroup(0, 3);
       e.SetPartValue(0, 9.0);
       e.SetStockGroup(0, 7);
       e.SetStockCost(0, 9.0);
     }},
    {"Optimize", [](TSegra& e) { e.Optimize(); }},
};

// Whatever a callback calls, the run plans exactly what it would have planned
// undisturbed, OnFinish is raised once, and the input is as the caller left it.
TEST(RunGuard, CallsFromEventsChangeNothing) {
  const Point points[] = {
      {Job::kGroups, Event::kNewStrategy, 3}, {Job::kGroups, Event::kNewBar, 2},
      {Job::kGroups, Event::kFinish, 1},      {Job::kSearch, Event::kNewStrategy, 2},
      {Job::kSearch, Event::kAfterLengthSearched, 1}, {Job::kSearch, Event::kFinish, 1},
  };
  for (const auto& point : points) {
    const std::string expected = UndisturbedPlan(point.job);
    ASSERT_FALSE(expected.empty());
    for (const Call& call : kCalls) {
      SCOPED_TRACE(std::string(call.what) + " from " + Name(point.event));
      Harness h(point);
      h.action = call.call;
      h.engine.Optimize();
      ASSERT_GE(h.calls[static_cast<int>(point.event)], point.on_call);
      EXPECT_EQ(h.finishes, 1);
      EXPECT_EQ(h.plan, expected);
      EXPECT_EQ(h.plan_after, expected);
      EXPECT_TRUE(h.violations.empty()) << h.violations.front();
      EXPECT_EQ(h.engine.parts.count, 8);
      int length = 0, id = 0;
      double a1 = 0, a2 = 0;
      h.engine.GetPart(0, length, a1, a2, id);
      EXPECT_EQ(length, 300);
      EXPECT_EQ(h.engine.parts[0].group, 0);
      EXPECT_EQ(h.engine.saw_width, 3);
      EXPECT_EQ(h.engine.seed, 0);
      EXPECT_EQ(h.engine.effort_level, 1);
      EXPECT_EQ(h.engine.length_search_min, 0);  // consumed by the run, not set again
      if (point.job == Job::kGroups) {
        EXPECT_EQ(h.engine.stock.count, 4);
        EXPECT_EQ(h.engine.stock[0].length, 1000);
        EXPECT_EQ(h.engine.stock[0].group, 0);
      }
    }
  }
}

// During a run the plan is not the caller's to read: the placement of a
// piece reads as unplaced, as the other getters give no bars.
TEST(RunGuard, PlacementsReadAsUnplacedDuringARun) {
  Harness h(Job::kGroups);
  int placed_during_run = 0;
  h.event = Event::kNewBar;
  h.on_call = 3;  // by then the kept plan holds bars
  h.action = [&](TSegra& e) {
    for (int i = 0; i < 8; ++i) {
      int bar = 7, id = 7, stock_index = 7, stock_id = 7;
      e.GetPartPlacement(i, bar, id, stock_index, stock_id);
      EXPECT_EQ(id, 10 + i);
      if (bar != -1 || stock_index != -1 || stock_id != -1) ++placed_during_run;
    }
  };
  h.engine.Optimize();
  EXPECT_EQ(placed_during_run, 0);
}

// A callback that throws ends the run there. The exception reaches the caller;
// the engine is left at rest with no plan and the caller's stock list, takes
// settings again and plans the next run as a fresh engine would.
TEST(RunGuard, ThrowingCallbackLeavesTheEngineAtRest) {
  const Point points[] = {
      {Job::kGroups, Event::kNewStrategy, 4}, {Job::kGroups, Event::kNewBar, 2},
      {Job::kGroups, Event::kFinish, 1},      {Job::kSearch, Event::kNewBar, 3},
      {Job::kSearch, Event::kAfterLengthSearched, 2}, {Job::kSearch, Event::kFinish, 1},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(Name(point.event));
    Harness h(point);
    h.action = [](TSegra&) { throw std::runtime_error("from the callback"); };
    EXPECT_THROW(h.engine.Optimize(), std::runtime_error);
    TSegra& e = h.engine;
    EXPECT_TRUE(e.idle);
    EXPECT_FALSE(e.Running());
    int bars = -1;
    e.GetBarCount(bars);
    EXPECT_EQ(bars, 0);
    EXPECT_TRUE(EngineOf(e).Solution().bars.empty());
    EXPECT_FALSE(EngineOf(e).Solution().HasMaps());
    int bar = 7, id = 7, stock_index = 7, stock_id = 7;
    e.GetPartPlacement(0, bar, id, stock_index, stock_id);
    EXPECT_EQ(bar, -1);
    EXPECT_EQ(e.length_search_min, 0);
    EXPECT_EQ(e.stock.count, point.job == Job::kGroups ? 4 : 1);  // the caller's list
    EXPECT_EQ(e.stock[0].length, 1000);

    e.SetSawWidth(4);
    EXPECT_EQ(e.saw_width, 4);
    e.SetSawWidth(3);
    if (point.job == Job::kSearch) e.SetLengthSearch(1000, 1200, 100);
    h.action = nullptr;
    h.finishes = 0;
    e.Optimize();
    EXPECT_EQ(h.finishes, 1);
    EXPECT_EQ(h.plan, UndisturbedPlan(point.job));
  }
}

// A stop request from a callback ends the run at the next checkpoint: no
// further bar is started, OnFinish still comes once with a sound plan, and
// the next run is not stopped by it.
TEST(RunGuard, RequestStopEndsTheRunWithASoundPlan) {
  const Point points[] = {
      {Job::kGroups, Event::kNewStrategy, 1},
      {Job::kGroups, Event::kNewBar, 3},
      {Job::kSearch, Event::kNewBar, 2},
      {Job::kSearch, Event::kAfterLengthSearched, 1},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(Name(point.event));
    Harness h(point);
    int bars_at_request = -1;
    h.action = [&](TSegra& e) {
      bars_at_request = h.calls[static_cast<int>(Event::kNewBar)];
      e.RequestStop();
    };
    h.engine.Optimize();
    ASSERT_NE(bars_at_request, -1);
    EXPECT_EQ(h.calls[static_cast<int>(Event::kNewBar)], bars_at_request);  // no bar started after it
    EXPECT_EQ(h.finishes, 1);
    EXPECT_TRUE(h.violations.empty()) << h.violations.front();
    if (point.event == Event::kAfterLengthSearched) {
      EXPECT_EQ(h.calls[static_cast<int>(Event::kAfterLengthSearched)], 1);  // no further candidate
      EXPECT_FALSE(h.plan.empty());  // the first candidate's plan is kept
    }

    if (point.job == Job::kSearch) h.engine.SetLengthSearch(1000, 1200, 100);
    h.action = nullptr;
    h.engine.Optimize();
    EXPECT_EQ(h.plan, UndisturbedPlan(point.job));
  }
}

// Another thread may ask for the stop: here while the run waits inside its
// first OnNewBar, so that the request surely arrives during the run.
TEST(RunGuard, RequestStopFromAnotherThread) {
  Harness h(Job::kGroups);
  std::mutex m;
  std::condition_variable cv;
  bool in_bar = false, requested = false;
  h.event = Event::kNewBar;
  h.on_call = 1;
  h.action = [&](TSegra&) {
    std::unique_lock<std::mutex> lock(m);
    in_bar = true;
    cv.notify_all();
    cv.wait(lock, [&] { return requested; });
  };
  std::thread stopper([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return in_bar; });
    h.engine.RequestStop();
    requested = true;
    cv.notify_all();
  });
  h.engine.Optimize();
  stopper.join();
  EXPECT_EQ(h.calls[static_cast<int>(Event::kNewBar)], 1);
  EXPECT_EQ(h.finishes, 1);
  EXPECT_TRUE(h.violations.empty()) << h.violations.front();
}

// The time limit ends the run like a stop request, wherever it falls (here
// an event outlasts it), and says so; a plan it cuts short still cuts every
// piece the stock can take. The length search keeps its best candidate.
TEST(RunGuard, TimeLimitEndsTheRunAndEveryPieceIsCut) {
  const Point points[] = {
      {Job::kGroups, Event::kNewStrategy, 1},
      {Job::kGroups, Event::kNewBar, 1},
      {Job::kGroups, Event::kNewBar, 3},
      {Job::kSearch, Event::kNewBar, 2},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(std::string(Name(point.event)) + " " + std::to_string(point.on_call));
    Harness h(point);
    h.action = [](TSegra&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    h.engine.SetTimeLimit(0.001);
    h.engine.Optimize();
    EXPECT_TRUE(h.engine.TimeLimitReached());
    EXPECT_EQ(h.finishes, 1);
    EXPECT_TRUE(h.violations.empty()) << h.violations.front();
    if (point.job == Job::kGroups) EXPECT_EQ(h.unplaced, 0) << h.plan;
  }
}

// A limit the run never reaches changes nothing.
// A caller's interrupt is asked by the strategies' own checks, so a run
// whose strategies raise no event (here: no handler but OnFinish) still ends
// when asked, before any strategy, its pieces laid by first fit; the next
// run, without it, is undisturbed.
TEST(RunGuard, InterruptIsAskedBetweenEvents) {
  Harness h(Job::kGroups);
  h.engine.OnNewStrategy = {};
  h.engine.OnNewBar = {};
  h.engine.OnAfterLengthSearched = {};
  int asked = 0;
  EngineOf(h.engine).SetInterrupt([&] {
    ++asked;
    return true;
  });
  h.engine.Optimize();
  EXPECT_GE(asked, 1);
  EXPECT_EQ(h.finishes, 1);
  for (const TStrategyStats& st : EngineOf(h.engine).StrategyStats())
    EXPECT_TRUE(st.placed_length == -1 && st.seconds < 0);  // no strategy ran
  EXPECT_EQ(h.unplaced, 0);
  EXPECT_TRUE(h.violations.empty()) << h.violations.front();

  EngineOf(h.engine).SetInterrupt({});
  h.engine.Optimize();
  EXPECT_EQ(h.plan, UndisturbedPlan(Job::kGroups));
}

TEST(RunGuard, TimeLimitNotReachedGivesTheSamePlan) {
  for (const Job job : {Job::kGroups, Job::kSearch}) {
    Harness h(job);
    h.engine.SetTimeLimit(3600);
    h.engine.Optimize();
    EXPECT_FALSE(h.engine.TimeLimitReached());
    EXPECT_EQ(h.plan, UndisturbedPlan(job));
  }
}

}  // namespace
}  // namespace segra
