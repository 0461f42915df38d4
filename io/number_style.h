#pragma once
// How the outputs for people print their numbers, one rule per output:
//   - piece and stock lengths (and the settings) in the job's decimals;
//   - measured figures (positions along a bar, leftovers, saw cuts), which
//     mitres make fractional, with one decimal more than the job's whenever
//     any measured figure of the plan is fractional, and then every one of
//     them, so that "1294.0" stands beside "4147.3", never "1294";
//   - an inch job whose lists used fractions prints them as fractions
//     ("95 15/16"), measured figures to the next finer step;
//   - money with two decimals, percentages with two.
// The header line of each output says which precision it uses.

#include <cstdint>
#include <string>

#include "plan.h"

namespace segra::io {

struct NumberStyle {
  int decimals = 0;          // of the job's lengths
  int measure_decimals = 0;  // of measured figures: decimals, or one more
  int32_t unit = kMillimetres;
  bool fractions = false;    // inches in steps of 1/2^decimals
};

NumberStyle StyleOf(const Plan& plan);

// A whole number of engine units: "1280", "12.5", "12 3/8".
std::string PrintLength(const NumberStyle& style, double engine_units);
// A measured figure: "855.7", "1294.0", "95 31/32".
std::string PrintMeasure(const NumberStyle& style, double engine_units);
// "lengths in mm", "lengths in mm; positions and leftovers to 0.1 mm",
// "lengths in in, to 1/16; positions and leftovers to 1/32".
std::string DescribePrecision(const NumberStyle& style);

// "0.98".
std::string FormatPercent(double percent);
// "1 bar", "2 bars".
std::string CountOf(int64_t n, const std::string& one, const std::string& many);

}  // namespace segra::io
