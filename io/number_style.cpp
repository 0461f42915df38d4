/*
 * Turns lengths in engine units, which are scaled by a power of ten, back into text for people, as
 * decimals or as inch fractions. StyleOf scans a finished plan once to fix the precision. The
 * printing functions then work from that style alone and keep no state, so figures printed with
 * one style agree with one another.
 */
#include "number_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace segra::io {

namespace {

bool Fractional(double v) { return std::fabs(v - std::round(v)) > 1e-9; }

// Inches in steps of 1/2^k need k decimals, so a job of k decimals counts in
// 1/2^k; six is the finest step the readers take.
constexpr int kFinestStep = 6;

// The clamp holds the shift between 0 and 6, so the denominator runs from 1 to 64.
int64_t Steps(int digits) { return int64_t{1} << std::clamp(digits, 0, kFinestStep); }

// "12 3/8", "3/8", "12"; "" when `exact` and the value is off the step.
std::string Fraction(double engine_units, int decimals, int digits, bool exact) {
  const double inches = engine_units / std::pow(10.0, decimals);
  const int64_t den = Steps(digits);
  const double scaled = std::fabs(inches) * double(den);
  const int64_t n = std::llround(scaled);
  // With `exact`, a value off the step gives "" so that the caller can print decimals instead: 0.3
  // in at one decimal is 0.6 halves, which is no whole count.
  if (exact && std::fabs(scaled - double(n)) > 1e-6) return "";
  // At three decimals 12375 units are 99 eighths: whole 12, remainder 3, printed "12 3/8". Halving
  // both sides brings 4/8 down to 1/2.
  int64_t num = n % den, d = den;
  while (num > 0 && num % 2 == 0) num /= 2, d /= 2;
  // The sign depends on the rounded count, so a tiny negative prints "0" and not "-0".
  std::string out = (inches < 0 && n > 0) ? "-" : "";
  const int64_t whole = n / den;
  if (whole > 0 || num == 0) out += std::to_string(whole);
  if (num > 0) out += (whole > 0 ? " " : "") + std::to_string(num) + "/" + std::to_string(d);
  return out;
}

std::string Fixed(double engine_units, int decimals, int digits) {
  char buf[128];
  const auto r = std::to_chars(buf, buf + sizeof buf, engine_units / std::pow(10.0, decimals),
                               std::chars_format::fixed, digits);
  std::string out(buf, r.ptr);
  // Rounded to zero: no sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string Step(const NumberStyle& style, int digits) {
  if (style.fractions) return "1/" + std::to_string(Steps(digits));
  return (digits == 0 ? "" : "0." + std::string(static_cast<size_t>(digits - 1), '0')) + "1";
}

}  // namespace

NumberStyle StyleOf(const Plan& plan) {
  NumberStyle style;
  style.decimals = std::clamp(plan.decimals, 0, 9);
  style.unit = plan.unit;
  style.fractions = plan.fractions && plan.unit == kInches && style.decimals <= kFinestStep;
  bool fractional = false;
  for (const PlanBar& bar : plan.bars) {
    // One fractional figure on any bar widens the measured figures of the whole plan.
    fractional = fractional || Fractional(bar.waste) || Fractional(bar.kerf) || Fractional(bar.overlap) ||
                 Fractional(bar.allowance);
    for (const PlacedPiece& p : bar.pieces) fractional = fractional || Fractional(p.position);
  }
  style.measure_decimals = style.decimals + (fractional ? 1 : 0);
  // A job already at 1/64 has no finer step, so its measured figures stay at 1/64.
  if (style.fractions) style.measure_decimals = std::min(style.measure_decimals, kFinestStep);
  return style;
}

std::string PrintLength(const NumberStyle& style, double engine_units) {
  if (style.fractions) {
    const std::string f = Fraction(engine_units, style.decimals, style.decimals, true);
    // A length that no fraction of this step expresses is printed in decimals rather than rounded.
    if (!f.empty()) return f;
  }
  return Fixed(engine_units, style.decimals, style.decimals);
}

std::string PrintMeasure(const NumberStyle& style, double engine_units) {
  if (style.fractions) return Fraction(engine_units, style.decimals, style.measure_decimals, false);
  return Fixed(engine_units, style.decimals, style.measure_decimals);
}

std::string DescribePrecision(const NumberStyle& style) {
  std::string out = "lengths in ";
  if (style.fractions) {
    out += std::string(UnitName(style.unit)) + ", to " + Step(style, style.decimals);
  } else {
    out += (style.decimals > 0 ? Step(style, style.decimals) + " " : "") + UnitName(style.unit);
  }
  if (style.measure_decimals > style.decimals)
    out += "; positions and leftovers to " + Step(style, style.measure_decimals) + (style.fractions ? "" : std::string(" ") + UnitName(style.unit));
  return out;
}

std::string FormatPercent(double percent) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, percent, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::string CountOf(int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace segra::io
