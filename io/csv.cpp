// The cut-list and stock CSV files, the plan CSV, and the benchmark formats.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>

#include "columns.h"
#include "fields.h"
#include "formats.h"
#include "number_style.h"
#include "saw_list.h"
#include "text_table.h"
#include "unlimited_stock.h"
#include "utf8.h"

namespace segra::io {

namespace {

struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

std::string TrimCopy(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool SetError(InputError& error, const std::string& file, int line, const std::string& field,
              const std::string& message) {
  error = InputError{file, line, field, message};
  return false;
}

// Splits the text into rows of fields. Quoted fields may hold separators,
// doubled quotes and line breaks; a row's line is the line it starts on.
// `sep` is set to the separator: whichever of , ; TAB the header line uses most.
bool SplitCsv(const std::string& text, const std::string& name, std::vector<Row>& rows, char& sep,
              InputError& error) {
  size_t i = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // spreadsheets often write a BOM
  const size_t eol = text.find('\n', i);
  const std::string header = text.substr(i, eol == std::string::npos ? std::string::npos : eol - i);
  sep = ',';
  size_t best = std::count(header.begin(), header.end(), ',');
  for (char c : {';', '\t'}) {
    const size_t n = std::count(header.begin(), header.end(), c);
    if (n > best) {
      best = n;
      sep = c;
    }
  }
  int line = 1;
  while (i < text.size()) {
    Row row;
    row.line = line;
    std::string field;
    bool quoted_field = false;
    bool blank = true;  // the unquoted field holds only blanks so far
    // Trimmed once per field, and labels in Windows-1252 made UTF-8.
    auto finish_field = [&]() {
      row.fields.push_back(AsUtf8(quoted_field ? field : TrimCopy(field)));
      field.clear();
      quoted_field = false;
      blank = true;
    };
    bool row_done = false;
    while (!row_done) {
      if (i >= text.size()) {
        finish_field();
        break;
      }
      const char c = text[i];
      if (c == '"' && blank && !quoted_field) {
        // A quoted field: up to the closing quote, "" standing for one quote.
        field.clear();
        quoted_field = true;
        const int start = line;
        ++i;
        for (;;) {
          if (i >= text.size())
            return SetError(error, name, start, "", "a quoted field is not closed");
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          field += text[i++];
        }
        // Only blanks may follow the closing quote.
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t') && text[i] != sep) ++i;
        if (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r')
          return SetError(error, name, line, "", "text after a closing quote");
        continue;
      }
      if (c == sep) {
        finish_field();
        ++i;
      } else if (c == '\n' || c == '\r') {
        finish_field();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
        row_done = true;
      } else {
        if (c != ' ' && c != '\t') blank = false;
        field += c;
        ++i;
      }
    }
    const bool empty = std::all_of(row.fields.begin(), row.fields.end(),
                                   [](const std::string& f) { return f.empty(); });
    if (!empty) rows.push_back(std::move(row));
  }
  return true;
}

// The columns a file of the other list has and this one cannot: a stock
// list with angles, or a cut list with costs, is the other file.
bool OtherListsColumn(const char* what, const std::string& header) {
  const bool stock = std::string_view(what) == "stock list";
  const columns::Column* c = columns::Find(stock ? columns::PieceColumns() : columns::StockColumns(), header);
  if (!c) return false;
  return stock ? std::string_view(c->column).starts_with("angle") : std::string_view(c->column) == "cost";
}

std::string Quote(const std::string& s) {
  std::string q(1, '"');
  q.append(s, 0, 40);
  q.append(s.size() > 40 ? "...\"" : "\"");
  return q;
}

// "123.456" (a sign may lead): a point before three digits, after one to
// three digits that do not start with 0. Where a comma may be the decimal
// mark, this is how a thousands separator looks.
bool PointBeforeThreeDigits(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  const size_t point = s.find('.');
  if (point == std::string_view::npos || point == 0 || point > 3 || s.size() - point - 1 != 3 || s[0] == '0')
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); }) &&
         s.find('.', point + 1) == std::string_view::npos;
}

// "lines 4, 9 and 12"
std::string LineList(const std::vector<int>& lines) {
  std::string out = lines.size() == 1 ? "line " : "lines ";
  const size_t shown = std::min<size_t>(lines.size(), 10);
  for (size_t k = 0; k < shown; ++k)
    out += (k == 0 ? "" : k + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[k]);
  if (shown < lines.size()) out += " and " + std::to_string(lines.size() - shown) + " more";
  return out;
}

// One list file: the header checked against the list's columns, the way its
// numbers are written, then each row.
class ListReader {
 public:
  // The material of a row: its material and colour cells joined by a space.
  std::string Material(size_t r) const {
    std::string material = TrimCopy(fields::Label(Cell(r, "material")));
    const std::string colour = TrimCopy(fields::Label(Cell(r, "colour")));
    if (!material.empty() && !colour.empty()) material += ' ';
    material += colour;
    return material;
  }
  ListReader(const std::string& name, const ReadOptions& options, ReadNotes& notes, InputError& error)
      : name_(name), options_(options), notes_(notes), error_(error) {}

