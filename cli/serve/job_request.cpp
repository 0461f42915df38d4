/*
 * Turns a request body into a checked problem, and a finished plan into the bytes and content type
 * of an answer. ReadJob runs parsing, the service's settings, stock resolution and two checks in a
 * fixed order, and the first failing step ends it with an error. The table of formats backs the
 * name checks and content types, while WritePlanFile picks the writer by name, so a new format
 * needs an entry in both.
 */
#include "job_request.h"

#include <ctime>
#include <sstream>

#include "formats.h"
#include "plausible.h"
#include "saw_list.h"
#include "settings.h"
#include "unlimited_stock.h"
#ifdef SEGRA_HAVE_PDF
#include "sheets.h"
#endif

namespace segra::serve {

using namespace segra::io;

bool ReadJob(const std::string& body, const std::vector<std::optional<std::string>>& settings, Problem& problem,
             std::vector<std::string>& warnings, InputError& error) {
  std::istringstream in(body);
  ReadNotes notes;
  if (!ReadProblemJson(in, kBodyName, ReadOptions{}, problem, notes, error)) return false;
  // Settings and table are matched by position, and the loop ends with the shorter of the two. A
  // null entry leaves the job's own value in place. This has to come before validation, so that
  // the checks see the overriding values.
  for (size_t k = 0; k < settings.size() && k < SettingsTable().size(); ++k) {
    if (!settings[k]) continue;
    const SettingSpec& spec = SettingsTable()[k];
    std::string why;
    if (!ApplySettingFlag(spec, *settings[k], problem.settings, why)) {
      error = InputError{"", 0, spec.key, "the service's " + std::string(spec.flag) + ": " + why};
      return false;
    }
  }
  ResolveUnlimitedStock(problem);
  if (!ValidateProblem(problem, error)) return false;
  std::vector<InputError> doubts;
  if (!CheckPlausible(problem, doubts, error)) return false;
  // Warnings are appended only once nothing can fail any more, so a refused job leaves the
  // caller's list as it was.
  for (const InputError& d : notes.warnings) warnings.push_back(d.Describe());
  for (const InputError& d : doubts) warnings.push_back(d.Describe());
  return true;
}

namespace {

struct Format {
  const char* name;
  const char* content_type;
};

constexpr Format kFormats[] = {
    {"json", "application/json"},
    {"csv", "text/csv; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"pdf", "application/pdf"},
    {"text", "text/plain; charset=utf-8"},
    {"saw-list", "text/plain; charset=utf-8"},
};

bool WritePdf(const Plan& plan, const std::string& paper, std::string& pdf, std::string& why) {
#ifdef SEGRA_HAVE_PDF
  pdf::SheetOptions sheet;
  sheet.paper = paper == "letter" ? pdf::Paper::kLetter : pdf::Paper::kA4;
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  char date[16] = "";
  if (gmtime_r(&now, &day)) std::strftime(date, sizeof date, "%Y-%m-%d", &day);
  sheet.date = date;
  return pdf::WritePlanPdf(plan, sheet, pdf, why);
#else
  (void)plan, (void)paper, (void)pdf;
  why = "this build has no PDF writer (cairo was missing when it was built)";
  return false;
#endif
}

}  // namespace

bool KnownFormat(const std::string& format) {
  for (const Format& f : kFormats)
    if (format == f.name) return true;
  return false;
}

std::string FormatList() {
  std::string list;
  const size_t n = std::size(kFormats);
  // With six entries, k = 0 gets no separator, 1 to 4 get a comma and 5 gets the "or".
  for (size_t k = 0; k < n; ++k) list += std::string(k == 0 ? "" : k + 1 == n ? " or " : ", ") + kFormats[k].name;
  return list;
}

bool WritePlanFile(const Plan& plan, const std::string& format, const std::string& paper, PlanFile& file,
                   std::string& why) {
  for (const Format& f : kFormats)
    if (format == f.name) file.content_type = f.content_type;
  std::ostringstream out;
  if (format == "json") WritePlanJson(out, plan);
  else if (format == "csv") WritePlanCsv(out, plan);
  else if (format == "svg") WritePlanSvg(out, plan);
  else if (format == "text") WriteTextReport(out, plan);
  else if (format == "saw-list") out << SawListText(plan);
  else if (format == "pdf") return WritePdf(plan, paper, file.content, why);
  else {
    why = "format must be " + FormatList() + ", not " + format;
    return false;
  }
  file.content = out.str();
  return true;
}

}  // namespace segra::serve
