#pragma once
// The page's job as it edits it (a cut-list text, a stock text, one text per
// setting) turned into the job JSON the tool reads, and back, through the same
// readers, writers and settings table as the tool. Every function takes and
// returns JSON text, so the page needs no copy of any rule.

#include <string>

namespace segra::web {

// The settings table: one object per setting with its key, flag, unit,
// description, type, range and default as the tool's help prints them, and
// its fields (key, kind, default, min, max; lengths in the job's unit at no
// decimals, null for no limit).
std::string SettingsTableJson();

// A job JSON file opened on the page: {"ok": true, "name", "cuts", "stock",
// "settings": {key: text as typed after the setting's flag}} with the lists as
// CSV, or {"ok": false, "errors": [...]} as BuildJob gives them.
std::string OpenJob(const std::string& job_json, const std::string& file_name);

// From {"name", "cuts", "stock", "settings": {key: text}}: {"ok", "errors":
// [{"where": "cuts" | "stock" | "settings" | "job", "key", "line", "field",
// "message", "text"}], "job": the job JSON text, "pieces", "bars"}. Each
// reader stops at its first fault, so there is at most one error per list
// and one per setting; "line" is the line of the list's text (1 = header).
std::string BuildJob(const std::string& request_json);

}  // namespace segra::web