  bool Open(std::istream& in, const std::vector<columns::Column>& known, const char* what) {
    std::string text;
    if (!ReadText(in, text)) return SetError(error_, name_, 0, "", "cannot be read");
    if (!SplitCsv(text, name_, rows_, sep_, error_)) return false;
    if (rows_.empty()) return SetError(error_, name_, 0, "", std::string("the ") + what + " is empty");
    if (!ReadHeader(known, what)) return false;
    if (!columns_.count("length"))
      return SetError(error_, name_, rows_.front().line, "length",
                      "missing column (the header row must name it: " + columns::NamesOf(known, "length") + ")");
    // A rack with nothing left on it is a stock list of no rows; a cut list
    // of none is a mistake.
    if (rows_.size() == 1 && std::string_view(what) != "stock list")
      return SetError(error_, name_, rows_.front().line + 1, "", std::string("the ") + what + " has no rows");
    WarnShortLastRow(!text.empty() && (text.back() == '\n' || text.back() == '\r'));
    return CheckRowWidths() && FindNumberStyle() && FindDecimals();
  }

  bool HasColumn(const std::string& column) const { return columns_.count(column) > 0; }
  int decimals() const { return decimals_; }
  size_t rows() const { return rows_.size() - 1; }
  int line(size_t r) const { return rows_[r + 1].line; }
  int header_line() const { return rows_.front().line; }
  // The cell of row r in that column; empty when the column or cell is missing.
  std::string Cell(size_t r, const std::string& column) const {
    const auto it = columns_.find(column);
    if (it == columns_.end()) return "";
    const Row& row = rows_[r + 1];
    return it->second < row.fields.size() ? row.fields[it->second] : "";
  }
  // Converts a numeric cell with `check` unless it is empty; false with the
  // error set.
  template <class T, class Check>
  bool Field(size_t r, const std::string& column, T& out, Check check) {
    const std::string cell = Cell(r, column);
    if (cell.empty()) return true;
    std::string number, why;
    if (Number(cell, number, why) && check(number, out, why)) return true;
    return Fail(r, column, why);
  }
  bool Length(size_t r, int32_t& out) {
    if (Cell(r, "length").empty()) return Fail(r, "length", "missing value");
    return Field(r, "length", out, [this](std::string_view t, int32_t& v, std::string& why) {
      if (fields::Length(t, decimals_, v, why, options_.fractions)) return true;
      // A length too long at the decimals another line asked for: name that line.
      if (decimals_ > 0 && !decimals_from_.empty() && why.find("beyond") != std::string::npos)
        why += " at " + std::to_string(decimals_) + " decimals, which " + decimals_from_ +
               " needs: round that length, or give --decimals";
      return false;
    });
  }
  // A row of quantity 0, which spreadsheets and racks keep: skipped, not refused.
  bool ZeroQuantity(size_t r) const {
    std::string number, why;
    int64_t v = -1;
    const std::string cell = Cell(r, "quantity");
    return !cell.empty() && Number(cell, number, why) && ParseInteger(number, v, why) && v == 0;
  }
  void WarnSkipped(const std::vector<int>& lines) {
    if (lines.empty()) return;
    notes_.warnings.push_back({name_, 0, "quantity",
                               "skipped " + std::to_string(lines.size()) + (lines.size() == 1 ? " row" : " rows") +
                                   " of quantity 0 (" + LineList(lines) + ")"});
  }
  bool Fail(size_t r, const std::string& column, const std::string& why) {
    return SetError(error_, name_, line(r), column, why);
  }

