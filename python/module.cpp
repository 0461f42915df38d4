// segra._segra: the job reader, the run and the plan writers of segra_io for
// Python. The package segra (segra/__init__.py) turns Python lists into the
// job JSON read here, so every check and message is the job reader's.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "check.h"
#include "formats.h"
#include "output_files.h"
#include "plan.h"
#include "purchase.h"
#include "run.h"
#include "settings.h"

namespace py = pybind11;
using namespace segra::io;

namespace segra::python {

namespace {

// A job read and validated; shared with the plans solved from it, which need
// its lists to name stock lines and to be checked.
struct Job {
  std::shared_ptr<const Problem> problem;
};

struct PlanHandle {
  std::shared_ptr<const Problem> problem;
  Plan plan;
};

// A whole engine length in the user's unit: an int without decimals, a float with.
py::object UserLength(int64_t engine_units, int decimals) {
  if (decimals == 0) return py::int_(engine_units);
  return py::float_(static_cast<double>(engine_units) / std::pow(10.0, decimals));
}

double UserReal(double engine_units, int decimals) { return engine_units / std::pow(10.0, decimals); }

// Messages name the list entry as Python counts it ("pieces[2].quantity"):
// the job text was written by the package, so its file lines mean nothing to
// the caller. Checks of the whole problem give the entry as its 1-based line.
std::string DescribeForPython(const InputError& e) {
  std::string where = e.field;
  if ((e.file == "pieces" || e.file == "stock") && e.line > 0)
    where = e.file + "[" + std::to_string(e.line - 1) + "]" + (e.field.empty() ? "" : "." + e.field);
  else if (e.file == "pieces" || e.file == "stock")
    where = e.field.empty() ? e.file : e.file + "." + e.field;
  else if (e.file == "settings" && !e.field.empty())
    where = "settings." + e.field;
  return where.empty() ? e.message : where + ": " + e.message;
}

Job Validated(Problem problem, bool from_python) {
  InputError error;
  if (!ValidateProblem(problem, error))
    throw py::value_error(from_python ? DescribeForPython(error) : error.Describe());
  return Job{std::make_shared<const Problem>(std::move(problem))};
}

// What the reader left out or assumed, as Python warnings.
void Warn(const std::vector<InputError>& warnings, bool from_python) {
  for (const InputError& w : warnings) {
    const std::string text = from_python ? w.message : w.Describe();
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) != 0) throw py::error_already_set();
  }
}

// Each spec's line: its place in the caller's list, from 1, counting the
// entries of quantity 0 the reader left out.
template <class Spec>
void NumberByPlace(std::vector<Spec>& specs, const std::vector<int>& skipped) {
  int place = 0;
  size_t next_skipped = 0;
  for (Spec& spec : specs) {
    while (next_skipped < skipped.size() && skipped[next_skipped] == place) ++place, ++next_skipped;
    spec.line = ++place;
  }
}

// The job text built by the package from Python values.
Job ReadJobText(const std::string& text) {
  std::istringstream in(text);
  Problem problem;
  InputError error;
  ReadNotes notes;
  if (!ReadProblemJson(in, "", ReadOptions{}, problem, notes, error)) {
    error.line = 0;  // a line of text the caller never saw
    throw py::value_error(DescribeForPython(error));
  }
  Warn(notes.warnings, true);
  problem.pieces_file = "pieces";
  problem.stock_file = "stock";
  problem.settings_file = "settings";
  NumberByPlace(problem.pieces, notes.skipped_pieces);
  NumberByPlace(problem.stock, notes.skipped_stock);
  return Validated(std::move(problem), true);
}

