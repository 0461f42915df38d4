#include "run.h"

#include <exception>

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

// Under the lock: a pending Ctrl-C, then the caller's function. Returns true
// when the run is to stop.
bool CallBack(RunState& state, const io::ProgressEvent& event) {
  py::gil_scoped_acquire lock;
  try {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (state.progress->is_none()) return false;
    const py::object answer = (*state.progress)(ProgressDict(event));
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

}  // namespace

py::dict ProgressDict(const io::ProgressEvent& event) {
  py::dict d;
  d["kind"] = event.kind == io::ProgressEvent::kStrategy ? "strategy" : "bar";
  d["strategies_started"] = event.strategies_started;
  d["strategy"] = event.last_finished >= 0 ? py::object(py::int_(event.last_finished)) : py::none();
  d["strategy_name"] = event.last_finished >= 0 ? py::object(py::str(event.last_finished_name)) : py::none();
  d["bars_built"] = event.bars_built;
  d["elapsed_seconds"] = event.elapsed_seconds;
  return d;
}

io::Plan SolveFromPython(const io::Problem& problem, const py::object& progress) {
  RunState state;
  state.progress = &progress;
  const io::ProgressCallback on_event = [&state](const io::ProgressEvent& event) {
    if (state.stop) return;
    if (event.kind == io::ProgressEvent::kBar && event.elapsed_seconds - state.last_call < kBarEventInterval)
      return;
    state.last_call = event.elapsed_seconds;
    state.stop = CallBack(state, event);
  };
  const io::StopRequest stop = [&state] { return state.stop; };
  io::Plan plan;
  {
    py::gil_scoped_release unlocked;
    plan = io::Solve(problem, on_event, stop);
  }
  if (state.error) std::rethrow_exception(state.error);
  return plan;
}

}  // namespace segra::python