 private:
  bool ReadHeader(const std::vector<columns::Column>& known, const char* what) {
    const Row& header = rows_.front();
    size_t label_at = 0;
    for (size_t c = 0; c < header.fields.size(); ++c) {
      const std::string& cell = header.fields[c];
      if (columns::Key(cell).empty()) continue;
      const columns::Column* column = columns::Find(known, cell);
      if (!column) {
        if (OtherListsColumn(what, cell))
          return SetError(error_, name_, header.line, cell,
                          std::string("a ") + what + " has no such column: is this the " +
                              (std::string_view(what) == "stock list" ? "cut list" : "stock list") +
                              "? (the cut list comes first, then the stock list)");
        const std::string why = "unknown column (a " + std::string(what) + " has " + columns::ColumnList(known) +
                                ", under the names in examples/README.md)";
        if (options_.strict) return SetError(error_, name_, header.line, cell, why + " (--strict)");
        notes_.warnings.push_back({name_, header.line, "", "ignored column '" + cell + "': " + why});
        continue;
      }
      // Two label columns ("Part,Description"): text either way, so one is
      // read, by the label's order of names, and the other named.
      if (std::string_view(column->column) == "label" && columns_.count("label")) {
        const std::string& other = header.fields[label_at];
        const bool this_one = columns::LabelRank(cell) < columns::LabelRank(other);
        const std::string& kept = this_one ? cell : other;
        notes_.warnings.push_back({name_, header.line, "",
                                   "labels read from column '" + kept + "', column '" + (this_one ? other : cell) +
                                       "' ignored"});
        if (this_one) columns_["label"] = label_at = c;
        continue;
      }
      if (std::string_view(column->column) == "label") label_at = c;
      const bool both = std::string_view(column->column) == "angle";
      for (const char* target : both ? std::vector<const char*>{"angle1", "angle2"}
                                     : std::vector<const char*>{column->column})
        if (!columns_.emplace(target, c).second)
          return SetError(error_, name_, header.line, cell, "column given twice (or under two of its names)");
    }
    return true;
  }

  // A last row with fewer fields than the header and every row above it was
  // most likely cut off (a file saved or copied half way).
  void WarnShortLastRow(bool ends_with_line_end) {
    const Row& last = rows_.back();
    const size_t width = rows_.front().fields.size();
    size_t above = width;
    for (size_t r = 1; r + 1 < rows_.size(); ++r) above = std::min(above, rows_[r].fields.size());
    if (rows_.size() < 2 || last.fields.size() >= above || (rows_.size() == 2 && ends_with_line_end)) return;
    const size_t n = last.fields.size();
    notes_.warnings.push_back(
        {name_, last.line, "",
         "the last row has " + std::to_string(n) + (n == 1 ? " field" : " fields") + " where the " +
             (rows_.size() == 2 ? "header has " : "rows above have ") + std::to_string(above) +
             ": was the file cut short?" + (ends_with_line_end ? "" : " (its last line has no line end)")});
  }

  // A cell beyond the header's last column is a row the header does not
  // describe; trailing empty cells, which spreadsheets add, are not.
  bool CheckRowWidths() {
    const size_t width = rows_.front().fields.size();
    for (size_t r = 1; r < rows_.size(); ++r) {
      const Row& row = rows_[r];
      size_t used = row.fields.size();
      while (used > width && row.fields[used - 1].empty()) --used;
      if (used <= width) continue;
      std::string why = "the row has " + std::to_string(used) + " fields but the header names " +
                        std::to_string(width) + " columns";
      if (sep_ == ',') why += " (a thousands separator, as in 1,500? write 1500)";
      return SetError(error_, name_, row.line, "", why);
    }
    return true;
  }

