/*
 * Builds the option table once and words the faults found when values are checked against it.
 * Small helpers make the fields, BuildTable assembles the entries and then reads every default out
 * of a default-made Options, and OptionTable keeps the result for all callers. CheckOption in the
 * header walks an entry's fields and comes back here for text: OptionChoiceWords, OptionOutOfRange
 * and, through the entry's limit pointer, LengthCandidates. The messages are fragments without a
 * subject, since the caller names the field separately.
 */
#include "api/option_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "api/check_job.h"

namespace segra {

namespace {

// A double holds both ends of the 32-bit range exactly, so comparing field values with them loses
// nothing.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<int32_t>::max();
// Leaves a real field without an upper end; CheckOption still refuses infinity itself, because it
// tests for finite values before the range.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
constexpr const char* kLengthUnit = "job's unit";

// to_chars writes the shortest text that reads back as the same value, so 200 gives "200" where
// std::to_string would give "200.000000".
std::string Number(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Without a formatter the fraction is cut off, which costs nothing for the whole values passed
// here: a 32-bit limit or a whole step.
std::string LengthOf(const LengthText& text, double v) {
  return text ? text(v) : std::to_string(static_cast<int64_t>(v));
}

// The fallbacks are filled in from Options{} once the table is built.
OptionField One(OptionKind kind, auto member, double min, double max) {
  return OptionField{.key = "", .kind = kind, .member = member, .fallback = 0, .min = min, .max = max};
}
// An empty key marks an option that is a single value; the parts of a window or range pass their
// own.
OptionField Length(auto member, const char* key = "") {
  OptionField f = One(OptionKind::kLength, member, 0, kInt32Max);
  f.key = key;
  return f;
}
OptionField Switch(bool Options::*member) { return One(OptionKind::kSwitch, member, 0, 1); }
// A length of the stock-length search: above 0 when the search is on.
OptionField SearchLength(int32_t Options::*member, const char* key) {
  // The minimum of 1 does not reject the default 0 of a search that is off, because zero_is_off
  // makes CheckOption skip the entry unless it was given.
  OptionField f = One(OptionKind::kLength, member, 1, kInt32Max);
  f.key = key;
  return f;
}

// Each candidate of a length search is a whole run: more than
// kMaxSearchedLengths of them are refused, with the step that would do.
std::string LengthCandidates(const Options& o, const LengthText& text) {
  // An unset or reversed range gets no message here, as the range and order checks report it;
  // leaving early also keeps the division below from meeting a step of 0.
  if (o.length_search_min < 1 || o.length_search_step < 1 || o.length_search_max < o.length_search_min) return "";
  const int64_t range = int64_t{o.length_search_max} - o.length_search_min;
  // Both ends count, hence the + 1: 1000 to 3000 in steps of 2 is 2000 / 2 + 1 = 1001 candidates,
  // one too many.
  const int64_t candidates = range / o.length_search_step + 1;
  if (candidates <= kMaxSearchedLengths) return "";
  // 1000 lengths have 999 gaps between them, so the range is divided by 999: for a range of 2000,
  // 2998 / 999 gives 3, and a step of 3 leaves 667 candidates.
  const int64_t step = (range + kMaxSearchedLengths - 2) / (kMaxSearchedLengths - 1);  // rounded up
  return "gives " + std::to_string(candidates) + " candidate lengths, more than the " +
         std::to_string(kMaxSearchedLengths) + " tried at most; a step of at least " +
         LengthOf(text, double(step)) + " would do";
}

// The description is a plain literal that cannot follow the constant, so changing the limit stops
// the build until the text is changed too.
static_assert(kMaxSearchedLengths == 1000, "the length search's description states the limit");

std::vector<OptionSpec> BuildTable() {
  using K = OptionKind;
  using O = Options;
  OptionField search_min = SearchLength(&O::length_search_min, "min");
  OptionField search_max = SearchLength(&O::length_search_max, "max");
  OptionField search_step = SearchLength(&O::length_search_step, "step");
  // These marks must be set before the table below copies the fields. The step alone may be left
  // out, since its default is usable.
  search_min.required = search_max.required = true;
  search_step.flag_optional = true;
  std::vector<OptionSpec> table = {
      {.key = "kerf", .flag = "--kerf", .unit = kLengthUnit, .description = "saw width", .fields = {Length(&O::kerf)}},
      {.key = "profile_height",
       .flag = "--profile-height",
       .unit = kLengthUnit,
       .description = "profile height, for the overlap of mitre cuts",
       .fields = {Length(&O::profile_height)}},
      {.key = "seed",
       .flag = "--seed",
       .unit = "",
       .description = "seed of the search",
       .fields = {One(K::kWhole, &O::seed, kInt32Min, kInt32Max)}},
      {.key = "effort",
       .flag = "--effort",
       .unit = "",
       .description = "more tries harder",
       .fields = {One(K::kWhole, &O::effort, 1, 200)}},
      {.key = "improve",
       .flag = "--improve",
       .unit = "",
       .description = "search on from the strategies' plan until it is proven optimal (or the time limit)",
       .fields = {Switch(&O::improve)}},
      {.key = "time_limit",
       .flag = "--time-limit",
       .unit = "seconds",
       .description = "wall-clock cap on the whole run (0 = none): it ends with the best plan found by then; opt in "
                      "only, as such a plan depends on the machine",
       .fields = {One(K::kReal, &O::time_limit, 0, kUnbounded)}},
      {.key = "objective",
       .flag = "--objective",
       .unit = "",
       .description = "least waste, least stock cost or most value of the pieces cut",
       .fields = {One(K::kChoice, &O::objective, 0, 2)},
       .choices = {{"waste", int32_t(Objective::kLeastWaste)},
                   {"cost", int32_t(Objective::kLeastCost)},
                   {"value", int32_t(Objective::kMostValue)}}},
      {.key = "max_pieces_per_bar",
       .flag = "--max-pieces",
       .unit = "",
       .description = "most pieces on one bar (0 = no limit)",
       .fields = {One(K::kWhole, &O::max_pieces_per_bar, 0, kInt32Max)}},
      {.key = "forbidden_leftover",
       .flag = "--forbidden-leftover",
       .unit = kLengthUnit,
       .description = "avoid leftovers strictly between min and max (0,0 = none): held wherever the improvement "
                      "search finds a plan that cuts every piece without one; a bar that still leaves one is "
                      "named in a warning",
       .fields = {Length(&O::forbidden_leftover_min, "min"), Length(&O::forbidden_leftover_max, "max")},
       .ordered = true},
      {.key = "joint_allowance",
       .flag = "--joint-allowance",
       .unit = kLengthUnit,
       .description = "extra length at joints whose angles differ",
       .fields = {One(K::kFineLength, &O::joint_allowance, 0, kInt32Max)}},
      {.key = "tolerance",
       .flag = "--tolerance",
       .unit = "",
       .description = "tolerance of the engine's length and angle comparisons",
       .fields = {One(K::kReal, &O::tolerance, 0, kUnbounded)}},
      {.key = "mirrored",
       .flag = "--mirrored",
       .unit = "",
       .description = "pieces may be cut mirrored",
       .fields = {Switch(&O::allow_mirrored)}},
      {.key = "reversed",
       .flag = "--reversed",
       .unit = "",
       .description = "pieces may be turned end for end",
       .fields = {Switch(&O::allow_reversed)}},
      {.key = "swapped",
       .flag = "--swapped",
       .unit = "",
       .description = "a piece's two angles may be exchanged",
       .fields = {Switch(&O::allow_swapped)}},
      {.key = "length_search",
       .flag = "--length-search",
       .unit = kLengthUnit,
       .description = "search the best stock length from min to max (trim included), trying at most 1000 "
                      "lengths; no stock list needed",
       .fields = {search_min, search_max, search_step},
       .zero_is_off = true,
       .ordered = true,
       .limit = LengthCandidates},
      {.key = "trim",
       .flag = "--trim",
       .unit = kLengthUnit,
       .description = "lost at the start of every bar",
       .fields = {Length(&O::trim)}},
      {.key = "min_remnant",
       .flag = "--min-remnant",
       .unit = kLengthUnit,
       .description = "leftovers this long or longer are kept as offcuts",
       .fields = {Length(&O::min_remnant)}},
  };
  // The defaults are Options' own, stated once there.
  const Options defaults;
  // Replaces the placeholder 0 that One put in each fallback, reading through the field's own
  // member pointer.
  for (OptionSpec& spec : table)
    for (OptionField& f : spec.fields) f.fallback = GetOptionField(defaults, f);
  return table;
}

bool IsLength(OptionKind k) { return k == OptionKind::kLength || k == OptionKind::kFineLength; }

}  // namespace

// Built on the first call and kept until the program ends, so references to it and pointers from
// FindOption stay valid.
const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = BuildTable();
  return table;
}

// Takes the job-file key, not the flag: "kerf" is found, "--kerf" gives nullptr.
const OptionSpec* FindOption(std::string_view key) {
  for (const OptionSpec& spec : OptionTable())
    if (key == spec.key) return &spec;
  return nullptr;
}

// The clamp must come before the cast, as converting a double outside the 32-bit range is
// undefined. Fractions are cut towards zero, so 2.9 becomes 2, and infinity becomes 0 rather than
// the maximum.
int32_t ClampToInt32(double value) {
  // Whole fields get values checked to lie within 32 bits; clamp the rest.
  return static_cast<int32_t>(std::isfinite(value) ? std::clamp(value, kInt32Min, kInt32Max) : 0.0);
}

// The separator goes in front of each word after the first, with " or " before the last; an empty
// list gives "".
std::string OptionChoiceWords(const std::vector<OptionChoice>& choices) {
  std::string out;
  for (size_t k = 0; k < choices.size(); ++k) {
    if (k > 0) out += k + 1 == choices.size() ? " or " : ", ";
    out += choices[k].word;
  }
  return out;
}

// Expects a value that has already failed its check and does not test that again. NaN is handled
// first because every comparison with it is false.
std::string OptionOutOfRange(OptionKind kind, double min, double max, double v, const LengthText& text) {
  if (!std::isfinite(v)) return "must be a finite number";
  if (IsLength(kind)) {
    if (v > max) return "must not exceed " + LengthOf(text, max);
    // Reached when the value is below the minimum; "must be positive" fits the searched lengths,
    // whose minimum is 1.
    return min > 0 ? "must be positive" : "must not be negative";
  }
  // A maximum below the 32-bit limit is a real upper end worth naming: effort 300 gives "must lie
  // between 1 and 200".
  if (max < kInt32Max) return "must lie between " + Number(min) + " and " + Number(max);
  return min == 0 ? "must not be negative" : "must be at least " + Number(min);
}

}  // namespace segra
