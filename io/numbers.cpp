#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "formats.h"

namespace segra::io {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Quoted(std::string_view s) {
  std::string q = "\"";
  q.append(s.substr(0, 40));
  if (s.size() > 40) q += "...";
  return q + "\"";
}

constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();

}  // namespace

bool ParseScaled(std::string_view text, int decimals, int64_t& value, std::string& why) {
  const std::string_view s = Trim(text);
  if (s.empty()) {
    why = "is empty";
    return false;
  }
  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int64_t whole = 0;
  size_t digits = 0;
  bool too_big = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
    whole = whole * 10 + (s[i] - '0');
    if (whole > kLimit) {
      too_big = true;
      whole = kLimit + 1;
    }
  }
  int64_t fraction = 0;
  int fraction_digits = 0;
  bool excess = false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
      if (fraction_digits < decimals) {
        fraction = fraction * 10 + (s[i] - '0');
        ++fraction_digits;
      } else if (s[i] != '0') {
        excess = true;
      }
    }
  }
  if (i != s.size() || digits == 0) {
    why = Quoted(s) + " is not a number";
    return false;
  }
  if (excess) {
    why = decimals == 0 ? Quoted(s) + " is not a whole number (see --decimals)"
                        : Quoted(s) + " has more than " + std::to_string(decimals) + " decimals";
    return false;
  }
  for (int k = fraction_digits; k < decimals; ++k) fraction *= 10;
  int64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  if (too_big || whole > (kLimit - fraction) / scale) {
    why = Quoted(s) + " is beyond the largest length " + std::to_string(kLimit / scale);
    return false;
  }
  value = whole * scale + fraction;
  if (negative) value = -value;
  return true;
}

bool ParseInteger(std::string_view text, int64_t& value, std::string& why) {
  if (!ParseScaled(text, 0, value, why)) {
    if (why.find("beyond") != std::string::npos)
      why = Quoted(Trim(text)) + " is beyond " + std::to_string(kLimit);
    else if (why.find("whole number") != std::string::npos)
      why = Quoted(Trim(text)) + " is not a whole number";
    return false;
  }
  return true;
}

bool ParseReal(std::string_view text, double& value, std::string& why) {
  std::string_view s = Trim(text);
  if (s.empty()) {
    why = "is empty";
    return false;
  }
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    why = Quoted(s) + " is out of range";
    return false;
  }
  if (ec != std::errc() || end != s.data() + s.size()) {
    why = Quoted(s) + " is not a number";
    return false;
  }
  if (!std::isfinite(v)) {
    why = Quoted(s) + " is not a finite number";
    return false;
  }
  value = v;
  return true;
}

}  // namespace segra::io