  // Numbers take a decimal comma in a file separated by ';' or tabs when any
  // of its numbers has one; otherwise a decimal point. One file, one mark.
  // A ';' file is what spreadsheets write where the comma is the decimal
  // mark, so there "1.500" without any comma in the file may be 1500 with a
  // thousands separator: it is read as a decimal point only when another
  // number of the file shows the point ("1.25"), and refused otherwise.
  bool FindNumberStyle() {
    if (sep_ == ',') return true;
    bool point_shown = false;
    for (size_t r = 0; r < rows(); ++r)
      for (const auto& [column, index] : columns_) {
        if (column == "label") continue;
        const std::string cell = Cell(r, column);
        if (cell.find(',') != std::string::npos && !decimal_comma_) {
          decimal_comma_ = true;
          comma_line_ = line(r);
        }
        if (cell.find('.') != std::string::npos && !PointBeforeThreeDigits(cell)) point_shown = true;
      }
    points_unclear_ = sep_ == ';' && !decimal_comma_ && !point_shown;
    notes_.decimal_comma = decimal_comma_ || points_unclear_;
    return true;
  }

  // The cell as the number parsers read it: a decimal comma made a point.
  bool Number(const std::string& cell, std::string& out, std::string& why) const {
    out = cell;
    if (points_unclear_ && PointBeforeThreeDigits(cell)) {
      std::string decimal = cell;
      while (decimal.back() == '0') decimal.pop_back();
      if (decimal.back() == '.') decimal.pop_back();
      const std::string whole = std::string(cell).erase(cell.find('.'), 1);
      std::string comma = decimal;
      std::replace(comma.begin(), comma.end(), '.', ',');
      why = Quote(cell) + " may be " + decimal + " or " + whole +
            ": a file separated by ';' may group thousands with a point; write " + whole + ", or " + comma +
            " with a decimal comma";
      return false;
    }
    if (!decimal_comma_) return true;
    if (cell.find('.') != std::string::npos || std::count(cell.begin(), cell.end(), ',') > 1) {
      int64_t v = 0;
      if (PointBeforeThreeDigits(cell))
        why = Quote(cell) + " has a thousands separator (this file writes decimal commas, line " +
              std::to_string(comma_line_) + "): write " + std::string(cell).erase(cell.find('.'), 1);
      else if (ParseScaled(cell, 6, v, why))
        why = Quote(cell) + " has a decimal point, but this file writes decimal commas (line " +
              std::to_string(comma_line_) + ")";
      return false;
    }
    std::replace(out.begin(), out.end(), ',', '.');
    return true;
  }

  // The decimals of the lengths: as given, or as many as the file's lengths
  // use (at most 6, which the length's parser then refuses to exceed). Where
  // they came from is kept for the message of a length they make too long.
  bool FindDecimals() {
    // Inches written as fractions are printed back as fractions.
    for (size_t r = 0; options_.fractions && r < rows(); ++r)
      notes_.fractions = notes_.fractions || Cell(r, "length").find('/') != std::string::npos;
    decimals_ = options_.decimals;
    decimals_from_ = options_.decimals_from;
    if (decimals_ < 0) {
      decimals_ = std::max(options_.min_decimals, 0);
      std::string number, why;
      for (size_t r = 0; r < rows(); ++r) {
        const std::string cell = Cell(r, "length");
        if (!Number(cell, number, why)) continue;
        if (const int d = LengthDecimals(number, options_.fractions); d > decimals_) {
          decimals_ = d;
          decimals_from_ = name_ + ":" + std::to_string(line(r)) + " (" + cell + ")";
        }
      }
      decimals_ = std::min(decimals_, kMaxDecimals);
    }
    notes_.decimals = decimals_;
    notes_.decimals_from = decimals_from_;
    return true;
  }

  static constexpr int kMaxDecimals = 6;

