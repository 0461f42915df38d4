#include "solve_run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "check.h"
#include "diagram.h"
#include "job_outputs.h"
#include "materials.h"
#include "formats.h"
#include "offcuts.h"
#include "plan.h"
#include "number_style.h"
#include "purchase.h"
#include "saw_list.h"

namespace segra::web {

using nlohmann::json;
using namespace segra::io;

namespace {

// Bar events come by the thousand; the page's progress line needs a few a second.
constexpr double kBarEventInterval = 0.1;

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string Hex(uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

// Coordinates to a hundredth of a pixel: the drawing gains nothing finer and
// a 20000-piece diagram stays a few megabytes.
double Px(double v) { return std::round(v * 100.0) / 100.0; }

json BoundValue(const PlanBound& b) {
  if (b.kind == BoundKind::kNone) return nullptr;
  return b.value;
}

json ProgressJson(const ProgressEvent& e, int decimals) {
  return {{"text", DescribeProgress(e, decimals, e.elapsed_seconds)},
          {"kind", e.kind == ProgressEvent::kStrategy ? "strategy" : "bar"},
          {"strategy", e.strategy},
          {"strategy_name", e.strategy_name},
          {"position", e.strategy_position},
          {"count", e.strategy_count},
          {"pass", e.pass},
          {"passes", e.passes},
          {"best_bars", e.best_bars},
          {"best_unplaced", e.best_unplaced},
          {"bound", BoundValue(e.lower_bound)},
          {"seconds", e.elapsed_seconds}};
}

// A JSON string, invalid UTF-8 replaced.
std::string Quoted(const std::string& text) { return Dump(json(text)); }

void Number(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, Px(v));
  out.append(buf, r.ptr);
}

// The diagram as shapes and texts, drawn by the page a few bars at a time.
// Written by hand: a 20000-piece plan has some 50000 shapes, and building a
// JSON object for each would take longer than the run's last steps.
std::string DiagramJson(const Diagram& d) {
  std::string out = "{\"width\":";
  Number(out, d.width);
  out += ",\"height\":";
  Number(out, d.height);
  out += ",\"shapes\":[";
  for (size_t k = 0; k < d.shapes.size(); ++k) {
    const Shape& s = d.shapes[k];
    if (k > 0) out += ',';
    out += "{\"k\":" + std::to_string(static_cast<int>(s.kind)) + ",\"b\":" + std::to_string(s.bar) +
           ",\"i\":" + std::to_string(s.piece) + ",\"c\":" + std::to_string(s.color) + ",\"f\":\"" +
           Hex(ShapeFill(s)) + "\",\"s\":\"" + Hex(ShapeStroke(s)) + "\",\"t\":" + Quoted(s.tooltip) + ",\"p\":[";
    for (size_t i = 0; i < s.polygon.size(); ++i) {
      if (i > 0) out += ',';
      Number(out, s.polygon[i].x);
      out += ',';
      Number(out, s.polygon[i].y);
    }
    out += "]}";
  }
  out += "],\"texts\":[";
  for (size_t k = 0; k < d.texts.size(); ++k) {
    const Text& t = d.texts[k];
    if (k > 0) out += ',';
    out += "{\"x\":";
    Number(out, t.at.x);
    out += ",\"y\":";
    Number(out, t.at.y);
    out += ",\"a\":" + std::to_string(static_cast<int>(t.anchor)) + ",\"b\":" + (t.bold ? "true" : "false") +
           ",\"s\":";
    Number(out, t.size);
    out += ",\"t\":" + Quoted(t.text) + "}";
  }
  return out + "]}";
}

// One entry per cut-list line that the plan cuts, with the colour its pieces
// are drawn in.
json LegendJson(const Diagram& d, const Problem& problem, const Plan& plan) {
  std::map<int, json> lines;
  for (const Shape& s : d.shapes) {
    if (s.kind != ShapeKind::kPiece || s.color < 0 || lines.count(s.color)) continue;
    if (s.color >= static_cast<int>(problem.pieces.size())) continue;
    const PieceSpec& p = problem.pieces[static_cast<size_t>(s.color)];
    lines[s.color] = {{"line", s.color + 1},
                      {"label", p.label},
                      {"length", FormatLength(p.length, plan.decimals)},
                      {"quantity", p.quantity},
                      {"fill", Hex(ShapeFill(s))}};
  }
  json out = json::array();
  for (auto& [line, entry] : lines) out.push_back(std::move(entry));
  return out;
}

json SummaryJson(const Plan& plan) {
  // As the report prints them: scrap and kept offcuts apart, the waste
  // percentage the scrap's.
  const NumberStyle style = StyleOf(plan);
  return {{"bars", plan.bars.size()},
          {"pieces_placed", plan.pieces_placed},
          {"pieces_unplaced", plan.unplaced.size()},
          {"stock_used", PrintLength(style, double(plan.stock_used))},
          {"parts_length", PrintLength(style, double(plan.parts_length))},
          {"waste", PrintMeasure(style, plan.total_waste)},
          {"waste_percent", plan.waste_percent},
          {"offcuts", PrintMeasure(style, plan.offcut_length)},
          {"offcuts_kept", plan.offcut_length > 0},
          {"scrap", PrintMeasure(style, plan.scrap_length)},
          {"cost", plan.total_cost},
          {"strategy", plan.best_strategy_name},
          {"bound_kind", plan.lower_bound.kind == BoundKind::kNone ? "" : plan.lower_bound.source},
          {"gap_percent", plan.lower_bound.kind == BoundKind::kNone ? json(nullptr) : json(plan.lower_bound.gap_percent)},
          {"saw", SawFiguresText(plan)},
          {"materials", MaterialTotalsText(plan)}};
}

}  // namespace

RunResult SolveJob(const std::string& job_json, const RunHooks& hooks) {
  Problem problem;
  InputError error;
  std::istringstream in(job_json);
  if (!ReadProblemJson(in, "job", problem, error) || !ValidateProblem(problem, error))
    return {Dump({{"ok", false},
                  {"errors", json::array({{{"where", "job"},
                                           {"line", error.line},
                                           {"field", error.field},
                                           {"message", error.message},
                                           {"text", error.Describe()}}})}}),
            {}};

  const int decimals = problem.settings.decimals;
  double last_bar_event = -1.0;
  bool stopped = false;
  const ProgressCallback progress = [&](const ProgressEvent& e) {
    if (!hooks.progress) return;
    if (e.kind == ProgressEvent::kBar && e.elapsed_seconds - last_bar_event < kBarEventInterval) return;
    if (e.kind == ProgressEvent::kBar) last_bar_event = e.elapsed_seconds;
    hooks.progress(Dump(ProgressJson(e, decimals)));
  };
  const StopRequest stop = [&]() {
    if (!stopped && hooks.stop && hooks.stop()) stopped = true;
    return stopped;
  };
  const auto start = std::chrono::steady_clock::now();
  // The page's worker has one thread: the materials run one after another.
  const Plan plan = SolveJob(problem, progress, stop, 1);
  const auto solved = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(solved - start).count();
  // A plan its own check refuses is the engine's fault: nothing of it is shown
  // or offered for download.
  if (!plan.faults.empty())
    return {Dump({{"ok", false},
                  {"internal", true},
                  {"errors", json::array({{{"where", "plan"}, {"text", DescribeFaults(plan)}}})}}),
            {}};

  const Diagram diagram = LayoutDiagram(plan);
  json answer = {{"ok", true},
                 {"stopped", stopped},
                 {"seconds", seconds},
                 {"check", WindowBreaks(plan)},
                 {"summary", SummaryJson(plan)},
                 {"bound", DescribeBound(plan)},
                 {"optimality", DescribeOptimality(plan)},
                 {"legend", LegendJson(diagram, problem, plan)},
                 {"diagram", nullptr}};
  answer["output_seconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - solved).count();
  // The diagram goes in last, as text: see DiagramJson.
  std::string text = Dump(answer);
  const std::string slot = "\"diagram\":null";
  text.replace(text.find(slot), slot.size(), "\"diagram\":" + DiagramJson(diagram));
  return {std::move(text), plan};
}

std::string PlanFile(const io::Plan& plan, const std::string& kind) {
  if (kind == "purchase") return PurchaseListText(plan);
  if (kind == "saw_list") return SawListText(plan);
  if (kind == "saw_list_csv") return SawListCsv(plan);
  if (kind == "offcuts") return OffcutsCsv(plan);
  std::ostringstream out;
  if (kind == "json") WritePlanJson(out, plan);
  else if (kind == "csv") WritePlanCsv(out, plan);
  else if (kind == "svg") WritePlanSvg(out, plan);
  else if (kind == "report") WriteTextReport(out, plan);
  return out.str();
}

}  // namespace segra::web
