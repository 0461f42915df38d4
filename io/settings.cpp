#include "settings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "formats.h"
#include "segra.h"

namespace segra::io {

namespace {

constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr const char* kLengthUnit = "job's unit";

SettingField One(SettingKind kind, auto member, double fallback, double min, double max) {
  return SettingField{.key = "", .kind = kind, .member = member, .fallback = fallback, .min = min, .max = max};
}
SettingField Length(auto member, const char* key = "") {
  SettingField f = One(SettingKind::kLength, member, 0, 0, kInt32Max);
  f.key = key;
  return f;
}
SettingField Switch(bool Settings::*member) { return One(SettingKind::kSwitch, member, 1, 0, 1); }
// A length of the stock-length search: above 0 when the search is on.
SettingField SearchLength(int32_t Settings::*member, const char* key, double fallback) {
  SettingField f = One(SettingKind::kLength, member, fallback, 1, kInt32Max);
  f.key = key;
  return f;
}

// Each candidate of a length search is a whole run: more than
// kMaxLengthCandidates of them are refused, with the step that would do.
std::string LengthCandidates(const Settings& s) {
  if (s.length_search_min < 1 || s.length_search_step < 1 || s.length_search_max < s.length_search_min) return "";
  const int64_t range = int64_t{s.length_search_max} - s.length_search_min;
  const int64_t candidates = range / s.length_search_step + 1;
  if (candidates <= kMaxLengthCandidates) return "";
  const int64_t step = (range + kMaxLengthCandidates - 2) / (kMaxLengthCandidates - 1);  // rounded up
  return "gives " + std::to_string(candidates) + " candidate lengths, more than the " +
         std::to_string(kMaxLengthCandidates) + " tried at most; a step of at least " +
         FormatLength(double(step), s.decimals) + " would do";
}

void ApplyOrientations(TSegra& e, const Settings& s) {
  e.SetOrientations(s.allow_mirrored ? 1 : 0, s.allow_reversed ? 1 : 0, s.allow_swapped ? 1 : 0);
}

static_assert(kMaxLengthCandidates == 1000, "the length search's description states the limit");

std::vector<SettingSpec> BuildTable() {
  using K = SettingKind;
  using S = Settings;
  using E = TSegra;
  SettingField search_min = SearchLength(&S::length_search_min, "min", 0);
  SettingField search_max = SearchLength(&S::length_search_max, "max", 0);
  SettingField search_step = SearchLength(&S::length_search_step, "step", 1);
  search_min.required = search_max.required = true;
  search_step.flag_optional = true;
  return {
      {.key = "decimals",
       .flag = "--decimals",
       .unit = "",
       .description = "lengths carry up to this many decimals",
       .engine = "every length is multiplied by 10^decimals for the engine",
       .fields = {One(K::kWhole, &S::decimals, 0, 0, 6)}},
      {.key = "unit",
       .flag = "--unit",
       .unit = "",
       .description = "the unit of every length, shown in every output; in (inches) also takes fractions, 12 3/8",
       .engine = "none: the engine sees whole numbers",
       .fields = {One(K::kChoice, &S::unit, kMillimetres, kMillimetres, kInches)},
       .choices = {{"mm", kMillimetres}, {"cm", kCentimetres}, {"m", kMetres}, {"in", kInches}}},
      {.key = "kerf",
       .flag = "--kerf",
       .unit = kLengthUnit,
       .description = "saw width",
       .engine = "SetSawWidth",
       .fields = {Length(&S::kerf)},
       .apply = [](E& e, const S& s) { e.SetSawWidth(s.kerf); }},
      {.key = "profile_height",
       .flag = "--profile-height",
       .unit = kLengthUnit,
       .description = "profile height, for the overlap of mitre cuts",
       .engine = "SetProfileHeight",
       .fields = {Length(&S::profile_height)},
       .apply = [](E& e, const S& s) { e.SetProfileHeight(s.profile_height); }},
      {.key = "seed",
       .flag = "--seed",
       .unit = "",
       .description = "seed of the search",
       .engine = "SetSeed",
       .fields = {One(K::kWhole, &S::seed, 0, kInt32Min, kInt32Max)},
       .apply = [](E& e, const S& s) { e.SetSeed(s.seed); }},
      {.key = "effort",
       .flag = "--effort",
       .unit = "",
       .description = "more tries harder",
       .engine = "SetEffortLevel",
       .fields = {One(K::kWhole, &S::effort, 1, 1, 200)},
       .apply = [](E& e, const S& s) { e.SetEffortLevel(s.effort); }},
      {.key = "improve",
       .flag = "--improve",
       .unit = "",
       .description = "search on from the strategies' plan until it is proven optimal (or the time limit)",
       .engine = "SetImprove",
       .fields = {Switch(&S::improve)},
       .apply = [](E& e, const S& s) { e.SetImprove(s.improve); }},
      {.key = "time_limit",
       .flag = "--time-limit",
       .unit = "seconds",
       .description = "wall-clock cap on the whole run (0 = none): it ends with the best plan found by then; opt in only, as such a plan depends on the machine",
       .engine = "SetTimeLimit",
       .fields = {One(K::kReal, &S::time_limit, 0, 0, kUnbounded)},
       .apply = [](E& e, const S& s) { e.SetTimeLimit(s.time_limit); }},
      {.key = "objective",
       .flag = "--objective",
       .unit = "",
       .description = "least waste, least stock cost or most value of the pieces cut",
       .engine = "SetObjective",
       .fields = {One(K::kChoice, &S::objective, kLeastWaste, kLeastWaste, kMostValue)},
       .choices = {{"waste", kLeastWaste}, {"cost", kLeastCost}, {"value", kMostValue}},
       .apply = [](E& e, const S& s) { e.SetObjective(s.objective); }},
      {.key = "max_pieces_per_bar",
       .flag = "--max-pieces",
       .unit = "",
       .description = "most pieces on one bar (0 = no limit)",
       .engine = "SetMaxPartsPerBar",
       .fields = {One(K::kWhole, &S::max_pieces_per_bar, 0, 0, kInt32Max)},
       .apply = [](E& e, const S& s) { e.SetMaxPartsPerBar(s.max_pieces_per_bar); }},
      {.key = "forbidden_leftover",
       .flag = "--forbidden-leftover",
       .unit = kLengthUnit,
       .description = "avoid leftovers strictly between min and max (0,0 = none): held wherever the improvement "
                      "search finds a plan that cuts every piece without one; a bar that still leaves one is "
                      "named in a warning",
       .engine = "SetForbiddenLeftover",
       .fields = {Length(&S::forbidden_leftover_min, "min"), Length(&S::forbidden_leftover_max, "max")},
       .ordered = true,
       .apply = [](E& e, const S& s) { e.SetForbiddenLeftover(s.forbidden_leftover_min, s.forbidden_leftover_max); }},
      {.key = "joint_allowance",
       .flag = "--joint-allowance",
       .unit = kLengthUnit,
       .description = "extra length at joints whose angles differ",
       .engine = "SetJointAllowance",
       .fields = {One(K::kFineLength, &S::joint_allowance, 0, 0, kInt32Max)},
       .apply = [](E& e, const S& s) { e.SetJointAllowance(s.joint_allowance); }},
      {.key = "tolerance",
       .flag = "--tolerance",
       .unit = "",
       .description = "tolerance of the engine's length and angle comparisons",
       .engine = "SetTolerance",
       .fields = {One(K::kReal, &S::tolerance, 1e-5, 0, kUnbounded)},
       .apply = [](E& e, const S& s) { e.SetTolerance(s.tolerance); }},
      {.key = "mirrored",
       .flag = "--mirrored",
       .unit = "",
       .description = "pieces may be cut mirrored",
       .engine = "SetOrientations",
       .fields = {Switch(&S::allow_mirrored)},
       .apply = ApplyOrientations},
      {.key = "reversed",
       .flag = "--reversed",
       .unit = "",
       .description = "pieces may be turned end for end",
       .engine = "SetOrientations",
       .fields = {Switch(&S::allow_reversed)},
       .apply = ApplyOrientations},
      {.key = "swapped",
       .flag = "--swapped",
       .unit = "",
       .description = "a piece's two angles may be exchanged",
       .engine = "SetOrientations",
       .fields = {Switch(&S::allow_swapped)},
       .apply = ApplyOrientations},
      {.key = "length_search",
       .flag = "--length-search",
       .unit = kLengthUnit,
       .description = "search the best stock length from min to max (trim included), trying at most 1000 "
                      "lengths; no stock list needed",
       .engine = "SetLengthSearch, each length less the trim",
       .fields = {search_min, search_max, search_step},
       .zero_is_off = true,
       .ordered = true,
       .apply =
           [](E& e, const S& s) {
             if (s.length_search_min > 0)
               e.SetLengthSearch(s.length_search_min - s.trim, s.length_search_max - s.trim, s.length_search_step);
           },
       .limit = LengthCandidates},
      {.key = "trim",
       .flag = "--trim",
       .unit = kLengthUnit,
       .description = "lost at the start of every bar",
       .engine = "every stock length reaches the engine less the trim",
       .fields = {Length(&S::trim)}},
      {.key = "min_remnant",
       .flag = "--min-remnant",
       .unit = kLengthUnit,
       .description = "leftovers this long or longer are kept as offcuts",
       .engine = "none: sorts the plan's leftovers into offcuts and scrap",
       .fields = {Length(&S::min_remnant)}},
      {.key = "sequence",
       .flag = "--sequence",
       .unit = "",
       .description = "the order the saw cuts the bars in: as planned; by material, stock length and pattern "
                      "(identical bars together); or each order finished as early as possible",
       .engine = "none: the bars of the plan are put in order after the run",
       .fields = {One(K::kChoice, &S::sequence, 1, 0, 2)},
       .choices = {{"plan", 0}, {"patterns", 1}, {"orders", 2}}},
      {.key = "min_patterns",
       .flag = "--min-patterns",
       .unit = "",
       .description = "fewer distinct cutting patterns (saw set-ups), never more bars, cost or leftover",
       .engine = "after the run: patterns repeated with the rest planned again (up to 24 more engine runs), then "
                 "pieces moved between the plan's bars",
       .fields = {One(K::kSwitch, &S::min_patterns, 0, 0, 1)}},
  };
}

bool IsLength(SettingKind k) { return k == SettingKind::kLength || k == SettingKind::kFineLength; }

std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The words of a choice: "waste, cost or value", or "waste|cost|value".
std::string Words(const SettingSpec& spec, const char* separator, const char* last_separator) {
  std::string out;
  for (size_t k = 0; k < spec.choices.size(); ++k) {
    if (k > 0) out += k + 1 == spec.choices.size() ? last_separator : separator;
    out += spec.choices[k].word;
  }
  return out;
}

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
      return Number(f.fallback);
    case SettingKind::kLength:
    case SettingKind::kFineLength: return FormatLength(f.fallback, 0);
    default: return Number(f.fallback);
  }
}

