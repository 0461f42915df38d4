#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "allocation_count.h"
#include "formats.h"

namespace segra::io {
namespace {

std::vector<PieceSpec> Cuts(const std::string& text, int decimals = 0) {
  std::istringstream in(text);
  std::vector<PieceSpec> pieces;
  InputError error;
  EXPECT_TRUE(ReadCutListCsv(in, "cuts.csv", decimals, pieces, error)) << error.Describe();
  return pieces;
}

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
  // separator, a doubled quote and a line break.
  const auto pieces = Cuts(
      "\xEF\xBB\xBFlength;label;group;value\r\n"
      "12.5;\"left; \"\"A\"\"\";1;2.5\r\n"
      "3;\"two\nlines\";;\r\n"
      "4;last;;",
      1);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].length, 125);
  EXPECT_EQ(pieces[0].label, "left; \"A\"");
  EXPECT_EQ(pieces[0].group, 1);
  EXPECT_EQ(pieces[0].value, 2.5);
  EXPECT_EQ(pieces[1].label, "two\nlines");
  EXPECT_EQ(pieces[2].line, 5);
  EXPECT_EQ(pieces[2].length, 40);
}

TEST(CutListCsv, ReadsLabelsInWindows1252AsUtf8) {
  struct Case {
    const char* what;
    const char* cell;
    const char* label;
  };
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
  const std::string cell = "x" + std::string(200000, '"');
  const std::string text = "length,label\n5," + cell + "\n";
  std::vector<PieceSpec> pieces;
  const size_t bytes = test::BytesAllocatedBy([&] { pieces = Cuts(text); });
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].label, cell);
  EXPECT_LT(bytes, 16 * text.size());
}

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
  const char* field;
  const char* message;  // fragment
};

TEST(CutListCsv, RefusesBadInputNamingLineAndField) {
  const ErrorCase cases[] = {
      {"empty file", "", 0, "", "cut list is empty"},
      {"header only", "length,quantity\n", 2, "", "no rows"},
      {"missing column", "size,quantity\n5,1\n", 1, "length", "missing column"},
      {"column twice", "length,Length\n5,5\n", 1, "Length", "twice"},
      {"empty length", "length,label\n,a\n", 2, "length", "missing value"},
      {"text length", "length\n12a\n", 2, "length", "not a number"},
      {"fractional length", "length\n12.5\n", 2, "length", "not a whole number"},
      {"zero length", "length\n0\n", 2, "length", "positive"},
      {"negative length", "length\n-4\n", 2, "length", "positive"},
      {"nan length", "length\nNaN\n", 2, "length", "not a number"},
      {"huge length", "length\n3000000000\n", 2, "length", "beyond"},
      {"zero quantity", "length,quantity\n5,0\n", 2, "quantity", "at least 1"},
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
    ASSERT_FALSE(ReadCutListCsv(in, "cuts.csv", 0, pieces, error)) << c.what;
    EXPECT_EQ(error.file, "cuts.csv") << c.what;
    EXPECT_EQ(error.line, c.line) << c.what;
    EXPECT_EQ(error.field, c.field) << c.what;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    EXPECT_EQ(error.Describe().find('\n'), std::string::npos) << c.what;
  }
}

TEST(StockCsv, RefusesBadInputNamingLineAndField) {
  const ErrorCase cases[] = {
      {"missing length column", "quantity\n3\n", 1, "length", "missing column"},
      {"negative cost", "length,cost\n6000,-1\n", 2, "cost", "negative"},
      {"nan cost", "length,cost\n6000,nan\n", 2, "cost", "finite"},
      {"too many decimals", "length\n6000.5\n", 2, "length", "not a whole number"},
      {"zero quantity", "length,quantity\n6000,0\n", 2, "quantity", "at least 1"},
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

TEST(InputError, DescribesFileLineAndFieldOnOneLine) {
  EXPECT_EQ((InputError{"cuts.csv", 4, "length", "must be positive"}).Describe(),
            "cuts.csv:4: length: must be positive");
  EXPECT_EQ((InputError{"cuts.csv", 0, "", "cannot be read"}).Describe(), "cuts.csv: cannot be read");
  EXPECT_EQ((InputError{"", 0, "kerf", "must not be negative"}).Describe(), "kerf: must not be negative");
}

}  // namespace
}  // namespace segra::io