// A job file, with messages as the tool gives them (file, line, field).
Job ReadJobFile(const std::string& path) {
  std::error_code ec;
  // A directory opens as a stream on Linux and fails only when read.
  if (std::filesystem::is_directory(path, ec)) throw py::value_error(path + ": cannot be read (is a directory)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw py::value_error(path + ": cannot be read");
  Problem problem;
  InputError error;
  ReadNotes notes;
  if (!ReadProblemJson(in, path, ReadOptions{}, problem, notes, error)) throw py::value_error(error.Describe());
  Warn(notes.warnings, false);
  return Validated(std::move(problem), false);
}

std::string WriteJob(const Job& job) {
  std::ostringstream out;
  WriteProblemJson(out, *job.problem);
  return out.str();
}

PlanHandle SolveJob(const Job& job, const py::object& progress) {
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::type_error("progress must be callable or None");
  return PlanHandle{job.problem, SolveFromPython(*job.problem, progress)};
}

py::dict PieceDict(const PlacedPiece& p, int d) {
  py::dict out;
  out["label"] = p.label;
  out["length"] = UserLength(p.length, d);
  out["angle1"] = p.angle1;
  out["angle2"] = p.angle2;
  out["position"] = UserReal(p.position, d);
  out["mirrored"] = p.mirrored;
  out["reversed"] = p.reversed;
  out["swapped"] = p.swapped;
  out["line"] = p.spec + 1;
  out["order"] = p.order;
  return out;
}

// One entry per kind of identical bars, as the text report prints them.
py::list Bars(const PlanHandle& h) {
  const Plan& plan = h.plan;
  const int d = plan.decimals;
  py::list out;
  for (const std::vector<int>& group : GroupIdenticalBars(plan)) {
    const PlanBar& bar = plan.bars[static_cast<size_t>(group.front())];
    py::list pieces;
    for (const PlacedPiece& p : bar.pieces) pieces.append(PieceDict(p, d));
    py::list numbers, orders;
    for (int b : group) {
      numbers.append(b + 1);
      // Bars cut alike may hold pieces of other orders.
      py::list on_bar;
      for (const PlacedPiece& p : plan.bars[static_cast<size_t>(b)].pieces) on_bar.append(p.order);
      orders.append(py::tuple(on_bar));
    }
    py::dict entry;
    entry["material"] = bar.material;
    entry["stock_length"] = UserLength(bar.stock_length, d);
    entry["stock_label"] = bar.stock_label;
    entry["stock_group"] = bar.stock_group;
    entry["cost"] = bar.cost;
    entry["count"] = group.size();
    entry["numbers"] = numbers;
    entry["orders"] = orders;
    entry["pieces"] = pieces;
    entry["waste"] = UserReal(bar.waste, d);
    entry["offcut"] = bar.reusable;
    out.append(entry);
  }
  return out;
}

py::list Unplaced(const PlanHandle& h) {
  const int d = h.plan.decimals;
  py::list out;
  for (const UnplacedPiece& u : h.plan.unplaced) {
    py::dict entry;
    entry["label"] = u.label;
    entry["length"] = UserLength(u.length, d);
    entry["angle1"] = u.angle1;
    entry["angle2"] = u.angle2;
    entry["line"] = u.spec + 1;
    entry["material"] = u.material;
    entry["order"] = u.order;
    out.append(entry);
  }
  return out;
}

// Bars used per stock line of the job, in the order of the stock list, and
// how many of them are bought (see purchase.h).
py::list Purchase(const PlanHandle& h) {
  const int d = h.plan.decimals;
  py::list out;
  for (const PurchaseLine& line : BuildPurchaseList(h.plan).lines) {
    py::dict entry;
    entry["line"] = line.spec + 1;
    entry["stock_length"] = UserLength(line.length, d);
    entry["stock_label"] = line.label;
    entry["stock_group"] = line.group;
    entry["bars"] = line.used;
    entry["in_stock"] = line.supply >= 0 ? py::object(py::int_(line.supply)) : py::none();
    entry["offcut"] = line.offcut;
    entry["source"] = SourceName(line.source);
    entry["to_buy"] = line.to_buy;
    entry["cost"] = line.cost;
    out.append(entry);
  }
  return out;
}

template <class Writer>
std::string Written(const Plan& plan, Writer write) {
  std::ostringstream out;
  write(out, plan);
  return out.str();
}

template <class Writer>
void WriteFile(const Plan& plan, const std::string& path, Writer write) {
  std::string why;
  if (!WriteOutputFiles({{path, Written(plan, write)}}, why)) throw py::value_error(why);
}

// The settings table as Python reads it: what keyword arguments exist and
// what each holds.
py::list SettingsList() {
  py::list out;
  for (const SettingSpec& spec : SettingsTable()) {
    py::list fields;
    for (const SettingField& f : spec.fields)
      if (*f.key) fields.append(f.key);
    py::dict entry;
    entry["key"] = spec.key;
    entry["fields"] = py::tuple(fields);
    // A switch is a bool in Python as in a job file, not the tool's on/off.
    const bool is_switch = spec.fields.size() == 1 && spec.fields[0].kind == SettingKind::kSwitch;
    entry["type"] = is_switch ? "bool" : SettingTypeName(spec);
    entry["range"] = is_switch ? "True or False" : SettingRangeText(spec);
    entry["default"] = is_switch ? (spec.fields[0].fallback != 0 ? "True" : "False") : SettingDefaultText(spec);
    entry["unit"] = spec.unit;
    entry["description"] = spec.description;
    out.append(entry);
  }
  return out;
}

}  // namespace

}  // namespace segra::python

