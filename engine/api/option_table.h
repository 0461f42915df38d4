#pragma once
/// \file
/// Every option of segra::Options described once: its name, type, unit,
/// range, default and meaning, its key in a job file and its command-line
/// flag. The checks of Solve, the tool's flags and help, the job file's
/// reader and writer, the browser page's settings and the Python keywords
/// all read this table.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/options.h"

namespace segra {

/// The type of an option's value.
enum class OptionKind {
  kLength,      ///< a length in the job's unit, whole
  kFineLength,  ///< a length in the job's unit that may be fractional
  kWhole,       ///< a whole number
  kReal,        ///< a real number
  kSwitch,      ///< on or off
  kChoice,      ///< one word of a list
};

/// One word of a choice and the value it stands for.
struct OptionChoice {
  const char* word;
  int32_t value;
};

/// One value of an option. Most options hold one; a window or a range of
/// lengths holds several (a job file writes them as an object, a flag as a
/// comma-separated list).
struct OptionField {
  const char* key;  ///< key inside the option's object; "" when the option is one value
  OptionKind kind;
  std::variant<int32_t Options::*, double Options::*, bool Options::*, Objective Options::*> member;
  double fallback;  ///< the default: what Options{} holds
  double min;       ///< the accepted range
  double max;
  bool required = false;       ///< a job file that gives the option must give this key
  bool flag_optional = false;  ///< may be left off the end of the flag's list
};

/// Writes a length for a message; the plain number when none is given.
using LengthText = std::function<std::string(double length)>;

/// One option.
struct OptionSpec {
  const char* key;          ///< key in a job file's "settings" and the Python keyword
  const char* flag;         ///< the tool's flag, "--kerf"
  const char* unit;         ///< "" when the value has none
  const char* description;  ///< one line, lower case
  std::vector<OptionField> fields = {};
  std::vector<OptionChoice> choices = {};  ///< kChoice only
  bool zero_is_off = false;  ///< off while the first field is 0: then neither checked nor written
  bool ordered = false;      ///< the first field may not exceed the second
  /// A bound on the fields together beyond each one's range: "" when met,
  /// otherwise why, said of the last field.
  std::string (*limit)(const Options& options, const LengthText& length_text) = nullptr;
};

/// The table, in the order the tool's help lists it.
const std::vector<OptionSpec>& OptionTable();
/// The entry of a job-file key, or nullptr.
const OptionSpec* FindOption(std::string_view key);

/// A field's value as a double (switches 0 or 1, choices their number).
double GetOptionField(const Options& options, const OptionField& field);
/// Sets a field from a double; whole fields are clamped to 32 bits.
void SetOptionField(Options& options, const OptionField& field, double value);

/// Checks one option against its range, order and limit; on a fault names
/// the field (`at`) and says why. An option that is off is not checked
/// unless it was `given`.
bool CheckOption(const OptionSpec& spec, const Options& options, const OptionField*& at, std::string& why,
                 bool given = false, const LengthText& length_text = {});

}  // namespace segra
