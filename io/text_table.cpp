/*
 * Formats numbers, CSV fields and padded tables as text for reports and drawings. Render goes over
 * the cells twice, first to find each column's width and then to pad to it. Widths are counted in
 * code points, so accented letters do not push columns out of line.
 */
#include "text_table.h"

#include <algorithm>
#include <charconv>

#include "utf8.h"

namespace segra::io {

size_t TextWidth(const std::string& text) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string FormatShort(double degrees) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.back() == '0') s.pop_back();
  // Two decimals are always written, so the point stops the loop above before it reaches whole
  // digits: 100 goes "100.00", "100.", "100".
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.001 rounds to "-0.00" and would otherwise show as "-0".
  return s == "-0" ? "0" : s;
}

std::string NumberRanges(const std::vector<int>& ascending) {
  std::string out;
  for (size_t k = 0; k < ascending.size();) {
    // `end` is one past the run. A repeated number breaks the run and is listed again.
    size_t end = k + 1;
    while (end < ascending.size() && ascending[end] == ascending[end - 1] + 1) ++end;
    if (!out.empty()) out += ", ";
    out += std::to_string(ascending[k]);
    if (end - k > 1) {
      out += '-';
      out += std::to_string(ascending[end - 1]);
    }
    k = end;
  }
  return out;
}

std::string CsvQuote(const std::string& text) {
  const std::string s = AsUtf8(text);
  // Quoted because some readers trim bare blanks.
  const bool padded = !s.empty() && (s.front() == ' ' || s.back() == ' ');
  if (s.find_first_of(",;\"\n\r\t") == std::string::npos && !padded) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string TextTable::Render(int indent) const {
  std::vector<size_t> width(columns_.size(), 0);
  auto measure = [&](const std::vector<std::string>& cells) {
    for (size_t c = 0; c < columns_.size() && c < cells.size(); ++c) width[c] = std::max(width[c], TextWidth(cells[c]));
  };
  std::vector<std::string> headings;
  for (const Column& c : columns_) headings.push_back(c.heading);
  measure(headings);
  for (const auto& row : rows_) measure(row);

  std::string out;
  auto line = [&](const std::vector<std::string>& cells) {
    std::string s(static_cast<size_t>(std::max(indent, 0)), ' ');
    for (size_t c = 0; c < columns_.size(); ++c) {
      const std::string cell = c < cells.size() ? cells[c] : "";
      // Cannot go below zero, as the same cells were measured above; the subtraction is unsigned
      // and would wrap.
      const std::string pad(width[c] - TextWidth(cell), ' ');
      if (c > 0) s += "  ";
      s += columns_[c].right ? pad + cell : cell + pad;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out += s + "\n";
  };
  line(headings);
  for (const auto& row : rows_) line(row);
  return out;
}

}  // namespace segra::io
