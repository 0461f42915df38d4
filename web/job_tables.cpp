/*
 * Converts a job between job JSON and a set of editable texts, and lists the settings table as
 * JSON. OpenJob reads a job into a Problem and writes it out as two CSV texts and one text per
 * setting; BuildJob goes the other way, filling a Problem from such texts, validating it and
 * writing the job JSON. Both walk SettingsTable(), so a setting's key ties its text to its spec in
 * either direction. Faults are returned as JSON error objects inside an answer whose "ok" is
 * false. No state outlives a call.
 */
#include "job_tables.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "formats.h"
#include "settings.h"

namespace segra::web {

using nlohmann::json;
using namespace segra::io;

namespace {

// The names the page's messages give the two lists, as the tool gives files.
constexpr const char* kCutsName = "cut list";
constexpr const char* kStockName = "stock list";
constexpr const char* kSettingsName = "settings";

const char* KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::kLength: return "length";
    case SettingKind::kFineLength: return "fine_length";
    case SettingKind::kWhole: return "whole";
    case SettingKind::kReal: return "real";
    case SettingKind::kSwitch: return "switch";
    case SettingKind::kChoice: return "choice";
  }
  return "";
}

// JSON has no infinity or NaN, so a limit that isn't finite becomes null.
json Limit(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

// Without a format or precision, to_chars gives the shortest text that reads back to the same
// double, whatever the locale: 0.1 gives "0.1". It writes no terminating zero, so the string must
// end at r.ptr.
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// One field of a setting as it would be typed after the flag.
std::string FieldText(const SettingSpec& spec, const SettingField& f, const Settings& s) {
  const double v = GetSettingField(s, f);
  switch (f.kind) {
    case SettingKind::kLength: return FormatLength(v, s.decimals);
    // The stored value counts units of the last decimal and may itself be fractional: 2.5 at
    // decimals = 1 is written "0.25".
    case SettingKind::kFineLength: return Number(v / std::pow(10.0, s.decimals));
    case SettingKind::kSwitch: return v != 0 ? "on" : "off";
    case SettingKind::kChoice:
      // A choice is stored as its number; one that matches no word is still shown, as that number.
      for (const SettingChoice& c : spec.choices)
        if (c.value == v) return c.word;
      return Number(v);
    case SettingKind::kWhole:
    case SettingKind::kReal: return Number(v);
  }
  return "";
}

// The whole setting as its flag takes it ("500,800"); "" for one that is off.
std::string SettingText(const SettingSpec& spec, const Settings& s) {
  // Only the first field decides whether the setting is off. BuildJob skips the empty text this
  // gives.
  if (spec.zero_is_off && GetSettingField(s, spec.fields[0]) == 0) return "";
  std::string out;
  for (const SettingField& f : spec.fields) {
    if (!out.empty()) out += ',';
    out += FieldText(spec, f, s);
  }
  return out;
}

json Error(const char* where, const InputError& e, const std::string& key = "") {
  return {{"where", where}, {"key", key},       {"line", e.line},
          {"field", e.field}, {"message", e.message}, {"text", e.Describe()}};
}

// Which part of the page a fault found by ValidateProblem belongs to.
const char* WhereOf(const InputError& e) {
  // These matches rely on BuildJob storing the same three names in the problem's file fields; any
  // other name falls through to "job".
  if (e.file == kCutsName) return "cuts";
  if (e.file == kStockName) return "stock";
  if (e.file == kSettingsName) return "settings";
  return "job";
}

// A missing key and a value that isn't a string both give "", so callers need no type check and
// get no exception.
std::string Text(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Trimmed(std::string s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Invalid UTF-8 in a label must not stop the answer: it is replaced.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string SettingsTableJson() {
  json table = json::array();
  for (const SettingSpec& spec : SettingsTable()) {
    json fields = json::array();
    for (const SettingField& f : spec.fields)
      fields.push_back({{"key", f.key},
                        {"kind", KindName(f.kind)},
                        {"default", f.fallback},
                        {"min", Limit(f.min)},
                        {"max", Limit(f.max)},
                        {"required", f.required},
                        {"optional", f.flag_optional}});
    json choices = json::array();
    for (const SettingChoice& c : spec.choices) choices.push_back(c.word);
    table.push_back({{"key", spec.key},
                     {"flag", spec.flag},
                     {"unit", spec.unit},
                     {"description", spec.description},
                     {"type", SettingTypeName(spec)},
                     {"range", SettingRangeText(spec)},
                     {"default", SettingDefaultText(spec)},
                     {"help", SettingHelp(spec)},
                     {"zero_is_off", spec.zero_is_off},
                     {"ordered", spec.ordered},
                     {"choices", choices},
                     {"fields", fields}});
  }
  return Dump(table);
}

// Makes no ValidateProblem call of its own; BuildJob does that when the texts are turned back into
// a job.
std::string OpenJob(const std::string& job_json, const std::string& file_name) {
  std::istringstream in(job_json);
  Problem problem;
  InputError error;
  if (!ReadProblemJson(in, file_name, problem, error))
    return Dump({{"ok", false}, {"errors", json::array({Error("job", error)})}});
  std::ostringstream cuts, stock;
  WriteCutListCsv(cuts, problem);
  // With no stock the text stays empty, without even a header, because BuildJob takes a blank text
  // to mean that no stock was given.
  if (!problem.stock.empty()) WriteStockCsv(stock, problem);
  json settings = json::object();
  for (const SettingSpec& spec : SettingsTable()) settings[spec.key] = SettingText(spec, problem.settings);
  return Dump({{"ok", true},
               {"name", problem.name},
               {"cuts", cuts.str()},
               {"stock", stock.str()},
               {"settings", settings}});
}

std::string BuildJob(const std::string& request_json) {
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object, so
  // the next test catches it along with valid JSON of another type.
  const json request = json::parse(request_json, nullptr, false);
  if (!request.is_object()) return Dump({{"ok", false}, {"errors", json::array()}});
  json errors = json::array();
  Problem problem;
  problem.name = Text(request, "name");
  problem.pieces_file = kCutsName;
  problem.stock_file = kStockName;
  problem.settings_file = kSettingsName;
  Settings& s = problem.settings;

  // In the table's order, so that the decimals come before every length.
  const json given = request.contains("settings") && request["settings"].is_object() ? request["settings"]
                                                                                      : json::object();
  // Becomes true only when the setting was applied and its minimum is above 0; it is what allows
  // the stock to be blank further down.
  bool length_search = false;
  for (const SettingSpec& spec : SettingsTable()) {
    const std::string text = Trimmed(Text(given, spec.key));
    // A blank text counts as not given, so the setting keeps the value Settings starts with.
    if (text.empty()) continue;
    std::string why;
    if (!ApplySettingFlag(spec, text, s, why)) {
      InputError e{kSettingsName, 0, spec.key, why};
      errors.push_back(Error("settings", e, spec.key));
      // Carry on after a fault, so that one call reports every setting that fails.
      continue;
    }
    if (std::string_view(spec.key) == "length_search") length_search = s.length_search_min > 0;
  }

  const std::string cuts = Text(request, "cuts");
  const std::string stock = Text(request, "stock");
  InputError e;
  {
    // The reader gets the untrimmed text, so blank lines at the top still count and line numbers
    // fit what the user sees. The settings must be applied by now, since s.decimals governs how
    // lengths are read.
    std::istringstream in(cuts);
    if (Trimmed(cuts).empty()) errors.push_back(Error("cuts", {kCutsName, 0, "", "the cut list is empty"}));
    else if (!ReadCutListCsv(in, kCutsName, s.decimals, problem.pieces, e)) errors.push_back(Error("cuts", e));
  }
  if (!Trimmed(stock).empty()) {
    std::istringstream in(stock);
    if (!ReadStockCsv(in, kStockName, s.decimals, problem.stock, e)) errors.push_back(Error("stock", e));
  } else if (!length_search) {
    errors.push_back(Error("stock", {kStockName, 0, "", "no stock given (or search the stock length)"}));
  }
  // Validation runs only once every text has been read without fault, as a partly filled problem
  // would raise misleading errors. The field also serves as the key.
  if (errors.empty() && !ValidateProblem(problem, e)) errors.push_back(Error(WhereOf(e), e, e.field));

  json answer = {{"ok", errors.empty()}, {"errors", errors}};
  // Tested afresh because validation may just have added an error; "job", "pieces" and "bars" are
  // present only when "ok" is true.
  if (errors.empty()) {
    std::ostringstream job;
    WriteProblemJson(job, problem);
    // Totals of quantities, not of lines: two cut lines of 3 and 5 give 8 pieces.
    int64_t pieces = 0, bars = 0;
    for (const PieceSpec& p : problem.pieces) pieces += p.quantity;
    for (const StockSpec& t : problem.stock) bars += t.quantity;
    answer["job"] = job.str();
    answer["pieces"] = pieces;
    answer["bars"] = bars;
  }
  return Dump(answer);
}

}  // namespace segra::web
