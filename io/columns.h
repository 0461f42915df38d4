#pragma once
// The columns of the cut-list and stock CSV files and the header words shops
// use for them (not installed). One table per list: a new column or another
// language's word is one entry.

#include <string>
#include <string_view>
#include <vector>

namespace segra::io::columns {

// A column of a list and the header words read as it, written as people
// write them; they are compared as Key makes them. "angle" is both ends'
// angle at once.
struct Column {
  const char* column;
  std::vector<const char*> names;
};

const std::vector<Column>& PieceColumns();
const std::vector<Column>& StockColumns();

// A header word as it is matched: lower case, accents and blanks dropped, a
// trailing unit in brackets and a trailing full stop or colon dropped, so
// that "Länge (mm)", "lange" and "LAENGE" meet "Länge" and "Laenge", and
// "Qty." meets "qty".
std::string Key(std::string_view header);

// The column a header word names in `columns`, or nullptr.
const Column* Find(const std::vector<Column>& columns, std::string_view header);

// Where two header words both name the label, the one earlier in the label's
// names is read: a mark or part number before a name before a description.
// Negative when the word is no name of the label.
int LabelRank(std::string_view header);

// "length, len, length_mm, Länge, ...": the words read as a column.
std::string NamesOf(const std::vector<Column>& columns, std::string_view column);
// "length, quantity, angle1, angle2, label, group, value": the list's columns.
std::string ColumnList(const std::vector<Column>& columns);

}  // namespace segra::io::columns
