#pragma once
// Checks of single fields shared by the CSV and JSON readers (not installed).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace segra::io::fields {

// Each returns false with the reason when the text is not acceptable.
// >= 1; with `fractions`, "12 3/8" as well (ParseLength).
bool Length(std::string_view text, int decimals, int32_t& out, std::string& why, bool fractions = false);
bool Quantity(std::string_view text, int32_t& out, std::string& why);              // >= 1
bool Angle(std::string_view text, double& out, std::string& why);                  // (0, 180)
bool Group(std::string_view text, int32_t& out, std::string& why);
bool Value(std::string_view text, double& out, std::string& why);  // finite
bool Cost(std::string_view text, double& out, std::string& why);   // finite, >= 0

// A label on one line: a line break inside a quoted field (spreadsheets
// allow them) becomes a space, so that every table and list stays one row a piece.
std::string Label(std::string_view text);

// Record index -> line of the list it was expanded from: a line of quantity q
// becomes q records.
template <class Spec>
std::vector<int32_t> RecordSpecs(const std::vector<Spec>& specs) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < specs.size(); ++i)
    out.insert(out.end(), static_cast<size_t>(std::max(specs[i].quantity, 0)), static_cast<int32_t>(i));
  return out;
}

// The default cost of a bar: its length in the user's unit.
double DefaultCost(int32_t length, int decimals);

}  // namespace segra::io::fields
