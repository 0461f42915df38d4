/*
 * Reads typed numbers into scaled integers or doubles; on failure the reason goes into `why` and
 * the caller's value is left untouched. ParseLength takes fractions itself and passes other text
 * to ParseScaled, which ParseInteger also uses, with zero decimals and its messages reworded.
 * LengthDecimals reports how many decimals a text needs, so a scale can be known before the text
 * is parsed.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "formats.h"
#include "number_style.h"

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

// Lengths must fit 32 bits, while the sums run in 64, which leaves room to detect an excess before
// it overflows.
constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The separator of a number written in groups of three digits ("1,500",
// "12.345,5", "1 500", "1'500", with a no-break space), or "" when the text
// is not such a number. Shops' spreadsheets write them; we never guess.
std::string ThousandsSeparator(std::string_view s) {
  static const std::string_view kSeparators[] = {",", ".", " ", "'", "\xC2\xA0", "\xE2\x80\xAF"};
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t lead = 0;
  while (i < s.size() && Digit(s[i])) ++i, ++lead;
  // The first group has one to three digits, so "1500,000" gets no hint.
  if (lead == 0 || lead > 3) return "";
  std::string_view used;
  size_t groups = 0;
  while (i < s.size()) {
    std::string_view sep;
    for (std::string_view c : kSeparators)
      if (s.substr(i, c.size()) == c) sep = c;
    // A different mark ends the grouping: in "12.345,5" the point groups and the comma is left for
    // the decimals check below.
    if (sep.empty() || (!used.empty() && sep != used)) break;
    if (i + sep.size() + 3 > s.size() || !Digit(s[i + sep.size()]) || !Digit(s[i + sep.size() + 1]) ||
        !Digit(s[i + sep.size() + 2]))
      break;
    used = sep;
    // Some separators take several bytes, so the step is the separator's own size plus three
    // digits.
    i += sep.size() + 3;
    ++groups;
    if (i < s.size() && Digit(s[i])) return "";  // a group of four digits is no grouping
  }
  if (groups == 0) return "";
  // What may follow the groups: nothing, or decimals after the other mark.
  if (i < s.size()) {
    const char mark = s[i];
    // The grouping mark cannot also be the decimal mark, so "1,234,5" is not taken for a grouped
    // number.
    if ((mark != '.' && mark != ',') || std::string_view(&s[i], 1) == used) return "";
    for (size_t k = i + 1; k < s.size(); ++k)
      if (!Digit(s[k])) return "";
  }
  if (used == "\xC2\xA0" || used == "\xE2\x80\xAF") return "a no-break space";
  if (used == " ") return "a space";
  return "'" + std::string(used) + "'";
}

// Added to "is not a number" when the text looks like a grouped number.
std::string ThousandsHint(std::string_view s) {
  const std::string sep = ThousandsSeparator(s);
  if (sep.empty()) return "";
  return ": thousands separators are not accepted (saw " + sep + "); write the number without them";
}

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
    // The value is pinned just above the limit, so a digit string of any length cannot overflow.
    // Reading goes on, so that malformed text is still reported as no number rather than as too
    // large.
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
      // Digits past the job's decimals are accepted only when zero: with one decimal "1.50" is 15
      // and "1.55" is refused.
      if (fraction_digits < decimals) {
        fraction = fraction * 10 + (s[i] - '0');
        ++fraction_digits;
      } else if (s[i] != '0') {
        excess = true;
      }
    }
  }
  // Digits on either side of the point count together, so ".5" and "5." are read, while "-" or "."
  // alone is not.
  if (i != s.size() || digits == 0) {
    why = Quoted(s) + " is not a number" + ThousandsHint(s);
    return false;
  }
  if (excess) {
    why = decimals == 0 ? Quoted(s) + " is not a whole number (see --decimals)"
                        : Quoted(s) + " has more than " + CountOf(decimals, "decimal", "decimals");
    return false;
  }
  // Pads the fraction to the full scale: "12.5" at three decimals has fraction 5, which becomes
  // 500, and the value is 12500.
  for (int k = fraction_digits; k < decimals; ++k) fraction *= 10;
  int64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  // Dividing the room left avoids a product that might overflow. At two decimals 21474836.47 just
  // fits and 21474836.48 is refused.
  if (too_big || whole > (kLimit - fraction) / scale) {
    why = Quoted(s) + " is beyond the largest length " + std::to_string(kLimit / scale);
    return false;
  }
  value = whole * scale + fraction;
  if (negative) value = -value;
  return true;
}

namespace {

// "12 3/8" or "3/8" (a sign may lead): the whole part, the numerator and the
// denominator. False when the text is no fraction.
bool SplitFraction(std::string_view s, bool& negative, int64_t& whole, int64_t& num, int64_t& den) {
  negative = false;
  whole = num = den = 0;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const auto number = [&](int64_t& out) {
    size_t n = 0;
    // Capped one above the limit, so long digit strings stay in range and ParseLength can still
    // tell that they were too large.
    for (; i < s.size() && Digit(s[i]); ++i, ++n) out = std::min<int64_t>(out * 10 + (s[i] - '0'), kLimit + 1);
    return n > 0;
  };
  if (!number(num)) return false;
  // The first number is taken for the numerator until a space shows that it was the whole part; a
  // second number must then follow.
  if (i < s.size() && s[i] == ' ') {
    while (i < s.size() && s[i] == ' ') ++i;
    whole = num;
    num = 0;
    if (!number(num)) return false;
  }
  if (i >= s.size() || s[i] != '/') return false;
  ++i;
  // The denominator must end the text, so "3/8 in" is not a fraction.
  return number(den) && i == s.size();
}

// Decimals that 1/den needs, for a denominator 2^k (k <= 6); -1 otherwise.
int PowerOfTwoDecimals(int64_t den) {
  for (int k = 0; k <= 6; ++k)
    if (den == (int64_t{1} << k)) return k;
  return -1;
}

}  // namespace

bool ParseLength(std::string_view text, int decimals, bool fractions, int64_t& value, std::string& why) {
  const std::string_view s = Trim(text);
  bool negative = false;
  int64_t whole = 0, num = 0, den = 0;
  // Jobs that allow fractions still accept plain decimals, which go to ParseScaled along with its
  // error messages.
  if (!fractions || !SplitFraction(s, negative, whole, num, den)) return ParseScaled(text, decimals, value, why);
  if (den == 0 || PowerOfTwoDecimals(den) < 0) {
    why = Quoted(s) + ": a fraction's denominator must be 2, 4, 8, 16, 32 or 64";
    return false;
  }
  int64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  // Exact: num * scale is a multiple of den once decimals >= the fraction's own.
  if (num * scale % den != 0) {
    why = Quoted(s) + " needs more than " + CountOf(decimals, "decimal", "decimals") + " (see --decimals)";
    return false;
  }
  const int64_t scaled = whole * scale + num * scale / den;
  // The numerator is tested by itself because a capped one divided by 64 could land in range with
  // a wrong value.
  if (whole > kLimit || num > kLimit || scaled > kLimit) {
    why = Quoted(s) + " is beyond the largest length " + std::to_string(kLimit / scale);
    return false;
  }
  value = negative ? -scaled : scaled;
  return true;
}

int LengthDecimals(std::string_view text, bool fractions) {
  const std::string_view s = Trim(text);
  bool negative = false;
  int64_t whole = 0, num = 0, den = 0;
  if (fractions && SplitFraction(s, negative, whole, num, den)) {
    if (den == 0 || PowerOfTwoDecimals(den) < 0 || num > kLimit) return 0;  // the parser says why
    while (num % 2 == 0 && den > 1) num /= 2, den /= 2;
    // Reduced first, so 6/16 counts as 3/8 and needs three decimals, and 0/8 needs none.
    return PowerOfTwoDecimals(den);
  }
  // Digits after the point, trailing zeros aside, less an exponent (JSON's
  // 1.5e2 needs none).
  const size_t e = s.find_first_of("eE");
  const std::string_view mantissa = s.substr(0, e);
  const size_t point = mantissa.find('.');
  int64_t needed = 0;
  if (point != std::string_view::npos) {
    // Trailing zeros are dropped, so "12.500" needs one decimal.
    size_t last = point + 1;
    while (last < mantissa.size() && Digit(mantissa[last])) ++last;
    while (last > point + 1 && mantissa[last - 1] == '0') --last;
    needed = static_cast<int64_t>(last - point - 1);
  }
  if (e != std::string_view::npos) {
    int64_t exponent = 0;
    std::string why;
    // The exponent shifts the point: "1.5e-2" needs 1 + 2 = 3 decimals. The clamp below turns a
    // negative need into zero.
    if (ParseInteger(s.substr(e + 1), exponent, why)) needed -= exponent;
  }
  return static_cast<int>(std::clamp<int64_t>(needed, 0, 99));
}

bool ParseInteger(std::string_view text, int64_t& value, std::string& why) {
  if (!ParseScaled(text, 0, value, why)) {
    // The cases are told apart by words in ParseScaled's messages, so rewording those means
    // changing these tests too.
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
  // std::from_chars does not accept a leading plus, so it is removed here.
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
  // std::from_chars also reads "inf" and "nan", which are refused here.
  if (!std::isfinite(v)) {
    why = Quoted(s) + " is not a finite number";
    return false;
  }
  value = v;
  return true;
}

}  // namespace segra::io
