/*
 * Feeds job, plan, stock-list and benchmark texts from memory to the readers and checks either the
 * values they return or the place and wording of the refusal. A reader returns true and fills its
 * output, or returns false and fills an InputError with file, line, field and message. Lengths
 * come back as whole numbers scaled by the decimals in force, so 120.5 at one decimal reads as
 * 1205. Refusals are kept in tables, one text per row, and some accepted jobs are written out and
 * read again. The tests share only the constant job text, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "allocation_count.h"
#include "formats.h"

namespace segra::io {
namespace {

const char* kJob = R"({
  "version": 1,
  "name": "frames",
  "settings": {
    "decimals": 1,
    "kerf": 0.4,
    "profile_height": 6,
    "objective": "cost",
    "forbidden_leftover": {"min": 1, "max": 5},
    "joint_allowance": 0.25,
    "swapped": false,
    "trim": 1.5,
    "min_remnant": 50
  },
  "pieces": [
    {"length": 120.5, "quantity": 2, "angle1": 45, "angle2": 135, "label": "top"},
    {"length": 80, "group": 1, "value": 3.5}
  ],
  "stock": [
    {"length": 600, "quantity": 4, "group": 1, "label": "new"},
    {"length": 150.5, "cost": 0}
  ]
})";

TEST(ProblemJson, ReadsListsAndEverySettingScaled) {
  std::istringstream in(kJob);
  Problem p;
  InputError error;
  ASSERT_TRUE(ReadProblemJson(in, "job.json", p, error)) << error.Describe();
  EXPECT_EQ(p.name, "frames");
  const Settings& s = p.settings;
  // One decimal multiplies lengths by 10: kerf 0.4 becomes 4, trim 1.5 becomes 15 and the leftover
  // window 1 to 5 becomes 10 to 50.
  EXPECT_EQ(s.decimals, 1);
  EXPECT_EQ(s.kerf, 4);
  EXPECT_EQ(s.profile_height, 60);
  EXPECT_EQ(s.objective, kLeastCost);
  EXPECT_EQ(s.forbidden_leftover_min, 10);
  EXPECT_EQ(s.forbidden_leftover_max, 50);
  // Unlike the other lengths this one stays fractional: 0.25 times 10 is 2.5 and must not be
  // rounded to a whole unit.
  EXPECT_DOUBLE_EQ(s.joint_allowance, 2.5);
  EXPECT_FALSE(s.allow_swapped);
  // The job text sets swapped but not mirrored, so this checks that a setting left out keeps its
  // default.
  EXPECT_TRUE(s.allow_mirrored);
  EXPECT_EQ(s.trim, 15);
  EXPECT_EQ(s.min_remnant, 500);
  ASSERT_EQ(p.pieces.size(), 2u);
  EXPECT_EQ(p.pieces[0].length, 1205);
  EXPECT_EQ(p.pieces[0].quantity, 2);
  // Angles and values are not lengths and stay unscaled: 135 and 3.5 read back as written.
  EXPECT_EQ(p.pieces[0].angle2, 135.0);
  EXPECT_EQ(p.pieces[0].line, 16);
  EXPECT_EQ(p.pieces[1].group, 1);
  EXPECT_EQ(p.pieces[1].value, 3.5);
  ASSERT_EQ(p.stock.size(), 2u);
  EXPECT_EQ(p.stock[0].length, 6000);
  EXPECT_EQ(p.stock[0].cost, 600.0);  // default: the length in user units
  EXPECT_EQ(p.stock[1].length, 1505);
  // A cost of 0 that is written down must survive; only a missing cost is replaced by the length,
  // as for the bar before it.
  EXPECT_EQ(p.stock[1].cost, 0.0);
}

TEST(ProblemJson, DecimalsFromTheCommandLineReplaceTheFilesOwn) {
  std::istringstream in(R"({"settings": {"decimals": 0}, "pieces": [{"length": 1.25}], "stock": [{"length": 6}]})");
  Problem p;
  InputError error;
  // The last argument overrides the file's decimals before any length is scaled. At the file's own
  // 0 decimals 1.25 would be refused as not a whole number; at 2 it becomes 125, and 6 becomes
  // 600.
  ASSERT_TRUE(ReadProblemJson(in, "job.json", p, error, 2)) << error.Describe();
  EXPECT_EQ(p.settings.decimals, 2);
  EXPECT_EQ(p.pieces[0].length, 125);
  EXPECT_EQ(p.stock[0].length, 600);
}

TEST(ProblemJson, RefusesBadInputNamingLineAndField) {
  struct Case {
    const char* what;
    const char* text;
    // Lines count from 1. A line of 0 means there is no place to point at, as when the pieces key
    // is absent.
    int line;
    // The path to the value, with list entries counted from 0, so pieces[1] is the second piece.
    // It is empty when the text fails as JSON or is not an object, since no field can be blamed
    // then.
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"not JSON", "{\n  \"pieces\": [\n  }", 3, "", "invalid JSON"},
      {"not an object", "[1]", 1, "", "JSON object"},
      {"unknown key", "{\n\"peices\": []}", 2, "peices", "unknown key"},
      {"no pieces", "{\"stock\": [{\"length\": 5}]}", 0, "pieces", "missing"},
      {"empty pieces", "{\"pieces\": [],\n \"stock\": [{\"length\": 5}]}", 1, "pieces", "empty"},
      {"piece without length", "{\"pieces\": [\n{\"quantity\": 2}], \"stock\": [{\"length\": 5}]}", 2,
       "pieces[0].length", "missing"},
      {"fractional length with decimals 0",
       "{\"settings\": {\"decimals\": 0}, \"pieces\": [{\"length\": 5},\n {\"length\": 5.5}], "
       "\"stock\": [{\"length\": 9}]}",
       2, "pieces[1].length", "not a whole number"},
      {"length as text", "{\"pieces\": [{\"length\": \"5\"}], \"stock\": [{\"length\": 9}]}", 1,
       "pieces[0].length", "must be a number"},
      {"negative quantity", "{\"pieces\": [{\"length\": 5,\n \"quantity\": -1}], \"stock\": [{\"length\": 9}]}", 2,
       "pieces[0].quantity", "at least 1"},
      {"a bar too long at the decimals one piece asks for",
       "{\"pieces\": [\n{\"length\": 1000.000001}],\n \"stock\": [{\"length\": 6000}]}", 3, "stock[0].length",
       "beyond the largest length 2147 at 6 decimals, which job.json:2 (1000.000001) needs: round that length, or "
       "give --decimals"},
      {"every piece of quantity 0 (such entries are skipped)",
       "{\"pieces\": [{\"length\": 5, \"quantity\": 0}], \"stock\": [{\"length\": 9}]}", 1, "pieces",
       "every entry has quantity 0"},
      {"angle out of range", "{\"pieces\": [{\"length\": 5, \"angle1\": 200}], \"stock\": [{\"length\": 9}]}", 1,
       "pieces[0].angle1", "between 0 and 180"},
      {"length beyond 32 bits", "{\"pieces\": [{\"length\": 1e12}], \"stock\": [{\"length\": 9}]}", 1,
       "pieces[0].length", "beyond"},
      {"negative cost", "{\"pieces\": [{\"length\": 5}],\n\"stock\": [\n{\"length\": 9, \"cost\": -2}]}", 3,
       "stock[0].cost", "negative"},
      {"bad objective", "{\"settings\": {\n\"objective\": \"speed\"}, \"pieces\": [{\"length\": 5}]}", 2,
       "settings.objective", "waste"},
      {"negative kerf", "{\"settings\": {\"kerf\": -1}, \"pieces\": [{\"length\": 5}]}", 1, "settings.kerf",
       "negative"},
      {"effort out of range", "{\"settings\": {\"effort\": 0}, \"pieces\": [{\"length\": 5}]}", 1,
       "settings.effort", "between 1 and 200"},
      {"window upside down",
       "{\"settings\": {\"forbidden_leftover\": {\"min\": 9,\n \"max\": 2}}, \"pieces\": [{\"length\": 5}]}", 2,
       "settings.forbidden_leftover.max", "below min"},
      {"bool as number", "{\"settings\": {\"mirrored\": 1}, \"pieces\": [{\"length\": 5}]}", 1,
       "settings.mirrored", "true or false"},
      {"unsupported version", "{\"version\": 2, \"pieces\": [{\"length\": 5}]}", 1, "version", "not supported"},
      {"nested deeper than a job", "{\"pieces\": [{\"length\": 5},\n [[1]]]}", 2, "", "nested more than 3 deep"},
      {"key given twice", "{\"pieces\": [{\"length\": 5,\n \"length\": 6}]}", 2, "pieces[0].length", "given twice"},
      {"text after the document", "{\"pieces\": [{\"length\": 5}]}\n]", 2, "", "after the end"},
      {"string not closed", "{\"pieces\": [{\"label\": \"top}]}", 1, "", "not closed"},
      {"raw line break in a string", "{\"pieces\": [{\"label\": \"a\nb\"}]}", 1, "", "control character"},
      {"lone surrogate", "{\"pieces\": [{\"label\": \"\\udc00\"}]}", 1, "", "surrogate"},
      {"leading zero", "{\"pieces\": [{\"length\": 05}]}", 1, "", "may not start with 0"},
      {"number out of range", "{\"pieces\": [{\"length\": 1e999}]}", 1, "", "out of range"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    Problem p;
    InputError error;
    // A text that is wrongly accepted ends the whole test here, because the checks below need a
    // filled error. A wrong line, field or message is only recorded, and the next row still runs.
    ASSERT_FALSE(ReadProblemJson(in, "job.json", p, error)) << c.what;
    EXPECT_EQ(error.file, "job.json") << c.what;
    EXPECT_EQ(error.line, c.line) << c.what << ": " << error.Describe();
    EXPECT_EQ(error.field, c.field) << c.what << ": " << error.Describe();
    // The table holds just a telling part of the message, so the rest of the wording can change
    // without touching the rows.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.Describe();
  }
}

// An unlimited line gets as many bars as there are pieces no longer than the
// bar less the trim: no plan cuts more bars of it. The JSON and CSV writers
// keep the word, so the job reads back the same.
TEST(UnlimitedStock, GetsTheBarsAnyPlanCanUseInJsonAndCsv) {
  // The word in either case, null and "*" all mean unlimited in JSON, while a quantity left out
  // means one bar.
  std::istringstream in(R"({"settings": {"trim": 10}, "pieces": [{"length": 1000, "quantity": 3},
    {"length": 5995, "quantity": 2}],
    "stock": [{"length": 6000, "quantity": "unlimited"}, {"length": 8000, "quantity": null},
              {"length": 5000, "quantity": "*"}, {"length": 2000}, {"length": 500, "quantity": "Unlimited"}]})");
  Problem p;
  InputError error;
  ASSERT_TRUE(ReadProblemJson(in, "job.json", p, error)) << error.Describe();
  // The trim of 10 leaves 5990 of the 6000, enough for the three 1000s only, so 3 bars; 7990 of
  // the 8000 takes all five pieces, so 5. No piece fits the 500, yet it keeps 1 bar rather than 0.
  const int32_t expected[] = {3, 5, 3, 1, 1};  // 5995 fits the 6000 only without the trim
  const bool unlimited[] = {true, true, true, false, true};
  ASSERT_EQ(p.stock.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(p.stock[k].quantity, expected[k]) << k;
    EXPECT_EQ(p.stock[k].unlimited, unlimited[k]) << k;
  }
  std::ostringstream json_out;
  WriteProblemJson(json_out, p);
  std::istringstream json_back(json_out.str());
  Problem again;
  ASSERT_TRUE(ReadProblemJson(json_back, "written.json", again, error)) << error.Describe();
  // The written job holds the word and not the number, so equal counts show that the pieces and
  // the trim came back unchanged too.
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(again.stock[k].quantity, expected[k]) << k;

  std::ostringstream csv_out;
  WriteStockCsv(csv_out, p);
  // The added row becomes the sixth entry only if the written CSV ends with a line break;
  // otherwise it would run into the last bar's row.
  std::istringstream csv_back(csv_out.str() + "700,,,,blank\n");
  std::vector<StockSpec> stock;
  ASSERT_TRUE(ReadStockCsv(csv_back, "stock.csv", 0, stock, error)) << error.Describe();
  ASSERT_EQ(stock.size(), 6u);
  // A stock list is read without any pieces, so there is nothing to work a bar count out from;
  // only the flag can be compared.
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(stock[k].unlimited, unlimited[k]) << k;
  EXPECT_TRUE(stock[5].unlimited);  // a blank quantity
}

TEST(ProblemJson, ReadsLabelsInWindows1252AsUtf8AndEscapesExactly) {
  struct Case {
    const char* what;
    const char* label;  // as written between the quotes
    const char* read;
  };
  // Byte FC is U+00FC and byte 80 is U+20AC in Windows-1252. The escapes D83D and DE00 form one
  // character: 10000 + (3D shifted left by 10) + 200 = 1F600, all in hex. When adding a row, mind
  // that \x takes in every hex digit after it: \xfc followed by g is fine, followed by e it is
  // not.
  const Case cases[] = {
      {"Windows-1252", "Fl\xfcgel \x80", "Fl\u00fcgel \u20ac"},
      {"UTF-8 kept", "Fl\u00fcgel", "Fl\u00fcgel"},
      {"escapes with a surrogate pair", "\\\"a\\\"\\t\\u00e9\\ud83d\\ude00", "\"a\"\t\u00e9\U0001F600"},
      {"Windows-1252 beside an escape", "\\u00e9 \xe9", "\u00e9 \u00e9"},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string("{\"pieces\": [{\"length\": 5, \"label\": \"") + c.label +
                          "\"}], \"stock\": [{\"length\": 9}]}");
    Problem p;
    InputError error;
    ASSERT_TRUE(ReadProblemJson(in, "job.json", p, error)) << c.what << ": " << error.Describe();
    EXPECT_EQ(p.pieces[0].label, c.read) << c.what;
  }
}

TEST(ProblemJson, ReadsNumbersWithExponentsAndTrailingZeros) {
  // The exponent is applied before scaling, so 1.5e2 is 150 and then 1500. The trailing zero of
  // 12.50 does not count as a second decimal, so one decimal is enough for it.
  std::istringstream in(R"({"settings": {"decimals": 1}, "pieces": [{"length": 1.5e2}, {"length": 12.50}],
                           "stock": [{"length": 1E3}]})");
  Problem p;
  InputError error;
  ASSERT_TRUE(ReadProblemJson(in, "job.json", p, error)) << error.Describe();
  EXPECT_EQ(p.pieces[0].length, 1500);
  EXPECT_EQ(p.pieces[1].length, 125);
  EXPECT_EQ(p.stock[0].length, 10000);
}

// Brackets nested thousands deep once took memory growing with the square of
// the depth (86 MB for 16 KB); they are refused at the first level too deep.
TEST(ProblemJson, RefusesDeepNestingWithinAMemoryLimit) {
  // Two depths ten times apart show how memory grows: the allowance is about 130 KB for the first
  // and 706 KB for the second, which growth with the square of the depth would far exceed.
  for (const size_t depth : {8000u, 80000u}) {
    const std::string text = "{\n\"pieces\":\n" + std::string(depth, '[') + std::string(depth, ']') + "}";
    std::istringstream in(text);
    Problem p;
    InputError error;
    // Starts as true so that only a refusal by the reader can turn it false.
    bool ok = true;
    // The text and its stream are built beforehand, so only what the reader itself allocates is
    // counted.
    const size_t bytes = test::BytesAllocatedBy([&] { ok = ReadProblemJson(in, "deep.json", p, error); });
    EXPECT_FALSE(ok) << depth;
    EXPECT_EQ(error.Describe(), "deep.json:3: invalid JSON: nested more than 3 deep, deeper than this kind of file goes")
        << depth;
    // Reading the text whole takes a few times its size; nothing else may grow with it.
    EXPECT_LT(bytes, 4 * text.size() + 64 * 1024) << depth;
  }
}

TEST(PlanJson, RefusesNestingDeeperThanAPlan) {
  // A plan goes five deep: the document, the bars list, a bar, its pieces list and a piece. The
  // bracket after "line" opens the sixth level and is refused.
  std::istringstream in("{\"bars\": [{\"pieces\": [{\"line\": [[1]]}]}]}");
  Plan plan;
  InputError error;
  EXPECT_FALSE(ReadPlanJson(in, "plan.json", plan, error));
  EXPECT_NE(error.message.find("nested more than 5 deep"), std::string::npos) << error.Describe();
}

TEST(BenchmarkFiles, ReadBothFormsWithCrLfAndTabs) {
  {
    // This form gives the number of pieces, the bar length and then one length per line.
    std::istringstream in("3\r\n100\r\n60\r\n50\r\n40\r\n");
    Problem p;
    InputError error;
    ASSERT_TRUE(ReadBppInstance(in, "a.txt", p, error)) << error.Describe();
    ASSERT_EQ(p.pieces.size(), 3u);
    EXPECT_EQ(p.pieces[2].length, 40);
    ASSERT_EQ(p.stock.size(), 1u);
    EXPECT_EQ(p.stock[0].length, 100);
    // The file names no quantity of bars, so there is one for each piece, enough even if no two
    // fit together.
    EXPECT_EQ(p.stock[0].quantity, 3);
  }
  {
    std::istringstream in("2\n150\n98\t3\n20 5\n");
    Problem p;
    InputError error;
    ASSERT_TRUE(ReadCspInstance(in, "b.txt", p, error)) << error.Describe();
    ASSERT_EQ(p.pieces.size(), 2u);
    EXPECT_EQ(p.pieces[0].quantity, 3);
    EXPECT_EQ(p.pieces[1].length, 20);
    // Here each line carries a demand, so the bars follow the sum of demands, 3 + 5, and not the
    // two lines.
    EXPECT_EQ(p.stock[0].quantity, 8);
  }
}

TEST(BenchmarkFiles, RefuseMalformedFiles) {
  struct Case {
    bool csp;
    const char* text;
    int line;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {false, "", 0, "n", "missing"},
      {false, "3\n100\n60\n50\n", 4, "n", "announces 3 lines but the file has 2"},
      {false, "2\n100\n60\n50\n40\n", 5, "n", "announces 2"},
      {false, "1\n0\n60\n", 2, "capacity", "at least 1"},
      {false, "1\n100\n6x\n", 3, "", "not a number"},
      {false, "1\n100\n0\n", 3, "length", "positive"},
      {true, "1\n100\n60\n", 3, "length demand", "a length and a demand"},
      {true, "1\n100\n60 0\n", 3, "demand", "at least 1"},
      {true, "1\n100\n60 2.5\n", 3, "", "whole number"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    Problem p;
    InputError error;
    const bool ok = c.csp ? ReadCspInstance(in, "x.txt", p, error) : ReadBppInstance(in, "x.txt", p, error);
    ASSERT_FALSE(ok) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text << ": " << error.Describe();
    EXPECT_EQ(error.field, c.field) << c.text << ": " << error.Describe();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << ": " << error.Describe();
  }
}

}  // namespace
}  // namespace segra::io
