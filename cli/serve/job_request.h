#pragma once
// A request's job JSON read into a problem, and a plan written in any of the
// tool's formats: the same readers, checks and writers as `segra solve`, so
// the same messages and the same plans.

#include <optional>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::serve {

// The file name the readers put in their messages for a request body.
inline constexpr const char* kBodyName = "body";

// Reads and checks a job as `segra solve job.json` does, with the service's
// settings (by entry of io::SettingsTable()) over the job's own. False with
// the reader's error (file "body") otherwise; `warnings` gets what the
// readers noticed but did not refuse.
bool ReadJob(const std::string& body, const std::vector<std::optional<std::string>>& settings, io::Problem& problem,
             std::vector<std::string>& warnings, io::InputError& error);

// The plan formats of `segra solve`: json, csv, svg, pdf, text (the report),
// saw-list (text).
bool KnownFormat(const std::string& format);
// "json, csv, svg, pdf, text or saw-list"
std::string FormatList();

struct PlanFile {
  std::string content;
  std::string content_type;
};

// The plan in `format` (KnownFormat) on `paper` ("a4" or "letter", for pdf).
// False with why when the writer fails (cairo) or the build has no PDF writer.
bool WritePlanFile(const io::Plan& plan, const std::string& format, const std::string& paper, PlanFile& file,
                   std::string& why);

}  // namespace segra::serve
