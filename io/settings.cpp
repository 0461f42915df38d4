/*
 * Builds one table of settings and drives parsing, checking, applying and describing them from its
 * entries. A flag's text goes through ApplySettingFlag, which parses it field by field into
 * doubles, stores them in a copy of the Settings and lets CheckSetting judge that copy before it
 * replaces the caller's. The help functions read the same ranges, choices and fallbacks. The
 * Settings constructor also fills itself from the table. The decimals and the unit have to be set
 * before flags that carry lengths, because those are parsed with the values already in the
 * Settings.
 */
#include "settings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "formats.h"
#include "segra.h"

namespace segra::io {

namespace {

// Held as doubles to compare directly with the field bounds; a double represents every int32
// exactly. FieldRange takes a bound at these values as no bound.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();
// Where the engine's options start in the table: after "decimals" and "unit".
constexpr size_t kFirstOption = 2;

// The field of a setting with a single value. Its empty key makes error messages leave out a field
// name and makes SettingTypeName print the kind or the words instead.
SettingField One(SettingKind kind, auto member, double fallback, double min, double max) {
  return SettingField{.key = "", .kind = kind, .member = member, .fallback = fallback, .min = min, .max = max};
}

// The tool's own settings around the engine's options (OptionTable), which
// come in between, as the engine describes them.
std::vector<SettingSpec> BuildTable() {
  using K = SettingKind;
  using S = Settings;
  // The number of entries here must equal kFirstOption, since FindSetting adds it to an option's
  // index. A further entry of the tool's own belongs after the engine's options.
  std::vector<SettingSpec> table = {
      {.key = "decimals",
       .flag = "--decimals",
       .unit = "",
       .description = "lengths carry up to this many decimals",
       .fields = {One(K::kWhole, &S::decimals, 0, 0, 6)}},
      {.key = "unit",
       .flag = "--unit",
       .unit = "",
       .description = "the unit of every length, shown in every output; in (inches) also takes fractions, 12 3/8",
       .fields = {One(K::kChoice, &S::unit, kMillimetres, kMillimetres, kInches)},
       .choices = {{"mm", kMillimetres}, {"cm", kCentimetres}, {"m", kMetres}, {"in", kInches}}},
  };
  // One entry per option, in the same order and without gaps: FindSetting turns a position in
  // OptionTable into a position here.
  for (const segra::OptionSpec& option : segra::OptionTable()) table.push_back(segra::OptionSpecFor<Settings>(option));
  // The choice values are the numbers of SawSequence, so the two must change together. The
  // fallback 1 is "patterns".
  table.push_back({.key = "sequence",
                   .flag = "--sequence",
                   .unit = "",
                   .description = "the order the saw cuts the bars in: as planned; by material, stock length and "
                                  "pattern (identical bars together); or each order finished as early as possible",
                   .fields = {One(K::kChoice, &S::sequence, 1, 0, 2)},
                   .choices = {{"plan", 0}, {"patterns", 1}, {"orders", 2}}});
  table.push_back({.key = "min_patterns",
                   .flag = "--min-patterns",
                   .unit = "",
                   .description = "fewer distinct cutting patterns (saw set-ups), never more bars, cost or leftover",
                   .fields = {One(K::kSwitch, &S::min_patterns, 0, 0, 1)}});
  return table;
}

// Both kinds are lengths to the help, but they parse differently: kLength becomes a whole number
// of engine units, while kFineLength may keep a fraction of one.
bool IsLength(SettingKind k) { return k == SettingKind::kLength || k == SettingKind::kFineLength; }

// The shortest text that reads back as the same double, whatever the locale: 200 gives "200",
// 0.00001 gives "1e-05".
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The words of a choice: "waste, cost or value", or "waste|cost|value".
std::string Words(const SettingSpec& spec, const char* separator, const char* last_separator) {
  std::string out;
  for (size_t k = 0; k < spec.choices.size(); ++k) {
    // The last separator goes before the final word, so two words give "a or b" with no comma.
    if (k > 0) out += k + 1 == spec.choices.size() ? last_separator : separator;
    out += spec.choices[k].word;
  }
  return out;
}

// Lengths are told apart only by whether zero is allowed; their upper limit is not shown. For the
// rest, an open lower bound is tested first, then a real upper one: 0 and 6 give "0 to 6".
std::string FieldRange(const SettingField& f) {
  if (IsLength(f.kind)) return f.min > 0 ? "more than 0" : "0 or more";
  if (f.min <= kInt32Min) return "any whole number";
  if (f.max < kInt32Max) return Number(f.min) + " to " + Number(f.max);
  return Number(f.min) + " or more";
}

std::string FieldDefault(const SettingSpec& spec, const SettingField& f) {
  switch (f.kind) {
    case SettingKind::kSwitch: return f.fallback != 0 ? "on" : "off";
    case SettingKind::kChoice:
      for (const SettingChoice& c : spec.choices)
        if (c.value == f.fallback) return c.word;
      // A fallback that matches no word is shown as its number.
      return Number(f.fallback);
    case SettingKind::kLength:
    // The fallback is in engine units; with no decimals one such unit is one of the shop's units.
    case SettingKind::kFineLength: return FormatLength(f.fallback, 0);
    default: return Number(f.fallback);
  }
}

}  // namespace

// Runs the table's construction on first use. BuildTable therefore must not create a Settings:
// that would enter the static's initialisation again while it is still running.
Settings::Settings() {
  for (const SettingSpec& spec : SettingsTable())
    for (const SettingField& f : spec.fields) SetSettingField(*this, f, f.fallback);
}

const std::vector<SettingSpec>& SettingsTable() {
  // Built once, on the first call, so a Settings made during static initialisation still finds it.
  // The table never changes afterwards, which keeps the pointers FindSetting returns valid.
  static const std::vector<SettingSpec> table = BuildTable();
  return table;
}

const SettingSpec* FindSetting(std::string_view key) {
  const std::vector<SettingSpec>& table = SettingsTable();
  // The engine's options lie in the table as OptionTable orders them, after
  // the tool's first entries: the engine finds its own keys.
  if (const segra::OptionSpec* option = segra::FindOption(key))
    return &table[kFirstOption + static_cast<size_t>(option - segra::OptionTable().data())];
  // Reached for the tool's own keys and for unknown ones, which end in nullptr.
  for (const SettingSpec& spec : table)
    if (key == spec.key) return &spec;
  return nullptr;
}

double GetSettingField(const Settings& s, const SettingField& f) { return segra::GetOptionField(s, f); }

void SetSettingField(Settings& s, const SettingField& f, double value) { segra::SetOptionField(s, f, value); }

bool ParseSettingValue(const SettingSpec& spec, const SettingField& field, std::string_view text, int decimals,
                       double& value, std::string& why, bool fractions) {
  switch (field.kind) {
    case SettingKind::kLength: {
      int64_t v = 0;
      if (!ParseLength(text, decimals, fractions, v, why)) return false;
      value = static_cast<double>(v);
      return true;
    }
    case SettingKind::kFineLength:
      if (!ParseReal(text, value, why)) return false;
      // Scaled without rounding: with 2 decimals, 1.5 becomes 150 and 0.001 becomes 0.1.
      // `fractions` is not passed on for this kind.
      value *= std::pow(10.0, decimals);
      return true;
    case SettingKind::kWhole: {
      int64_t v = 0;
      if (!ParseInteger(text, v, why)) return false;
      value = static_cast<double>(v);
      return true;
    }
    case SettingKind::kReal: return ParseReal(text, value, why);
    case SettingKind::kSwitch:
      // The words are matched exactly, case included, so "On" is refused.
      if (text == "on" || text == "yes" || text == "1" || text == "true") value = 1;
      else if (text == "off" || text == "no" || text == "0" || text == "false") value = 0;
      else return why = "must be on or off, not " + std::string(text), false;
      return true;
    case SettingKind::kChoice:
      for (const SettingChoice& c : spec.choices)
        if (text == c.word) return value = c.value, true;
      why = "must be " + Words(spec, ", ", " or ") + ", not " + std::string(text);
      return false;
  }
  return false;
}

bool CheckSetting(const SettingSpec& spec, const Settings& s, const SettingField*& at, std::string& why, bool given) {
  // The formatter gives the engine's check the job's decimals, so that lengths it puts in a
  // message read as the user writes them, not in engine units.
  return segra::CheckOption(spec, s, at, why, given,
                            [&s](double length) { return FormatLength(length, s.decimals); });
}

// All or nothing: on any failure `s` keeps its old values and `why` holds the reason.
bool ApplySettingFlag(const SettingSpec& spec, std::string_view text, Settings& s, std::string& why) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    // A setting with one field is not split, so a comma stays in its text for the parser to judge.
    // When no comma is left, the count passed to substr exceeds what remains and takes the rest.
    const size_t comma = spec.fields.size() > 1 ? text.find(',', start) : std::string_view::npos;
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Parts match fields by position, so optional fields have to come last. With three fields, the
  // last optional, two or three parts pass. A trailing comma counts as an empty part, which is
  // parsed and not defaulted.
  size_t needed = 0;
  for (const SettingField& f : spec.fields) needed += f.flag_optional ? 0 : 1;
  if (parts.size() < needed || parts.size() > spec.fields.size())
    return why = "expected " + SettingTypeName(spec), false;
  const auto named = [&](const SettingField& f, const std::string& message) {
    why = (*f.key ? std::string(f.key) + " " : std::string()) + message;
    return false;
  };
  Settings changed = s;
  for (size_t k = 0; k < spec.fields.size(); ++k) {
    const SettingField& f = spec.fields[k];
    // A field left out gets its fallback, not its current value: "500,800" resets a third field
    // that an earlier flag had set.
    double v = f.fallback;
    std::string reason;
    if (k < parts.size() && !ParseSettingValue(spec, f, parts[k], s.decimals, v, reason, s.unit == kInches))
      return named(f, reason);
    SetSettingField(changed, f, v);
  }
  const SettingField* at = nullptr;
  std::string reason;
  // The check runs once all fields are in place, since their order is checked too. Passing true
  // has the setting checked even when its values mean off.
  if (!CheckSetting(spec, changed, at, reason, true)) return named(*at, reason);
  s = changed;
  return true;
}

