#pragma once
// One run of the engine for the page: a job JSON in, everything the page
// shows out (the plan JSON, its check, the summary, the diagram as shapes, the
// SVG, CSV and text report), progress passed out and a stop request taken in.

#include <functional>
#include <string>

#include "plan.h"

namespace segra::web {

struct RunHooks {
  // Called with each progress event as JSON (strategy events always, bar
  // events at most every tenth of a second).
  std::function<void(const std::string& event_json)> progress;
  // Asked after every progress event; true ends the run at the engine's next
  // check with the best plan found so far.
  std::function<bool()> stop;
};

struct RunResult {
  // {"ok": false, "errors": [...]} for a job the reader refuses (as BuildJob
  // words it), otherwise {"ok": true, "stopped", "seconds" (the run),
  // "output_seconds" (what follows it), "check", "summary", "bound",
  // "optimality", "diagram", "legend"}: what the page shows at once. The plan
  // is checked against the job (io::CheckPlan): one whose cuts it refuses
  // gives {"ok": false, "internal": true, "errors": [{"where": "plan",
  // "text"}]} and no plan; "check" lists the bars that break the leftover
  // window, which the strategies may do.
  std::string answer;
  io::Plan plan;  // for the files written on request (PlanFile)
};

RunResult SolveJob(const std::string& job_json, const RunHooks& hooks);

// One file of the plan, as the tool writes it: "json", "csv", "svg",
// "report" (text), "purchase" (the purchase list, text), "saw_list" (text),
// "saw_list_csv", "offcuts" (the kept offcuts as stock CSV); "" for another kind.
std::string PlanFile(const io::Plan& plan, const std::string& kind);

}  // namespace segra::web
