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
#include <vector>

#include "plan.h"

namespace segra::io {

enum class SettingKind {
  kLength,      // a length in the shop's unit, held in whole engine units
  kFineLength,  // a length in the shop's unit that may be fractional in engine units
  kWhole,       // a whole number
  kReal,        // a real number
  kSwitch,      // on or off; true or false in a job file
  kChoice,      // one word of a list
};

struct SettingChoice {
  const char* word;
  int32_t value;
};

// One value of a setting. Most settings hold one; a window or a range of
// lengths holds several, written as an object in a job file ({"min": .., "max": ..})
// and as a comma-separated list on the command line (MIN,MAX).
struct SettingField {
  const char* key;   // key inside the setting's object; "" when the setting is one value
  SettingKind kind;
  std::variant<int32_t Settings::*, double Settings::*, bool Settings::*> member;
  double fallback;   // the default
  double min;        // the accepted range, engine units for lengths
  double max;
  bool required = false;       // a job file that gives the setting must give this key
  bool flag_optional = false;  // may be left off the end of the flag's list
};

struct SettingSpec {
  const char* key;          // key in a job file's "settings"
  const char* flag;         // the tool's flag, "--kerf"
  const char* unit;         // "" when the value has none; lengths are in the shop's unit
  const char* description;  // one line, lower case
  const char* engine;       // how the value reaches the engine, for people
  std::vector<SettingField> fields = {};
  std::vector<SettingChoice> choices = {};  // kChoice only
  bool zero_is_off = false;  // off while the first field is 0: then neither checked nor written
  bool ordered = false;      // the first field may not exceed the second (min <= max)
  // Hands the value to the engine; empty for settings segra_io applies itself
  // (decimals scale every length; the trim shortens every bar).
  void (*apply)(TSegra& engine, const Settings& settings) = nullptr;
  // A bound on the fields together beyond each one's range: "" when it is
  // met, otherwise why, said of the last field. Empty for most settings.
  std::string (*limit)(const Settings& settings) = nullptr;
};

// The table, in the order the help lists it. Entry 0 is "decimals": every
// length of a job is read with it, so readers take it first; entry 1 is
// "unit", which the flags' lengths are read with (inch fractions).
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