  std::string name_;
  const ReadOptions& options_;
  ReadNotes& notes_;
  InputError& error_;
  std::vector<Row> rows_;
  char sep_ = ',';
  std::map<std::string, size_t> columns_;
  bool decimal_comma_ = false;
  bool points_unclear_ = false;  // a ';' file that shows no decimal mark
  int comma_line_ = 0;
  int decimals_ = 0;
  std::string decimals_from_;
};

}  // namespace

bool ReadCutListCsv(std::istream& in, const std::string& name, const ReadOptions& options,
                    std::vector<PieceSpec>& pieces, ReadNotes& notes, InputError& error) {
  ReadNotes found;
  ListReader list(name, options, found, error);
  if (!list.Open(in, columns::PieceColumns(), "cut list")) return false;
  std::vector<PieceSpec> out;
  std::vector<int> skipped;
  for (size_t r = 0; r < list.rows(); ++r) {
    if (list.ZeroQuantity(r)) {
      skipped.push_back(list.line(r));
      continue;
    }
    PieceSpec p;
    p.line = list.line(r);
    p.label = fields::Label(list.Cell(r, "label"));
    p.material = list.Material(r);
    p.order = TrimCopy(fields::Label(list.Cell(r, "order")));
    if (!list.Length(r, p.length) || !list.Field(r, "quantity", p.quantity, fields::Quantity) ||
        !list.Field(r, "angle1", p.angle1, fields::Angle) ||
        !list.Field(r, "angle2", p.angle2, fields::Angle) ||
        !list.Field(r, "group", p.group, fields::Group) ||
        !list.Field(r, "value", p.value, fields::Value))
      return false;
    out.push_back(std::move(p));
  }
  list.WarnSkipped(skipped);
  pieces = std::move(out);
  notes = std::move(found);
  return true;
}

bool ReadStockCsv(std::istream& in, const std::string& name, const ReadOptions& options,
                  std::vector<StockSpec>& stock, ReadNotes& notes, InputError& error) {
  ReadNotes found;
  ListReader list(name, options, found, error);
  if (!list.Open(in, columns::StockColumns(), "stock list")) return false;
  std::vector<StockSpec> out;
  std::vector<int> skipped;
  for (size_t r = 0; r < list.rows(); ++r) {
    if (list.ZeroQuantity(r)) {
      skipped.push_back(list.line(r));
      continue;
    }
    StockSpec t;
    t.line = list.line(r);
    t.label = fields::Label(list.Cell(r, "label"));
    t.material = list.Material(r);
    if (!list.Length(r, t.length)) return false;
    t.cost = fields::DefaultCost(t.length, list.decimals());
    const std::string quantity = list.Cell(r, "quantity");
    t.unlimited = list.HasColumn("quantity") && (quantity.empty() || IsUnlimitedQuantity(quantity));
    if ((!t.unlimited && !list.Field(r, "quantity", t.quantity, fields::Quantity)) ||
        !list.Field(r, "cost", t.cost, fields::Cost) ||
        !list.Field(r, "group", t.group, fields::Group))
      return false;
    out.push_back(std::move(t));
  }
  list.WarnSkipped(skipped);
  if (!list.HasColumn("quantity"))
    found.warnings.push_back({name, list.header_line(), "",
                              "no quantity column: one bar of each length (write * for as many as the job needs)"});
  stock = std::move(out);
  notes = std::move(found);
  return true;
}

bool ReadCutListCsv(std::istream& in, const std::string& name, int decimals, std::vector<PieceSpec>& pieces,
                    InputError& error) {
  ReadOptions options;
  options.decimals = decimals;
  ReadNotes notes;
  return ReadCutListCsv(in, name, options, pieces, notes, error);
}

bool ReadStockCsv(std::istream& in, const std::string& name, int decimals, std::vector<StockSpec>& stock,
                  InputError& error) {
  ReadOptions options;
  options.decimals = decimals;
  ReadNotes notes;
  return ReadStockCsv(in, name, options, stock, notes, error);
}

// ------------------------------------------------------------------ writers