std::string SettingTypeName(const SettingSpec& spec) {
  std::string out;
  for (const SettingField& f : spec.fields) {
    std::string name;
    switch (f.kind) {
      case SettingKind::kLength:
      case SettingKind::kFineLength: name = "LENGTH"; break;
      case SettingKind::kWhole: name = "INT"; break;
      case SettingKind::kReal: name = "NUMBER"; break;
      case SettingKind::kSwitch: name = "on|off"; break;
      case SettingKind::kChoice: name = Words(spec, "|", "|"); break;
    }
    if (*f.key) {
      name = f.key;
      // The cast to unsigned char is needed because toupper is undefined for negative values.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool first = out.empty();
    // The bracket opens before the comma, so that leaving out the field leaves out its comma too:
    // "MIN,MAX[,STEP]".
    if (f.flag_optional) out += '[';
    if (!first) out += ',';
    out += name;
    if (f.flag_optional) out += ']';
  }
  return out;
}

std::string SettingRangeText(const SettingSpec& spec) {
  const SettingField& f = spec.fields[0];
  if (f.kind == SettingKind::kSwitch) return "on or off";
  if (f.kind == SettingKind::kChoice) return Words(spec, ", ", " or ");
  if (spec.fields.size() == 1) return FieldRange(f);
  // The first field's range is printed for the whole group; the limits of the others are not
  // looked at.
  std::string out = "each " + FieldRange(f);
  if (spec.ordered) out += std::string(", ") + spec.fields[0].key + " <= " + spec.fields[1].key;
  return out;
}

std::string SettingDefaultText(const SettingSpec& spec) {
  if (spec.zero_is_off && spec.fields[0].fallback == 0) return "off";
  std::string out;
  for (const SettingField& f : spec.fields) {
    // Joined by commas without blanks, the form ApplySettingFlag splits.
    if (!out.empty()) out += ',';
    out += FieldDefault(spec, f);
  }
  return out;
}

// For "decimals" this gives "lengths carry up to this many decimals [0 to 6; default 0]".
std::string SettingHelp(const SettingSpec& spec) {
  std::string out = std::string(spec.description) + " [" + SettingRangeText(spec);
  if (*spec.unit) out += std::string(", in ") + spec.unit;
  return out + "; default " + SettingDefaultText(spec) + "]";
}

void ApplySettings(TSegra& engine, const Settings& settings) { segra::ApplyOptions(engine, settings); }

}  // namespace segra::io
