#include "run.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "materials.h"

namespace py = pybind11;

namespace segra::python {

namespace {

// Bar events come by the thousand; taking the interpreter's lock for each
// would make a busy second thread slow the engine down (every take may wait a
// whole switch interval), so they reach Python at most this often.
constexpr double kBarEventInterval = 0.1;

struct RunState {
  const py::object* progress = nullptr;
  bool stop = false;
  std::exception_ptr error;  // raised by the progress function, other than KeyboardInterrupt
  double last_call = -1.0;
};

// Under the lock: a pending Ctrl-C, then the caller's function when there is
// an event for it. Returns true when the run is to stop.
bool CallBack(RunState& state, const io::ProgressEvent* event, int decimals) {
  py::gil_scoped_acquire lock;
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!event) return false;
    const py::object answer = (*state.progress)(ProgressDict(*event, decimals));
    // Only False stops: a function that returns nothing (None) lets it run.
    return answer.ptr() == Py_False;
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_KeyboardInterrupt)) state.error = std::current_exception();
    return true;
  } catch (...) {
    state.error = std::current_exception();
    return true;
  }
}

// A length of the event in the user's unit, as the plan gives it.
py::object UserLength(int64_t engine_units, int decimals) {
  if (decimals == 0) return py::int_(engine_units);
  return py::float_(static_cast<double>(engine_units) / std::pow(10.0, decimals));
}

}  // namespace

py::dict ProgressDict(const io::ProgressEvent& e, int decimals) {
  const auto number_or_none = [](int n) { return n >= 0 ? py::object(py::int_(n)) : py::none(); };
  py::dict d;
  d["kind"] = e.kind == io::ProgressEvent::kStrategy ? "strategy" : "bar";
  d["strategies_started"] = e.strategies_started;
  d["strategy"] = number_or_none(e.strategy);
  d["strategy_name"] = e.strategy >= 0 ? py::object(py::str(e.strategy_name)) : py::none();
  d["strategy_position"] = e.strategy_position;
  d["strategy_count"] = e.strategy_count;
  d["pass"] = e.pass;
  d["passes"] = e.passes;
  d["last_finished"] = number_or_none(e.last_finished);
  d["last_finished_name"] = e.last_finished >= 0 ? py::object(py::str(e.last_finished_name)) : py::none();
  d["bars_built"] = e.bars_built;
  if (e.best_bars >= 0) {
    py::dict best;
    best["bars"] = e.best_bars;
    best["unplaced"] = e.best_unplaced;
    best["stock_used"] = UserLength(e.best_stock_used, decimals);
    best["cost"] = e.best_cost;
    d["best"] = best;
  } else {
    d["best"] = py::none();
  }
  d["lower_bound"] = LowerBoundValue(e.lower_bound, decimals);
  d["lower_bound_kind"] = LowerBoundKind(e.lower_bound);
  d["elapsed_seconds"] = e.elapsed_seconds;
  return d;
}

py::object LowerBoundValue(const io::PlanBound& b, int decimals) {
  switch (b.kind) {
    case io::BoundKind::kNone: return py::none();
    case io::BoundKind::kBars: return py::int_(static_cast<int64_t>(std::llround(b.value)));
    case io::BoundKind::kStockLength:
      if (b.value == std::floor(b.value)) return UserLength(static_cast<int64_t>(b.value), decimals);
      return py::float_(b.value / std::pow(10.0, decimals));
    case io::BoundKind::kStockCost: return py::float_(b.value);
  }
  return py::none();
}

py::object LowerBoundKind(const io::PlanBound& b) {
  switch (b.kind) {
    case io::BoundKind::kNone: return py::none();
    case io::BoundKind::kBars: return py::str("bars");
    case io::BoundKind::kStockLength: return py::str("stock_length");
    case io::BoundKind::kStockCost: return py::str("cost");
  }
  return py::none();
}

io::Plan SolveFromPython(const io::Problem& problem, const py::object& progress) {
  RunState state;
  state.progress = &progress;
  const int decimals = problem.settings.decimals;
  const bool watched = !progress.is_none();
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Bar events are passed on at most every interval; strategy events always.
  const io::ProgressCallback on_event = [&](const io::ProgressEvent& event) {
    if (state.stop) return;
    if (event.kind == io::ProgressEvent::kBar && event.elapsed_seconds - state.last_call < kBarEventInterval)
      return;
    state.last_call = event.elapsed_seconds;
    state.stop = CallBack(state, &event, decimals);
  };
  // Without a progress function, Ctrl-C is still looked for as often. The
  // events then carry nothing for Python, so none are built: segra_io skips
  // the bound it computes before the run for a display.
  const io::StopRequest stop = [&]() {
    if (!state.stop && !watched && seconds() - state.last_call >= kBarEventInterval) {
      state.last_call = seconds();
      state.stop = CallBack(state, nullptr, decimals);
    }
    return state.stop;
  };
  io::Plan plan;
  {
    py::gil_scoped_release unlocked;
    // One run at a time: the progress function is the interpreter's.
    plan = io::SolveJob(problem, watched ? on_event : io::ProgressCallback{}, stop, 1);
  }
  if (state.error) std::rethrow_exception(state.error);
  // A plan the independent check refuses is never handed out.
  if (!plan.faults.empty()) throw std::runtime_error(io::DescribeFaults(plan));
  return plan;
}

}  // namespace segra::python
