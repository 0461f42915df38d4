#pragma once
// Columns of text padded to line up, for the reports printed in a fixed-width
// font (not installed).

#include <string>
#include <vector>

namespace segra::io {

class TextTable {
 public:
  // One entry per column: its heading and whether it is right-aligned (numbers).
  struct Column {
    std::string heading;
    bool right = false;
  };
  explicit TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {}
  // Missing cells are blank, extra cells are dropped.
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.empty(); }
  // The heading line and every row, each indented by `indent` blanks, two
  // blanks between columns, no trailing blanks.
  std::string Render(int indent = 2) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// Width of UTF-8 text in characters (each code point counts one).
size_t TextWidth(const std::string& text);

// A number with at most two decimals, trailing zeros dropped ("45", "22.5",
// "67.53"): degrees as a saw's scale is read, drawing coordinates.
std::string FormatShort(double degrees);

// Ascending numbers with runs joined: {1, 2, 3, 7, 9, 10} -> "1-3, 7, 9-10",
// so that a thousand identical bars take one line, not a thousand numbers.
std::string NumberRanges(const std::vector<int>& ascending);

// A CSV field: as valid UTF-8, in double quotes (doubled inside) when it holds
// a separator, a quote, a line break or blanks at either end.
std::string CsvQuote(const std::string& text);

}  // namespace segra::io
