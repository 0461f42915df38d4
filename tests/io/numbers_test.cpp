/*
 * Checks the conversion of typed numbers to scaled integers and back. A length is held as a whole
 * count of its last decimal place, so "12.5" at one decimal is 125, and FormatLength divides by
 * the same power of ten to print it. The parsers return a bool and fill a value or a reason
 * through reference parameters. Reasons are matched by fragment, so the wording around a fragment
 * may change freely.
 */
#include <gtest/gtest.h>

#include "formats.h"

namespace segra::io {
namespace {

TEST(ParseScaled, ScalesDecimalsExactlyAndRefusesWhatItCannotHold) {
  struct Case {
    const char* text;
    int decimals;
    bool ok;
    int64_t value;
    const char* why;  // a fragment of the reason when refused
  };
  // The 32-bit limit applies to the scaled value, not to the typed one: 214748364.7 at one decimal
  // is 2147483647 and passes, while 214748364.8 would be 2147483648 and is refused.
  const Case cases[] = {
      {"1200", 0, true, 1200, ""},
      {" 1200 ", 0, true, 1200, ""},
      {"+7", 0, true, 7, ""},
      {"-3", 0, true, -3, ""},
      {"12.5", 1, true, 125, ""},
      {"12.5", 2, true, 1250, ""},
      {"12.50", 1, true, 125, ""},  // trailing zeros are not extra decimals
      {"0.1", 1, true, 1, ""},
      {".5", 1, true, 5, ""},
      {"7.", 0, true, 7, ""},
      {"2147483647", 0, true, 2147483647, ""},
      {"214748364.7", 1, true, 2147483647, ""},
      {"12.5", 0, false, 0, "not a whole number"},
      {"12.25", 1, false, 0, "more than 1 decimal"},
      {"2147483648", 0, false, 0, "beyond"},
      {"214748364.8", 1, false, 0, "beyond"},
      {"99999999999999999999999", 0, false, 0, "beyond"},
      {"1e3", 0, false, 0, "not a number"},
      {"nan", 0, false, 0, "not a number"},
      {"inf", 0, false, 0, "not a number"},
      {"12 5", 0, false, 0, "not a number"},
      {"1,5", 1, false, 0, "not a number"},
      {"-", 0, false, 0, "not a number"},
      {".", 0, false, 0, "not a number"},
      {"", 0, false, 0, "empty"},
  };
  for (const Case& c : cases) {
    // No row expects -99, so a parser that returns true without storing a value fails the
    // comparison below.
    int64_t v = -99;
    std::string why;
    EXPECT_EQ(ParseScaled(c.text, c.decimals, v, why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
  }
}

TEST(ParseLength, ReadsInchFractionsExactlyAndNamesThousandsSeparators) {
  struct Case {
    const char* text;
    int decimals;
    bool fractions;
    bool ok;
    int64_t value;
    const char* why;  // a fragment of the reason when refused
    int needs;        // LengthDecimals of the text
  };
  // 12 3/8 is 12.375, hence 12375 at three decimals; 1/64 is 0.015625 and needs all six. A comma
  // counts as a thousands separator when three digits follow it, so "1,500" gets the special
  // reason but "1,5" and "1,5000" do not. The no-break space literal is split because "500" would
  // otherwise be read as more hex digits.
  const Case cases[] = {
      {"12 3/8", 3, true, true, 12375, "", 3},
      {"3/8", 3, true, true, 375, "", 3},
      {"12  1/2", 1, true, true, 125, "", 1},
      {"2/4", 1, true, true, 5, "", 1},  // reduced: one decimal does
      {"-1/2", 1, true, true, -5, "", 1},
      {"12.375", 3, true, true, 12375, "", 3},
      {"1/64", 6, true, true, 15625, "", 6},
      {"12 3/8", 2, true, false, 0, "needs more than 2 decimals", 3},
      {"1/3", 6, true, false, 0, "denominator must be 2, 4, 8", 0},
      {"1/0", 6, true, false, 0, "denominator must be 2, 4, 8", 0},
      {"3/8", 3, false, false, 0, "not a number", 0},  // fractions only in inches
      {"1,500", 0, false, false, 0, "thousands separators are not accepted (saw ',')", 0},
      {"1.234.567", 0, false, false, 0, "(saw '.')", 3},
      {"1'500", 0, false, false, 0, "(saw ''')", 0},
      {"1\xC2\xA0" "500", 0, false, false, 0, "(saw a no-break space)", 0},
      {"1,234.5", 1, false, false, 0, "(saw ',')", 1},
      {"1,5", 1, false, false, 0, "not a number", 0},
      {"1,5000", 0, false, false, 0, "not a number", 0},
      {"12.5000", 1, false, true, 125, "", 1},
  };
  for (const Case& c : cases) {
    int64_t v = -99;
    std::string why;
    EXPECT_EQ(ParseLength(c.text, c.decimals, c.fractions, v, why), c.ok) << c.text << ": " << why;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    else EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    // Checked for refused rows too: "12 3/8" reports 3 even where only 2 decimals were offered.
    EXPECT_EQ(LengthDecimals(c.text, c.fractions), c.needs) << c.text;
  }
}

TEST(ParseReal, AcceptsFiniteNumbersOnly) {
  double v = 0;
  std::string why;
  EXPECT_TRUE(ParseReal("45.5", v, why));
  EXPECT_EQ(v, 45.5);
  EXPECT_TRUE(ParseReal("+1e2", v, why));
  EXPECT_EQ(v, 100.0);
  // 1e999 is past the range of a double, and "45deg" and "4 5" leave text after a valid number.
  for (const char* bad : {"nan", "NaN", "inf", "-inf", "1e999", "45deg", "", "4 5"})
    EXPECT_FALSE(ParseReal(bad, v, why)) << bad;
}

TEST(FormatLength, ScalesBackAndShowsFractionsOfMitredWaste) {
  EXPECT_EQ(FormatLength(1200, 0), "1200");
  EXPECT_EQ(FormatLength(12345, 2), "123.45");
  EXPECT_EQ(FormatLength(5, 1), "0.5");
  EXPECT_EQ(FormatLength(-5, 1), "-0.5");
  // A fractional value gets one decimal more than the setting: 180.8579 prints as 180.9 at none,
  // and as 18.09 at one, where it stands for 18.08579.
  EXPECT_EQ(FormatLength(180.8579, 0), "180.9");
  EXPECT_EQ(FormatLength(180.8579, 1), "18.09");
  EXPECT_EQ(FormatLength(2147483647, 6), "2147.483647");
}

}  // namespace
}  // namespace segra::io
