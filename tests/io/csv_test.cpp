/*
 * Feeds cut lists and stock lists as text to the CSV readers and checks the pieces or bars read,
 * the notes on what was skipped or ignored, and the errors with their line and field. Most tests
 * run a table of inputs through one loop. Some calls pass the number of decimals directly; others
 * pass options and get notes back, where the decimals can be left to the file. Lengths are
 * compared in engine units, that is, scaled by the decimals: 12.5 with one decimal is 125. One
 * test also writes a stock list and reads it back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "allocation_count.h"
#include "formats.h"

namespace segra::io {
namespace {

// Reads a list that is expected to be sound. EXPECT is used because ASSERT cannot stand in a
// function that returns a value, so after a failed read the caller still gets a vector and must
// check its size before indexing.
std::vector<PieceSpec> Cuts(const std::string& text, int decimals = 0) {
  std::istringstream in(text);
  std::vector<PieceSpec> pieces;
  InputError error;
  EXPECT_TRUE(ReadCutListCsv(in, "cuts.csv", decimals, pieces, error)) << error.Describe();
  return pieces;
}

// The second row leaves its quantity and angle2 blank and gets 1 and 90. There is no angle1 column
// at all, which gives 90 for the first row as well. The unknown Notes column does no harm.
TEST(CutListCsv, ReadsColumnsInAnyOrderAndCaseWithDefaults) {
  const auto pieces = Cuts(
      "Label,ANGLE2,Length,quantity,Notes\n"
      "top,45,1200,2,ignored column\n"
      "\n"
      "mullion,,800,,\n");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].label, "top");
  EXPECT_EQ(pieces[0].length, 1200);
  EXPECT_EQ(pieces[0].quantity, 2);
  EXPECT_EQ(pieces[0].angle1, 90.0);
  EXPECT_EQ(pieces[0].angle2, 45.0);
  EXPECT_EQ(pieces[0].line, 2);
  EXPECT_EQ(pieces[1].quantity, 1);
  EXPECT_EQ(pieces[1].angle2, 90.0);
  EXPECT_EQ(pieces[1].line, 4);  // the blank line still counts
}

TEST(CutListCsv, ReadsSpreadsheetExportsQuotesSemicolonsAndDecimals) {
  // A BOM, CRLF line ends, ';' as separator, a quoted label holding the
  // separator, a doubled quote and a line break (a space in the label, so
  // that no table or list breaks its row).
  const auto pieces = Cuts(
      "\xEF\xBB\xBFlength;label;group;value\r\n"
      "12.5;\"left; \"\"A\"\"\";1;2.5\r\n"
      "3;\"two\nlines\";;\r\n"
      "4;last;;",
      1);
  ASSERT_EQ(pieces.size(), 3u);
  // One decimal is asked for, so every length is scaled by ten: 12.5 becomes 125, and 4, written
  // without a decimal, becomes 40.
  EXPECT_EQ(pieces[0].length, 125);
  EXPECT_EQ(pieces[0].label, "left; \"A\"");
  EXPECT_EQ(pieces[0].group, 1);
  EXPECT_EQ(pieces[0].value, 2.5);
  EXPECT_EQ(pieces[1].label, "two lines");
  EXPECT_EQ(pieces[2].line, 5);
  EXPECT_EQ(pieces[2].length, 40);
}

TEST(CutListCsv, ReadsLabelsInWindows1252AsUtf8) {
  struct Case {
    const char* what;
    const char* cell;
    const char* label;
  };
  // The inputs are raw bytes and the expected labels UTF-8. The second literal is split after \x93
  // because the F that follows is a hex digit and would be taken into the escape. Its curly quotes
  // are part of the label, while the plain quotes around them are CSV quoting and vanish.
  const Case cases[] = {
      {"Windows-1252", "Fl\xfcgel", "Fl\u00fcgel"},
      {"Windows-1252 quoted, with its own quotes", "\"\x93" "Fl\xfcgel\x94\"", "\u201cFl\u00fcgel\u201d"},
      {"UTF-8 kept", "Fl\u00fcgel \u20ac", "Fl\u00fcgel \u20ac"},
      {"a byte Windows-1252 leaves undefined", "a\x81", "a\uFFFD"},
  };
  for (const Case& c : cases) {
    const auto pieces = Cuts(std::string("length,label\n5,") + c.cell + "\n");
    ASSERT_EQ(pieces.size(), 1u) << c.what;
    EXPECT_EQ(pieces[0].label, c.label) << c.what;
  }
}

// Each quote in an unquoted field once copied the field to trim it: minutes
// for a line of a few megabytes. The work now follows the line's length.
TEST(CutListCsv, ReadsAFieldFullOfQuotesInLinearWork) {
  // The field starts with a letter, so it is not a quoted field: its quotes are ordinary
  // characters, and the label must equal the cell unchanged.
  const std::string cell = "x" + std::string(200000, '"');
  const std::string text = "length,label\n5," + cell + "\n";
  std::vector<PieceSpec> pieces;
  // The count covers the stream's own copy of the text and the returned vector as well as the
  // reader's work, as all of it happens inside Cuts.
  const size_t bytes = test::BytesAllocatedBy([&] { pieces = Cuts(text); });
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].label, cell);
  // The text is about 200,000 bytes, so the limit is about 3.2 million. One copy of the field for
  // each quote would request some 40 billion, so the factor of 16 leaves room for buffers that
  // grow without hiding such a return.
  EXPECT_LT(bytes, 16 * text.size());
}

// A blank cost takes the length as the user wrote it, 650.5, not the 6505 engine units. A written
// 0 is a cost of its own and is not replaced by the default, so an offcut can be free.
TEST(StockCsv, DefaultsTheCostToTheLengthInUserUnits) {
  std::istringstream in("length,quantity,group,label,cost\n650.5,3,1,new,\n120,1,0,offcut,0\n");
  std::vector<StockSpec> stock;
  InputError error;
  ASSERT_TRUE(ReadStockCsv(in, "stock.csv", 1, stock, error)) << error.Describe();
  ASSERT_EQ(stock.size(), 2u);
  EXPECT_EQ(stock[0].length, 6505);
  EXPECT_EQ(stock[0].cost, 650.5);
  EXPECT_EQ(stock[0].group, 1);
  EXPECT_EQ(stock[1].cost, 0.0);
}

struct ErrorCase {
  const char* what;
  const char* text;
  int line;
  // Empty when no single column is to blame. A column given twice is named as the header spells it
  // the second time, "Length"; a missing one by its standard name.
  const char* field;
  const char* message;  // fragment
};

TEST(CutListCsv, RefusesBadInputNamingLineAndField) {
  const ErrorCase cases[] = {
      {"empty file", "", 0, "", "cut list is empty"},
      {"header only", "length,quantity\n", 2, "", "no rows"},
      {"missing column", "size,quantity\n5,1\n", 1, "length",
       "missing column (the header row must name it: length, len, length_mm, L\u00e4nge, Laenge, longueur"},
      {"column twice", "length,Length\n5,5\n", 1, "Length", "twice"},
      {"empty length", "length,label\n,a\n", 2, "length", "missing value"},
      {"text length", "length\n12a\n", 2, "length", "not a number"},
      {"fractional length", "length\n12.5\n", 2, "length", "not a whole number"},
      {"zero length", "length\n0\n", 2, "length", "positive"},
      {"negative length", "length\n-4\n", 2, "length", "positive"},
      {"nan length", "length\nNaN\n", 2, "length", "not a number"},
      {"huge length", "length\n3000000000\n", 2, "length", "beyond"},
      {"negative quantity", "length,quantity\n5,-1\n", 2, "quantity", "at least 1"},
      {"fractional quantity", "length,quantity\n5,1.5\n", 2, "quantity", "whole number"},
      {"huge quantity", "length,quantity\n5,5000000\n", 2, "quantity", "must not exceed"},
      {"angle 0", "length,angle1\n5,0\n", 2, "angle1", "between 0 and 180"},
      {"angle 180", "length,angle2\n5,180\n", 2, "angle2", "between 0 and 180"},
      {"angle nan", "length,angle1\n5,nan\n", 2, "angle1", "finite"},
      {"value inf", "length,value\n5,inf\n", 2, "value", "finite"},
      {"group text", "length,group\n5,x\n", 2, "group", "not a number"},
      {"open quote", "length,label\n5,\"abc\n6,d\n", 2, "", "not closed"},
      {"error on a later line", "length\n5\n6\n\n7.5\n", 5, "length", "whole number"},
  };
  for (const ErrorCase& c : cases) {
    std::istringstream in(c.text);
    std::vector<PieceSpec> pieces;
    InputError error;
    // Stops here if the text is accepted, since the error's fields would then say nothing about
    // this row.
    ASSERT_FALSE(ReadCutListCsv(in, "cuts.csv", 0, pieces, error)) << c.what;
    EXPECT_EQ(error.file, "cuts.csv") << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_EQ(error.field, c.field) << c.what;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    // An error has to fit on one line of output, even where the faulty field itself runs over a
    // line end, as in the open quote row.
    EXPECT_EQ(error.Describe().find('\n'), std::string::npos) << c.what;
  }
}

// The length column is required here as in a cut list, and a negative cost is refused where 0 is
// accepted. With 0 decimals asked for, 6000.5 is refused rather than rounded.
TEST(StockCsv, RefusesBadInputNamingLineAndField) {
  const ErrorCase cases[] = {
      {"missing length column", "quantity\n3\n", 1, "length", "missing column"},
      {"negative cost", "length,cost\n6000,-1\n", 2, "cost", "negative"},
      {"nan cost", "length,cost\n6000,nan\n", 2, "cost", "finite"},
      {"too many decimals", "length\n6000.5\n", 2, "length", "not a whole number"},
      {"negative quantity", "length,quantity\n6000,-2\n", 2, "quantity", "at least 1"},
  };
  for (const ErrorCase& c : cases) {
    std::istringstream in(c.text);
    std::vector<StockSpec> stock;
    InputError error;
    ASSERT_FALSE(ReadStockCsv(in, "stock.csv", 0, stock, error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_EQ(error.field, c.field) << c.what;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
  }
}

// Files as shops' spreadsheets write them: other column names, decimal
// commas, decimals left to the file. Each row: the file, then what the first
// piece read must be, or the error.
TEST(CutListCsv, ReadsShopsColumnNamesAndNumberStyles) {
  struct Case {
    const char* what;
    const char* text;
    int decimals;  // -1: from the file
    bool strict;
    // Together with the next field this gives three kinds of row: empty for a file read without
    // remarks, a text with warned set for one read with a warning, and a text without it for one
    // that is refused. Refused rows fill the fields after it with zeros, which are not compared.
    const char* outcome;  // "" when read; otherwise a fragment of the error or the warning
    bool warned;          // the outcome is a warning of a file that was read
    // The first piece kept, not the first row of the file: where the row of 5 has quantity 0, this
    // is 1200 from the row after it.
    int32_t length;       // of the first piece, engine units
    int32_t quantity;
    double angle1, angle2;
    const char* label;
    // The decimals the reader settled on: the number asked for, or with -1 the most that the
    // lengths need once trailing zeros are dropped. 12.50 and 3 need one, so 12.50 becomes 125;
    // 1.500 and 2.25 need two, so 1.500 becomes 150.
    int read_decimals;
  };
  // A point before three digits is the hard case in a file separated by semicolons, as 1.500 may
  // mean 1500. If another row has a decimal comma, the point is refused as a thousands separator;
  // if no row shows a decimal mark, it is refused as ambiguous; if another row has 2.25, it is a
  // decimal point. 0.500 and 1234.500 cannot be grouped numbers, since a leading group has one to
  // three digits and is not a lone 0, so both are read as decimals.
  const Case cases[] = {
      {"aliases", "LEN,Qty,Left,Right,Mark\n1200,3,45,135,A1\n", 0, false, "", false, 1200, 3, 45, 135, "A1", 0},
      {"more aliases", "length_mm;pieces;name\n1200;3;A1\n", 0, false, "", false, 1200, 3, 90, 90, "A1", 0},
      {"spaces and case in names", "Length (mm),Count,Description\n1200,3,A1\n", 0, false, "", false, 1200, 3, 90, 90,
       "A1", 0},
      {"amount and part", "amount,part,len\n3,A1,1200\n", 0, false, "", false, 1200, 3, 90, 90, "A1", 0},
      {"one angle for both ends", "length,angle\n1200,45\n", 0, false, "", false, 1200, 1, 45, 45, "", 0},
      {"an unknown column is a warning naming the columns read", "length,supplier\n1200,Alu Nord\n", 0, false,
       "1: ignored column 'supplier': unknown column (a cut list has length, quantity, angle, angle1, angle2, label", true,
       1200, 1, 90, 90, "", 0},
      {"two label columns: the part number is read, and said", "Part,Description,Length,Qty\nW1,frame top,1200,2\n", 0,
       false, "1: labels read from column 'Part', column 'Description' ignored", true, 1200, 2, 90, 90, "W1", 0},
      {"a mark before a name", "Name,Mark,length\nframe top,W1,1200\n", 0, false,
       "labels read from column 'Mark', column 'Name' ignored", true, 1200, 1, 90, 90, "W1", 0},
      {"a name before a description", "Description,Name,length\nframe top,W1,1200\n", 0, false,
       "labels read from column 'Name', column 'Description' ignored", true, 1200, 1, 90, 90, "W1", 0},
      {"German, a unit in brackets", "Bezeichnung;L\u00e4nge [mm];Anzahl;Winkel\nRahmen;1234,5;2;45\n", -1, false, "",
       false, 12345, 2, 45, 45, "Rahmen", 1},
      {"German in Windows-1252, spelt without umlaut", "Laenge;Stk.;Winkel links;Winkel rechts\n1200;3;45;135\n", 0,
       false, "", false, 1200, 3, 45, 135, "", 0},
      {"German header in Windows-1252", "L\xe4nge;St\xfc" "ck\n1200;3\n", 0, false, "", false, 1200, 3, 90, 90, "", 0},
      {"French", "D\u00e9signation;Longueur;Quantit\u00e9;Angle gauche;Angle droit\nTraverse;1200;3;45;135\n", 0, false,
       "", false, 1200, 3, 45, 135, "Traverse", 0},
      {"Italian in capitals", "DESCRIZIONE,LUNGHEZZA,QUANTIT\u00c0,ANGOLO\nmontante,1200,3,45\n", 0, false, "", false,
       1200, 3, 45, 45, "montante", 0},
      {"Spanish", "descripci\u00f3n,longitud,cantidad\nmarco,1200,3\n", 0, false, "", false, 1200, 3, 90, 90, "marco",
       0},
      {"Dutch", "omschrijving,lengte,aantal,hoek\nkozijn,1200,3,45\n", 0, false, "", false, 1200, 3, 45, 45, "kozijn", 0},
      {"rows of quantity 0 are skipped, in one warning", "length,quantity\n5,0\n1200,2\n7,0\n", 0, false,
       "cuts.csv: quantity: skipped 2 rows of quantity 0 (lines 2 and 4)", true, 1200, 2, 90, 90, "", 0},
      {"a last row cut short", "length,quantity,label\n1200,2,a\n800,1,b\n15", 0, false,
       "cuts.csv:4: the last row has 1 field where the rows above have 3: was the file cut short? (its last line has "
       "no line end)",
       true, 1200, 2, 90, 90, "a", 0},
      {"a point before three digits among decimal commas", "length;quantity\n1.500;2\n800,5;1\n", -1, false,
       "\"1.500\" has a thousands separator (this file writes decimal commas, line 3): write 1500", false, 0, 0, 0, 0,
       "", 0},
      {"a point before three digits in a ; file that shows no decimal mark", "length;quantity\n2.250;2\n800;1\n", -1,
       false, "\"2.250\" may be 2.25 or 2250: a file separated by ';' may group thousands with a point; write 2250, "
       "or 2,25 with a decimal comma", false, 0, 0, 0, 0, "", 0},
      {"a point before three digits in a ; file that shows decimal points", "length;quantity\n1.500;2\n2.25;1\n", -1,
       false, "", false, 150, 2, 90, 90, "", 2},
      {"a point after a 0 is no grouping", "length;quantity\n0.500;2\n", -1, false, "", false, 5, 2, 90, 90, "", 1},
      {"a point after four digits is no grouping", "length;quantity\n1234.500;2\n", -1, false, "", false, 12345, 2,
       90, 90, "", 1},
      {"a point before three digits in a tab file is a decimal point", "length\tquantity\n1.500\t2\n", -1, false, "",
       false, 15, 2, 90, 90, "", 1},
      {"trailing empty cells", "length,quantity\n1200,2,,\n", 0, false, "", false, 1200, 2, 90, 90, "", 0},
      {"decimal comma after ;", "length;quantity\n1234,5;2\n", -1, false, "", false, 12345, 2, 90, 90, "", 1},
      {"decimal comma after a tab", "length\tangle1\n1234,25\t22,5\n", -1, false, "", false, 123425, 1, 22.5, 90, "",
       2},
      {"decimals from the file, trailing zeros aside", "length\n12.50\n3\n", -1, false, "", false, 125, 1, 90, 90, "",
       1},
      {"decimals given win", "length\n12.5\n", 2, false, "", false, 1250, 1, 90, 90, "", 2},
      {"a decimal point in a ; file without commas", "length;quantity\n12.5;2\n", -1, false, "", false, 125, 2, 90, 90,
       "", 1},
      {"an unknown column with strict", "length,supplier\n1200,Alu Nord\n", 0, true, "supplier: unknown column", false, 0, 0, 0,
       0, "", 0},
      {"angle and angle1 together", "length,angle,left\n1200,45,45\n", 0, false, "given twice", false, 0, 0, 0, 0, "",
       0},
      {"a cost column", "length,cost\n1200,5\n", 0, false, "is this the stock list?", false, 0, 0, 0, 0, "", 0},
      {"more fields than names", "length,quantity\n1,500,3\n", 0, false, "3 fields but the header names 2", false, 0,
       0, 0, 0, "", 0},
      {"a thousands point before a decimal comma", "length;quantity\n1.234,5;2\n", -1, false,
       "thousands separators are not accepted (saw '.')", false, 0, 0, 0, 0, "", 0},
      {"a decimal point among decimal commas", "length;quantity\n1,5;2\n2.5;1\n", -1, false,
       "has a decimal point, but this file writes decimal commas (line 2)", false, 0, 0, 0, 0, "", 0},
      {"grouped by spaces", "length\n1 500\n", 0, false, "thousands separators are not accepted (saw a space)", false,
       0, 0, 0, 0, "", 0},
      {"a decimal comma after ,", "length,quantity\n\"12,5\",2\n", 0, false, "\"12,5\" is not a number", false, 0, 0,
       0, 0, "", 0},
      {"more than 6 decimals", "length\n1.1234567\n", -1, false, "more than 6 decimals", false, 0, 0, 0, 0, "", 0},
  };
  for (const Case& c : cases) {
    // Names the row in every failure below, as the checks in this loop do not carry its name
    // themselves.
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    ReadOptions options;
    options.decimals = c.decimals;
    options.strict = c.strict;
    std::vector<PieceSpec> pieces;
    ReadNotes notes;
    InputError error;
    const bool ok = ReadCutListCsv(in, "cuts.csv", options, pieces, notes, error);
    // A warning is still a successful read, so a row is expected to fail only if it has a text
    // that is not marked as a warning.
    const bool refused = *c.outcome && !c.warned;
    ASSERT_EQ(ok, !refused) << error.Describe();
    if (refused) {
      EXPECT_NE(error.Describe().find(c.outcome), std::string::npos) << error.Describe();
      continue;
    }
    if (c.warned) {
      // Exactly one: two skipped rows of quantity 0 share a single warning that lists both lines.
      // A row that expects no remark must get none, so a new warning in the reader shows up here
      // too.
      ASSERT_EQ(notes.warnings.size(), 1u);
      EXPECT_NE(notes.warnings[0].Describe().find(c.outcome), std::string::npos) << notes.warnings[0].Describe();
    } else {
      EXPECT_TRUE(notes.warnings.empty());
    }
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0].length, c.length);
    EXPECT_EQ(pieces[0].quantity, c.quantity);
    // Exact comparison holds because the angles used, such as 22.5 and 135, have exact binary
    // values.
    EXPECT_EQ(pieces[0].angle1, c.angle1);
    EXPECT_EQ(pieces[0].angle2, c.angle2);
    EXPECT_EQ(pieces[0].label, c.label);
    EXPECT_EQ(notes.decimals, c.read_decimals);
  }
}

// A column that belongs to the other kind of list suggests that the two files were given in the
// wrong order, so the error asks about that instead of ignoring the column with a warning. A cost
// column in a cut list is the same case from the other side. The column is quoted as the header
// spells it, Angle1.
TEST(StockCsv, RefusesAStockListWithAnglesAsTheCutList) {
  std::istringstream in("length,quantity,Angle1\n1200,4,45\n");
  std::vector<StockSpec> stock;
  ReadNotes notes;
  InputError error;
  ASSERT_FALSE(ReadStockCsv(in, "stock.csv", ReadOptions{}, stock, notes, error));
  EXPECT_EQ(error.Describe(),
            "stock.csv:1: Angle1: a stock list has no such column: is this the cut list? (the cut list comes first, "
            "then the stock list)");
}

TEST(StockCsv, SkipsRowsOfQuantityZeroAndCanEndEmpty) {
  std::istringstream in("length,quantity,label\n6000,0,rack place 1\n2450,0,rack place 2\n");
  // Starts with one entry, so that the empty result shows the reader discards what the vector held
  // before.
  std::vector<StockSpec> stock = {StockSpec{}};
  ReadNotes notes;
  InputError error;
  ASSERT_TRUE(ReadStockCsv(in, "rack.csv", ReadOptions{}, stock, notes, error)) << error.Describe();
  EXPECT_TRUE(stock.empty());
  ASSERT_EQ(notes.warnings.size(), 1u);
  // No line number follows the file name, as the warning covers two rows; the message lists their
  // lines instead.
  EXPECT_EQ(notes.warnings[0].Describe(), "rack.csv: quantity: skipped 2 rows of quantity 0 (lines 2 and 3)");
}

// A list written for a shop whose spreadsheets take decimal commas reads back
// to the same list; labels and materials are text, even when they look like
// numbers.
TEST(CsvDecimalComma, WrittenListsReadBackTheSame) {
  Problem job;
  job.settings.decimals = 1;
  StockSpec a;
  a.length = 24505;
  a.quantity = 2;
  a.cost = 12.75;
  // Would turn into 1,5 if the change to decimal commas touched every point in the text. The
  // material is chosen for the same reason.
  a.label = "1.5";
  StockSpec b;
  b.length = 60000;
  // Written as * in the quantity column and read back as unlimited.
  b.unlimited = true;
  b.cost = 24.5;
  // Holds both the separator and quotes, so the cell must be quoted and its quotes doubled to come
  // back whole.
  b.label = "new; \"6 m\"";
  a.material = b.material = "6063.5";
  job.stock = {a, b};
  std::ostringstream out;
  WriteStockCsv(out, job);
  // The list is first written in the plain style and then converted: semicolons separate the
  // fields, and the points in lengths and costs become commas.
  const std::string text = WithDecimalComma(out.str());
  EXPECT_EQ(text,
            "length;quantity;cost;group;label;material\n2450,5;2;12,75;0;1.5;6063.5\n6000,0;*;24,5;0;\"new; \"\"6 "
            "m\"\"\";6063.5\n");
  std::istringstream in(text);
  std::vector<StockSpec> back;
  ReadNotes notes;
  InputError error;
  // The default options leave the decimals to the file. 2450,5 shows one, so the length comes back
  // as 24505, equal to what was written.
  ASSERT_TRUE(ReadStockCsv(in, "rack.csv", ReadOptions{}, back, notes, error)) << error.Describe();
  EXPECT_TRUE(notes.decimal_comma);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(notes.decimals, 1);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(back[k].length, job.stock[k].length);
    EXPECT_EQ(back[k].cost, job.stock[k].cost);
    EXPECT_EQ(back[k].label, job.stock[k].label);
    EXPECT_EQ(back[k].material, job.stock[k].material);
    EXPECT_EQ(back[k].unlimited, job.stock[k].unlimited);
  }
}

// Each part is left out together with its colon when it has nothing to say: a line of 0, an empty
// field or an empty file name.
TEST(InputError, DescribesFileLineAndFieldOnOneLine) {
  EXPECT_EQ((InputError{"cuts.csv", 4, "length", "must be positive"}).Describe(),
            "cuts.csv:4: length: must be positive");
  EXPECT_EQ((InputError{"cuts.csv", 0, "", "cannot be read"}).Describe(), "cuts.csv: cannot be read");
  EXPECT_EQ((InputError{"", 0, "kerf", "must not be negative"}).Describe(), "kerf: must not be negative");
}

}  // namespace
}  // namespace segra::io
