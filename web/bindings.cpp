// The module the page loads: the job and settings helpers through embind, and
// the run as a plain C function that the worker calls with ccall's async mode.
//
// The run cannot be an embind function: it pauses (Asyncify) to let the
// worker receive a stop message, and embind here has no way to hand a paused
// call's result back; ccall's async mode returns a promise of it.

#include <emscripten.h>
#include <emscripten/bind.h>

#include <cstdlib>
#include <cstring>

#include "job_tables.h"
#include "solve_run.h"

namespace {

// Each progress event, to the worker's handler.
EM_JS(void, segra_web_progress, (const char* event_json), {
  if (Module["onSegraProgress"]) Module["onSegraProgress"](UTF8ToString(event_json));
});

// The engine runs on the worker's only thread, so a stop message posted by
// the page waits in the worker's queue. This hands the thread back to the
// event loop for one turn (the wasm stack is saved and restored by Asyncify),
// then asks whether a stop arrived meanwhile.
EM_ASYNC_JS(int, segra_web_stop_requested, (), {
  await new Promise(resolve => setTimeout(resolve, 0));
  return Module["segraStopRequested"] && Module["segraStopRequested"]() ? 1 : 0;
});

// A turn of the event loop costs a millisecond or more: taken at most this
// often, it keeps a stop prompt without slowing the run.
constexpr double kYieldIntervalMs = 100.0;

// The last run's plan, for the files the page asks for afterwards.
segra::io::Plan last_plan;

char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

// The answer of segra::web::SolveJob as a C string the caller frees.
extern "C" EMSCRIPTEN_KEEPALIVE char* segra_web_solve(const char* job_json) {
  double last_yield = emscripten_get_now();
  segra::web::RunHooks hooks;
  hooks.progress = [](const std::string& event) { segra_web_progress(event.c_str()); };
  hooks.stop = [&last_yield]() {
    const double now = emscripten_get_now();
    if (now - last_yield < kYieldIntervalMs) return false;
    last_yield = now;
    return segra_web_stop_requested() != 0;
  };
  segra::web::RunResult result = segra::web::SolveJob(job_json, hooks);
  last_plan = std::move(result.plan);
  return Copy(result.answer);
}

// A file of the last run's plan (segra::web::PlanFile) as a C string the caller frees.
extern "C" EMSCRIPTEN_KEEPALIVE char* segra_web_plan_file(const char* kind) {
  return Copy(segra::web::PlanFile(last_plan, kind));
}

EMSCRIPTEN_BINDINGS(segra_web) {
  emscripten::function("settingsTable", &segra::web::SettingsTableJson);
  emscripten::function("openJob", &segra::web::OpenJob);
  emscripten::function("buildJob", &segra::web::BuildJob);
}
