// Labels reach the writers in whatever encoding the caller had (Windows-1252
// from a spreadsheet, control characters typed by hand); every writer must
// still emit valid UTF-8, and the diagram valid XML.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "utf8.h"

namespace segra::io {
namespace {

TEST(Utf8, TellsWellFormedTextFromTheRest) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  // The invalid rows each break a different rule. E2 82 lacks the third byte of the euro sign, C0
  // AF spells "/" in two bytes instead of one, ED A0 80 encodes the surrogate U+D800, and F4 90 80
  // 80 would be U+110000.
  const Case cases[] = {
      {"ASCII", "abc", true},
      {"two to four bytes", "\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"Windows-1252", "Fl\xFCgel", false},
      {"cut short", "\xE2\x82", false},
      {"overlong", "\xC0\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.text), c.valid) << c.what;
  // Text that is not UTF-8 is read as Windows-1252: FC becomes U+00FC and 80 the euro sign. 9D has
  // no character there, so it turns into the replacement character U+FFFD.
  EXPECT_EQ(AsUtf8("Fl\xFCgel \x80 \x9D"), "Fl\u00FCgel \u20AC \uFFFD");
  // Valid UTF-8 must pass through unchanged; converting it again would turn the two bytes of one
  // letter into two characters.
  EXPECT_EQ(AsUtf8("Fl\u00FCgel"), "Fl\u00FCgel");
}

// "Unicode text" from Windows editors and spreadsheets is UTF-16, with or
// without its byte order mark; a list in it reads as the same list in UTF-8.
TEST(Utf16, ListsAreReadAsTheirUtf8Text) {
  // The text has a non-ASCII letter in the header and a character above U+FFFF in the label, which
  // UTF-16 stores as two units that must be joined into one character.
  const std::u16string list = u"l\u00e4nge,label\n1200,Fl\u00fcgel \U0001F600\n";
  // Splits each 16-bit unit by hand, so the byte order does not depend on the machine running the
  // test.
  const auto bytes = [&](bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char16_t c : list) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      out += little ? std::string{low, high} : std::string{high, low};
    }
    return out;
  };
  // Without a mark the reader has to work out the byte order from the bytes themselves.
  for (const bool little : {true, false})
    for (const bool mark : {true, false}) {
      SCOPED_TRACE(std::string(little ? "little" : "big") + " endian, " + (mark ? "with" : "without") + " mark");
      std::istringstream in(bytes(little, mark));
      std::vector<PieceSpec> pieces;
      InputError error;
      ASSERT_TRUE(ReadCutListCsv(in, "cuts.csv", 0, pieces, error)) << error.Describe();
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_EQ(pieces[0].length, 1200);
      EXPECT_EQ(pieces[0].label, "Fl\u00fcgel \U0001F600");
    }
}

TEST(ReadText, ADirectoryCannotBeReadAndThrowsNothing) {
  // On Linux opening a directory can succeed and only the read fails, so checking that the stream
  // is open would not be enough to report this.
  std::ifstream in(::testing::TempDir(), std::ios::binary);
  Problem job;
  InputError error;
  EXPECT_FALSE(ReadProblemJson(in, "dir", job, error));
  EXPECT_EQ(error.Describe(), "dir: cannot be read");
}

class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    job_.name = "job \xE9";
    job_.pieces = {Piece(4, 1, 90, 90, "Fl\xFCgel"), Piece(3, 1, 90, 90, "<a & \"b\">\x01\x1B")};
    job_.stock = {Bar(10, 1, 10, 0, "Stab \xB2")};
    // Built by hand, so these tests do not depend on the solver: pieces of 4 and 3 on the bar of
    // 10 leave 3. The job must be filled in first because the plan is read against it.
    plan_ = ReadHandPlan(job_, {{0, {Place(0), Place(1)}, 3}});
  }
  Problem job_;
  Plan plan_;
};

TEST_F(Writers, EmitValidUtf8WithWindows1252LabelsConverted) {
  const std::pair<const char*, std::function<void(std::ostream&)>> writers[] = {
      {"report", [&](std::ostream& o) { WriteTextReport(o, plan_); }},
      {"plan JSON", [&](std::ostream& o) { WritePlanJson(o, plan_); }},
      {"plan CSV", [&](std::ostream& o) { WritePlanCsv(o, plan_); }},
      {"SVG", [&](std::ostream& o) { WritePlanSvg(o, plan_); }},
      {"job JSON", [&](std::ostream& o) { WriteProblemJson(o, job_); }},
      {"cut list", [&](std::ostream& o) { WriteCutListCsv(o, job_); }},
      {"stock list", [&](std::ostream& o) { WriteStockCsv(o, job_); }},
  };
  for (const auto& [what, write] : writers) {
    std::ostringstream out;
    ASSERT_NO_THROW(write(out)) << what;
    EXPECT_TRUE(IsUtf8(out.str())) << what;
    // The stock list holds no piece labels, so the bar's label is looked for there instead.
    const bool lists_stock_only = std::string(what) == "stock list";
    // Valid output alone would also pass if a label were dropped or its bytes replaced by U+FFFD;
    // finding the converted letter rules that out.
    EXPECT_NE(out.str().find(lists_stock_only ? "Stab \u00B2" : "Fl\u00FCgel"), std::string::npos) << what;
  }
}

TEST_F(Writers, SvgEscapesMarkupAndLeavesOutWhatXmlForbids) {
  std::ostringstream out;
  WritePlanSvg(out, plan_);
  const std::string svg = out.str();
  EXPECT_NE(svg.find("&lt;a &amp; &quot;b&quot;&gt;"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<a &"), std::string::npos);
  // XML 1.0 forbids most characters below 0x20, among them the 01 and 1B in the second label. The
  // cast matters where char is signed: UTF-8 bytes from 80 up would be negative and fail the
  // comparison.
  for (const char c : svg)
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') << int(c);
  EXPECT_NE(svg.find("Cutting plan for job \u00E9"), std::string::npos);
}

// The label does not come back byte for byte: writing converts it, so the job read back holds the
// UTF-8 form.
TEST(JobJson, ReadsBackWhatItWroteFromWindows1252Labels) {
  Problem job;
  job.pieces = {Piece(4, 1, 90, 90, "Fl\xFCgel")};
  job.stock = {Bar(10)};
  std::stringstream text;
  WriteProblemJson(text, job);
  Problem back;
  InputError error;
  ASSERT_TRUE(ReadProblemJson(text, "job.json", back, error)) << error.Describe();
  EXPECT_EQ(back.pieces[0].label, "Fl\u00FCgel");
}

}  // namespace
}  // namespace segra::io