// Why a value lies outside its field's range, in the user's words.
std::string OutOfRange(const SettingField& f, double v, int decimals) {
  if (!std::isfinite(v)) return "must be a finite number";
  if (IsLength(f.kind)) {
    if (v > f.max) return "must not exceed " + FormatLength(f.max, decimals);
    return f.min > 0 ? "must be positive" : "must not be negative";
  }
  if (f.max < kInt32Max) return "must lie between " + Number(f.min) + " and " + Number(f.max);
  return f.min == 0 ? "must not be negative" : "must be at least " + Number(f.min);
}

}  // namespace

Settings::Settings() {
  for (const SettingSpec& spec : SettingsTable())
    for (const SettingField& f : spec.fields) SetSettingField(*this, f, f.fallback);
}

const std::vector<SettingSpec>& SettingsTable() {
  static const std::vector<SettingSpec> table = BuildTable();
  return table;
}

const SettingSpec* FindSetting(std::string_view key) {
  for (const SettingSpec& spec : SettingsTable())
    if (key == spec.key) return &spec;
  return nullptr;
}

double GetSettingField(const Settings& s, const SettingField& f) {
  return std::visit([&s](auto member) { return static_cast<double>(s.*member); }, f.member);
}

void SetSettingField(Settings& s, const SettingField& f, double value) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(s.*member)>;
        if constexpr (std::is_same_v<T, bool>) s.*member = value != 0;
        else if constexpr (std::is_same_v<T, double>) s.*member = value;
        // Whole fields get values checked to lie within 32 bits; clamp the rest.
        else s.*member = static_cast<T>(std::isfinite(value) ? std::clamp(value, kInt32Min, kInt32Max) : 0.0);
      },
      f.member);
}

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
  if (!given && spec.zero_is_off && GetSettingField(s, spec.fields[0]) == 0) return true;
  for (const SettingField& f : spec.fields) {
    const double v = GetSettingField(s, f);
    at = &f;
    if (f.kind == SettingKind::kChoice) {
      bool known = false;
      for (const SettingChoice& c : spec.choices) known = known || c.value == v;
      if (!known) return why = "must be " + Words(spec, ", ", " or "), false;
    } else if (!(v >= f.min && v <= f.max)) {
      return why = OutOfRange(f, v, s.decimals), false;
    }
  }
  if (spec.ordered && GetSettingField(s, spec.fields[0]) > GetSettingField(s, spec.fields[1])) {
    at = &spec.fields[1];
    why = std::string("must not be below ") + spec.fields[0].key;
    return false;
  }
  if (spec.limit) {
    why = spec.limit(s);
    at = &spec.fields.back();
    return why.empty();
  }
  return true;
}