PYBIND11_MODULE(_segra, m) {
  using namespace segra::python;
  m.doc() = "The compiled part of segra: job reader, run and plan writers. Use the package segra.";

  py::class_<Job>(m, "_Job", "A job read and validated by the job reader.")
      .def_property_readonly(
          "name", [](const Job& j) { return j.problem->name; }, "The job's name.")
      .def("to_json", &WriteJob, "The job as job JSON, every setting written out.");

  py::class_<PlanHandle>(m, "_Plan", "A plan as segra_io reads it back from the engine.")
      .def_property_readonly("name", [](const PlanHandle& h) { return h.plan.name; })
      .def_property_readonly("bars", &Bars)
      .def_property_readonly("unplaced", &Unplaced)
      .def_property_readonly("purchase", &Purchase)
      .def_property_readonly("lower_bound", [](const PlanHandle& h) { return LowerBoundValue(h.plan.lower_bound, h.plan.decimals); })
      .def_property_readonly("lower_bound_kind", [](const PlanHandle& h) { return LowerBoundKind(h.plan.lower_bound); })
      .def_property_readonly("proven_optimal", [](const PlanHandle& h) { return ProvenOptimal(h.plan); })
      .def_property_readonly("time_limit_reached", [](const PlanHandle& h) { return h.plan.time_limit_reached; })
      .def_property_readonly("stopped", [](const PlanHandle& h) { return h.plan.stopped; })
      .def_property_readonly("bound_text", [](const PlanHandle& h) { return DescribeBound(h.plan); })
      .def_property_readonly("bar_count", [](const PlanHandle& h) { return h.plan.bars.size(); })
      .def_property_readonly("saw",
                             [](const PlanHandle& h) {
                               const Plan& p = h.plan;
                               py::dict out;
                               out["patterns"] = p.patterns;
                               out["patterns_before"] = p.patterns_before;
                               out["setups"] = p.setups;
                               out["setups_before"] = p.setups_before;
                               out["most_open_orders"] = p.most_open_orders;
                               out["most_open_orders_before"] = p.most_open_orders_before;
                               return out;
                             })
      .def_property_readonly("pieces_placed", [](const PlanHandle& h) { return h.plan.pieces_placed; })
      .def_property_readonly("stock_used",
                             [](const PlanHandle& h) { return UserLength(h.plan.stock_used, h.plan.decimals); })
      .def_property_readonly("total_waste",
                             [](const PlanHandle& h) { return UserReal(h.plan.total_waste, h.plan.decimals); })
      .def_property_readonly("scrap", [](const PlanHandle& h) { return UserReal(h.plan.scrap_length, h.plan.decimals); })
      .def_property_readonly("offcut_length",
                             [](const PlanHandle& h) { return UserReal(h.plan.offcut_length, h.plan.decimals); })
      .def_property_readonly("waste_percent", [](const PlanHandle& h) { return h.plan.waste_percent; })
      .def_property_readonly("total_cost", [](const PlanHandle& h) { return h.plan.total_cost; })
      .def_property_readonly("strategy", [](const PlanHandle& h) { return h.plan.best_strategy_name; })
      .def("to_json", [](const PlanHandle& h) { return Written(h.plan, WritePlanJson); })
      .def("report", [](const PlanHandle& h) { return Written(h.plan, WriteTextReport); })
      .def("check", [](const PlanHandle& h) { return CheckPlan(*h.problem, h.plan); })
      .def("write_json", [](const PlanHandle& h, const std::string& path) { WriteFile(h.plan, path, WritePlanJson); })
      .def("write_csv", [](const PlanHandle& h, const std::string& path) { WriteFile(h.plan, path, WritePlanCsv); })
      .def("write_svg", [](const PlanHandle& h, const std::string& path) { WriteFile(h.plan, path, WritePlanSvg); });

  m.def("settings_table", &SettingsList,
        "The settings table: key, fields (of a setting held as an object), type, range, default, unit, description.");
  m.def("read_job_text", &ReadJobText, py::arg("text"),
        "Reads job JSON built from Python values; ValueError names the entry and field.");
  m.def("read_job_file", &ReadJobFile, py::arg("path"),
        "Reads a job file; ValueError names the file, line and field as the tool does.");
  m.def("solve", &SolveJob, py::arg("job"), py::arg("progress") = py::none(),
        "Solves a job with the interpreter's lock released; see segra.solve for progress.");
}
