#pragma once
// Every setting of a job, described once.
//
// One entry per setting: its key in a job file's "settings", its flag on the
// command line, its type, unit, range, default and a line of description, and
// how it reaches the engine. The job reader and writer, the validation, the
// tool's flags and their help, and the defaults of Settings all come from this
// table, so a new setting is one new entry (and its field in Settings).
//
// Values travel as doubles: lengths in engine units (whole numbers, so exact),
// switches as 0 or 1, choices as the number of the chosen word.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "api/option_table.h"
#include <vector>

#include "plan.h"

namespace segra::io {

// The kinds, choices, fields and entries are the engine's (api/option_table.h)
// over Settings, which holds the engine's options and the tool's own.
using SettingKind = segra::OptionKind;
using SettingChoice = segra::OptionChoice;
using SettingField = segra::OptionFieldOf<Settings>;
using SettingSpec = segra::OptionSpecOf<Settings>;

// The table, in the order the help lists it: "decimals" (entry 0: every
// length of a job is read with it, so readers take it first) and "unit"
// (entry 1: the flags' lengths are read with it, inch fractions), then the
// engine's options as its OptionTable describes them, then the tool's own
// settings of the plan's order.
const std::vector<SettingSpec>& SettingsTable();
// The entry of a job-file key, or nullptr.
const SettingSpec* FindSetting(std::string_view key);

double GetSettingField(const Settings& settings, const SettingField& field);
void SetSettingField(Settings& settings, const SettingField& field, double value);

// Reads one value from its text: a number for the numeric kinds (lengths
// scaled by 10^decimals), "true"/"on"/"yes"/"1" or their opposites for a
// switch, a word of the list for a choice. Does not check the range.
// With `fractions` (inches) a length may be "12 3/8".
bool ParseSettingValue(const SettingSpec& spec, const SettingField& field, std::string_view text, int decimals,
                       double& value, std::string& why, bool fractions = false);

// Checks one setting of `settings` against its range and order; on a fault
// names the field (`at`) and says why. A setting that is off is not checked
// unless it was `given` (a job file or a flag that names it).
bool CheckSetting(const SettingSpec& spec, const Settings& settings, const SettingField*& at, std::string& why,
                  bool given = false);

// Sets one setting from its flag's text ("4", "on", "500,800,10") and checks it.
bool ApplySettingFlag(const SettingSpec& spec, std::string_view text, Settings& settings, std::string& why);

// For the help: "LENGTH", "MIN,MAX[,STEP]", "waste|cost|value".
std::string SettingTypeName(const SettingSpec& spec);
// "0 or more", "1 to 200", "on or off", "waste, cost or value".
std::string SettingRangeText(const SettingSpec& spec);
// The default as it would be typed after the flag, in the shop's unit with no
// decimals: "0", "1e-05", "on", "waste", "0,0"; "off" for a range that is off.
std::string SettingDefaultText(const SettingSpec& spec);
// The flag's help line: description, range, unit and default.
std::string SettingHelp(const SettingSpec& spec);

// Hands every engine setting of `settings` to the engine.
void ApplySettings(TSegra& engine, const Settings& settings);

}  // namespace segra::io