bool ApplySettingFlag(const SettingSpec& spec, std::string_view text, Settings& s, std::string& why) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t comma = spec.fields.size() > 1 ? text.find(',', start) : std::string_view::npos;
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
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
    double v = f.fallback;
    std::string reason;
    if (k < parts.size() && !ParseSettingValue(spec, f, parts[k], s.decimals, v, reason, s.unit == kInches))
      return named(f, reason);
    SetSettingField(changed, f, v);
  }
  const SettingField* at = nullptr;
  std::string reason;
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
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const bool first = out.empty();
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
  std::string out = "each " + FieldRange(f);
  if (spec.ordered) out += std::string(", ") + spec.fields[0].key + " <= " + spec.fields[1].key;
  return out;
}

std::string SettingDefaultText(const SettingSpec& spec) {
  if (spec.zero_is_off && spec.fields[0].fallback == 0) return "off";
  std::string out;
  for (const SettingField& f : spec.fields) {
    if (!out.empty()) out += ',';
    out += FieldDefault(spec, f);
  }
  return out;
}

std::string SettingHelp(const SettingSpec& spec) {
  std::string out = std::string(spec.description) + " [" + SettingRangeText(spec);
  if (*spec.unit) out += std::string(", in ") + spec.unit;
  return out + "; default " + SettingDefaultText(spec) + "]";
}

void ApplySettings(TSegra& engine, const Settings& settings) {
  for (const SettingSpec& spec : SettingsTable())
    if (spec.apply) spec.apply(engine, settings);
}

}  // namespace segra::io
