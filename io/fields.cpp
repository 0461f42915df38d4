/*
 * Turns the text of single fields into checked numbers and one-line labels. The checks parse into
 * a local and write `out` only once the value has passed, so a refused field leaves it as it was;
 * Value alone hands `out` straight to the parser.
 */
#include "fields.h"

#include <cmath>

#include "formats.h"

namespace segra::io::fields {

bool Length(std::string_view text, int decimals, int32_t& out, std::string& why, bool fractions) {
  int64_t v = 0;
  if (!ParseLength(text, decimals, fractions, v, why)) return false;
  if (v < 1) {
    why = "must be positive, not " + std::string(text);
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

bool Quantity(std::string_view text, int32_t& out, std::string& why) {
  int64_t v = 0;
  if (!ParseInteger(text, v, why)) return false;
  if (v < 1) {
    why = "must be at least 1, not " + std::string(text);
    return false;
  }
  // Checked while still 64 bits wide, before the cast; a line of quantity q later becomes q
  // records.
  if (v > kMaxRecords) {
    why = "must not exceed " + std::to_string(kMaxRecords);
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

bool Angle(std::string_view text, double& out, std::string& why) {
  double v = 0;
  if (!ParseReal(text, v, why)) return false;
  if (!(v > 1e-6 && v < 179.999999)) {
    why = "must lie strictly between 0 and 180 degrees, not " + std::string(text);
    return false;
  }
  out = v;
  return true;
}

bool Group(std::string_view text, int32_t& out, std::string& why) {
  int64_t v = 0;
  if (!ParseInteger(text, v, why)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool Value(std::string_view text, double& out, std::string& why) { return ParseReal(text, out, why); }

bool Cost(std::string_view text, double& out, std::string& why) {
  double v = 0;
  if (!ParseReal(text, v, why)) return false;
  if (v < 0) {
    why = "must not be negative, not " + std::string(text);
    return false;
  }
  out = v;
  return true;
}

std::string Label(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the CR is dropped, and the LF after it becomes the space: "a\r\nb" gives "a b". A lone
    // CR becomes a space too.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
    out += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
  }
  return out;
}

// 12345 at 2 decimals gives 123.45.
double DefaultCost(int32_t length, int decimals) { return length / std::pow(10.0, decimals); }

}  // namespace segra::io::fields