namespace {

std::string CsvField(const std::string& text) {
  const std::string s = AsUtf8(text);
  if (s.find_first_of(",;\"\n\r\t") == std::string::npos && TrimCopy(s) == s) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string Real(double v) {
  // Shortest text that reads back to the same double, whatever the locale.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string WithDecimalComma(std::string_view csv) {
  std::vector<Row> rows;
  char sep = ',';
  InputError unused;
  if (!SplitCsv(std::string(csv), "", rows, sep, unused)) return std::string(csv);  // not ours: as it is
  const auto number = [](const std::string& f) {
    const size_t point = f.find('.');
    const size_t from = !f.empty() && f[0] == '-' ? 1 : 0;
    if (point == std::string::npos || point == from || point + 1 == f.size()) return false;
    for (size_t i = from; i < f.size(); ++i)
      if (i != point && !std::isdigit(static_cast<unsigned char>(f[i]))) return false;
    return true;
  };
  std::string out;
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.fields.size(); ++c) {
      std::string field = row.fields[c];
      const std::string& column = c < rows.front().fields.size() ? rows.front().fields[c] : "";
      const bool text = column.ends_with("label") || column == "material" || column == "order" || column == "orders";
      if (&row != &rows.front() && !text && number(field)) field[field.find('.')] = ',';
      if (field.find_first_of(";\"\n\r") != std::string::npos || TrimCopy(field) != field) {
        std::string q = "\"";
        for (char ch : field) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        field = q + "\"";
      }
      out += (c ? ";" : "") + field;
    }
    out += '\n';
  }
  return out;
}

void WriteCutListCsv(std::ostream& out, const Problem& problem) {
  const int d = problem.settings.decimals;
  // Materials and orders only when the job has them: other jobs read as before.
  const bool extra = std::any_of(problem.pieces.begin(), problem.pieces.end(),
                                 [](const PieceSpec& p) { return !p.material.empty() || !p.order.empty(); });
  out << "length,quantity,angle1,angle2,label,group,value" << (extra ? ",material,order\n" : "\n");
  for (const PieceSpec& p : problem.pieces) {
    out << FormatLength(p.length, d) << ',' << p.quantity << ',' << Real(p.angle1) << ','
        << Real(p.angle2) << ',' << CsvField(p.label) << ',' << p.group << ',' << Real(p.value);
    if (extra) out << ',' << CsvField(p.material) << ',' << CsvField(p.order);
    out << '\n';
  }
}

void WriteStockCsv(std::ostream& out, const Problem& problem) {
  const int d = problem.settings.decimals;
  const bool extra = std::any_of(problem.stock.begin(), problem.stock.end(),
                                 [](const StockSpec& t) { return !t.material.empty(); });
  out << "length,quantity,cost,group,label" << (extra ? ",material\n" : "\n");
  for (const StockSpec& t : problem.stock) {
    out << FormatLength(t.length, d) << ',' << (t.unlimited ? "*" : std::to_string(t.quantity)) << ',' << Real(t.cost) << ',' << t.group
        << ',' << CsvField(t.label);
    if (extra) out << ',' << CsvField(t.material);
    out << '\n';
  }
}

void WritePlanCsv(std::ostream& out, const Plan& plan) {
  // Read by people in a spreadsheet and printed on labels: cuts as the saw
  // is set, as in the saw list; decimals, not fractions, so that a
  // spreadsheet takes the numbers.
  NumberStyle style = StyleOf(plan);
  style.fractions = false;
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  const auto cut = [](double angle, bool leading) {
    const SawSetting s = SawSettingFor(angle, leading);
    return FormatShort(s.degrees) + ',' + SideName(s.side);
  };
  out << "bar,piece,stock_length,stock_label,position,length,start_degrees,start_side,end_degrees,end_side,label,"
         "piece_line,bar_waste,leftover,unit\n";
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      out << b + 1 << ',' << k + 1 << ',' << L(bar.stock_length) << ',' << CsvField(bar.stock_label) << ','
          << M(p.position) << ',' << L(p.length) << ',' << cut(p.angle1, true) << ',' << cut(p.angle2, false) << ','
          << CsvField(p.label) << ',' << p.spec + 1 << ',' << M(bar.waste) << ',' << (bar.reusable ? "offcut" : "scrap")
          << ',' << UnitName(plan.unit) << '\n';
    }
  }
}

