#pragma once
/// \file
/// Every option of segra::Options described once: its name, type, unit,
/// range, default and meaning, its key in a job file and its command-line
/// flag. The checks of Solve, the tool's flags and help, the job file's
/// reader and writer, the browser page's settings and the Python keywords
/// all read this table.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

/// Writes a length for a message; the plain number when none is given.
using LengthText = std::function<std::string(double length)>;

/// One value of an option of a `Record` (Options, or a front end's record
/// derived from it that adds settings of its own). Most options hold one; a
/// window or a range of lengths holds several (a job file writes them as an
/// object, a flag as a comma-separated list).
template <class Record>
struct OptionFieldOf {
  const char* key;  ///< key inside the option's object; "" when the option is one value
  OptionKind kind;
  std::variant<int32_t Record::*, double Record::*, bool Record::*, Objective Record::*> member;
  double fallback;  ///< the default: what a default-made Record holds
  double min;       ///< the accepted range
  double max;
  bool required = false;       ///< a job file that gives the option must give this key
  bool flag_optional = false;  ///< may be left off the end of the flag's list
};

/// One option of a `Record`.
template <class Record>
struct OptionSpecOf {
  const char* key;          ///< key in a job file's "settings" and the Python keyword
  const char* flag;         ///< the tool's flag, "--kerf"
  const char* unit;         ///< "" when the value has none
  const char* description;  ///< one line, lower case
  std::vector<OptionFieldOf<Record>> fields;
  std::vector<OptionChoice> choices;  ///< kChoice only
  bool zero_is_off = false;  ///< off while the first field is 0: then neither checked nor written
  bool ordered = false;      ///< the first field may not exceed the second
  /// A bound on the fields together beyond each one's range: "" when met,
  /// otherwise why, said of the last field.
  std::string (*limit)(const Options& options, const LengthText& length_text) = nullptr;
};

using OptionField = OptionFieldOf<Options>;
using OptionSpec = OptionSpecOf<Options>;

/// The table, in the order the tool's help lists it.
const std::vector<OptionSpec>& OptionTable();
/// The entry of a job-file key, or nullptr.
const OptionSpec* FindOption(std::string_view key);

/// The same option for a record derived from Options.
template <class Record>
OptionSpecOf<Record> OptionSpecFor(const OptionSpec& spec) {
  OptionSpecOf<Record> out{spec.key, spec.flag, spec.unit, spec.description, {}, spec.choices, spec.zero_is_off,
                           spec.ordered, spec.limit};
  for (const OptionField& f : spec.fields) {
    OptionFieldOf<Record> g{f.key, f.kind, {}, f.fallback, f.min, f.max, f.required, f.flag_optional};
    std::visit([&g]<class T>(T Options::*member) { g.member = static_cast<T Record::*>(member); }, f.member);
    out.fields.push_back(g);
  }
  return out;
}

/// A field's value as a double (switches 0 or 1, choices their number).
template <class Record>
double GetOptionField(const Record& record, const OptionFieldOf<Record>& field) {
  return std::visit([&record](auto member) { return static_cast<double>(record.*member); }, field.member);
}

/// A whole value clamped to 32 bits (not finite: 0).
int32_t ClampToInt32(double value);

/// Sets a field from a double; whole fields are clamped to 32 bits.
template <class Record>
void SetOptionField(Record& record, const OptionFieldOf<Record>& field, double value) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(record.*member)>;
        if constexpr (std::is_same_v<T, bool>) record.*member = value != 0;
        else if constexpr (std::is_same_v<T, double>) record.*member = value;
        else record.*member = static_cast<T>(ClampToInt32(value));
      },
      field.member);
}

/// "waste, cost or value".
std::string OptionChoiceWords(const std::vector<OptionChoice>& choices);
/// Why `value` lies outside [min, max] of a field of `kind`, in the user's words.
std::string OptionOutOfRange(OptionKind kind, double min, double max, double value, const LengthText& length_text);

/// Checks one option against its range, order and limit; on a fault names
/// the field (`at`) and says why. An option that is off is not checked
/// unless it was `given`. Options of a record that is not an Options have no
/// limit.
template <class Record>
bool CheckOption(const OptionSpecOf<Record>& spec, const Record& record, const OptionFieldOf<Record>*& at,
                 std::string& why, bool given = false, const LengthText& length_text = {}) {
  if (!given && spec.zero_is_off && GetOptionField(record, spec.fields[0]) == 0) return true;
  for (const OptionFieldOf<Record>& f : spec.fields) {
    const double v = GetOptionField(record, f);
    at = &f;
    if (f.kind == OptionKind::kChoice) {
      bool known = false;
      for (const OptionChoice& c : spec.choices) known = known || c.value == v;
      if (!known) return why = "must be " + OptionChoiceWords(spec.choices), false;
    } else if (!std::isfinite(v)) {
      // An open range (0 or more) would take infinity, which the engine's
      // setters ignore: the plan laid out and the plan run would differ.
      return why = "must be a finite number", false;
    } else if (!(v >= f.min && v <= f.max)) {
      return why = OptionOutOfRange(f.kind, f.min, f.max, v, length_text), false;
    }
  }
  if (spec.ordered && GetOptionField(record, spec.fields[0]) > GetOptionField(record, spec.fields[1])) {
    at = &spec.fields[1];
    why = std::string("must not be below ") + spec.fields[0].key;
    return false;
  }
  if constexpr (std::is_base_of_v<Options, Record>) {
    if (spec.limit) {
      why = spec.limit(record, length_text);
      at = &spec.fields.back();
      return why.empty();
    }
  }
  return true;
}

}  // namespace segra