// ------------------------------------------------------------------ benchmark files

namespace {

// The whitespace-separated integers of each non-blank line.
bool ReadNumberLines(std::istream& in, const std::string& name,
                     std::vector<std::pair<int, std::vector<int64_t>>>& lines, InputError& error) {
  if (!in) return SetError(error, name, 0, "", "cannot be read");
  std::string text;
  int n = 0;
  while (std::getline(in, text)) {
    ++n;
    std::istringstream words(text);
    std::vector<int64_t> values;
    std::string w;
    while (words >> w) {
      int64_t v = 0;
      std::string why;
      if (!ParseInteger(w, v, why)) return SetError(error, name, n, "", why);
      values.push_back(v);
    }
    if (!values.empty()) lines.emplace_back(n, std::move(values));
  }
  if (in.bad()) return SetError(error, name, 0, "", "cannot be read");
  return true;
}

bool ReadBenchmark(std::istream& in, const std::string& name, bool csp, Problem& problem,
                   InputError& error) {
  std::vector<std::pair<int, std::vector<int64_t>>> lines;
  if (!ReadNumberLines(in, name, lines, error)) return false;
  const char* count_field = csp ? "m" : "n";
  if (lines.size() < 2)
    return SetError(error, name, lines.empty() ? 0 : lines[0].first, lines.empty() ? count_field : "capacity",
                    "missing");
  for (size_t k = 0; k < 2; ++k)
    if (lines[k].second.size() != 1)
      return SetError(error, name, lines[k].first, k == 0 ? count_field : "capacity", "expected one number");
  const int64_t count = lines[0].second[0];
  const int64_t capacity = lines[1].second[0];
  if (count < 1) return SetError(error, name, lines[0].first, count_field, "must be at least 1");
  if (capacity < 1) return SetError(error, name, lines[1].first, "capacity", "must be at least 1");
  if (static_cast<int64_t>(lines.size()) - 2 != count)
    return SetError(error, name, lines.back().first, count_field,
                    "announces " + std::to_string(count) + " lines but the file has " +
                        std::to_string(lines.size() - 2));
  Problem p;
  p.name = name;
  p.pieces_file = p.stock_file = name;
  int64_t pieces = 0;
  for (size_t k = 2; k < lines.size(); ++k) {
    const auto& [line, values] = lines[k];
    if (values.size() != (csp ? 2u : 1u))
      return SetError(error, name, line, csp ? "length demand" : "length",
                      csp ? "expected a length and a demand" : "expected one length");
    PieceSpec s;
    s.line = line;
    if (values[0] < 1) return SetError(error, name, line, "length", "must be positive");
    s.length = static_cast<int32_t>(values[0]);
    if (csp) {
      if (values[1] < 1) return SetError(error, name, line, "demand", "must be at least 1");
      if (values[1] > kMaxRecords)
        return SetError(error, name, line, "demand", "must not exceed " + std::to_string(kMaxRecords));
      s.quantity = static_cast<int32_t>(values[1]);
    }
    pieces += s.quantity;
    if (pieces > kMaxRecords)
      return SetError(error, name, line, csp ? "demand" : "length",
                      "more than " + std::to_string(kMaxRecords) + " pieces in all");
    p.pieces.push_back(std::move(s));
  }
  // Enough bars for the worst case: every piece on a bar of its own.
  StockSpec bar;
  bar.length = static_cast<int32_t>(capacity);
  bar.quantity = static_cast<int32_t>(pieces);
  bar.cost = static_cast<double>(capacity);
  bar.line = lines[1].first;
  p.stock.push_back(bar);
  problem = std::move(p);
  return true;
}

}  // namespace

bool ReadBppInstance(std::istream& in, const std::string& name, Problem& problem, InputError& error) {
  return ReadBenchmark(in, name, false, problem, error);
}

bool ReadCspInstance(std::istream& in, const std::string& name, Problem& problem, InputError& error) {
  return ReadBenchmark(in, name, true, problem, error);
}

}  // namespace segra::io
