// The page's C++ side, natively: the job tables it reads and writes, the run
// it starts, and the number formatting the WebAssembly build supplies.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "charconv_floating.h"
#include "formats.h"
#include "job_tables.h"
#include "materials.h"
#include "plan.h"
#include "settings.h"
#include "solve_run.h"

namespace {

using nlohmann::json;

// The stream is not tested: a file that cannot be opened gives an empty string, and the failure
// shows up where the text is parsed.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build must define SEGRA_SOURCE_DIR as a string literal; the path then does not depend on the
// directory the test is started from.
const std::string kExample = std::string(SEGRA_SOURCE_DIR) + "/examples/window-frames.json";

// ------------------------------------------------------------ number text

// The WebAssembly build's to_chars/from_chars stand in for the standard
// library's: every length and number the page writes goes through them, so
// they must give the tool's text exactly.
TEST(FloatingCharconv, WritesWhatTheStandardLibraryWrites) {
  // Values at the edges of formatting: signed zero, the smallest subnormal, 0.1 + 0.2, which needs
  // 17 digits, and 999999.5, which at six significant digits rounds up to 1e+06 and so switches
  // notation.
  const double values[] = {0.0,     -0.0,   1,       10,    0.5,     1e-05,   3e-05,  123.45,  1234567,
                           1e21,    1e22,   1e-07,   0.1 + 0.2, 2147483647, 469.9, 110.7, 0.98, 1.0 / 3,
                           5e-324,  1e300,  123456789012.0, 12345678901234567890.0, 1e16, 123456, 999999.5,
                           0.0001,  1.2345e-4, -47.5};
  const std::chars_format formats[] = {std::chars_format::general, std::chars_format::fixed,
                                       std::chars_format::scientific};
  for (double v : values) {
    // Fixed notation needs the room: 5e-324 written out takes 326 characters, and 1e300 with six
    // decimals takes 308.
    char want[400], got[400];
    auto w = std::to_chars(want, want + sizeof want, v);
    auto g = segra_web_charconv::ToChars(got, got + sizeof got, v);
    // to_chars writes no terminating zero, so both texts are cut at the returned pointer, which
    // also compares their lengths.
    EXPECT_EQ(std::string(want, w.ptr), std::string(got, g.ptr)) << "plain " << v;
    for (std::chars_format f : formats) {
      w = std::to_chars(want, want + sizeof want, v, f);
      g = segra_web_charconv::ToChars(got, got + sizeof got, v, f);
      EXPECT_EQ(std::string(want, w.ptr), std::string(got, g.ptr)) << "format " << int(f) << " " << v;
      for (int precision : {0, 1, 2, 6}) {
        w = std::to_chars(want, want + sizeof want, v, f, precision);
        g = segra_web_charconv::ToChars(got, got + sizeof got, v, f, precision);
        EXPECT_EQ(std::string(want, w.ptr), std::string(got, g.ptr))
            << "format " << int(f) << " precision " << precision << " " << v;
      }
    }
  }
  // 1234.5 needs six characters, so a buffer of three must be reported as too small.
  char small[3];
  EXPECT_EQ(segra_web_charconv::ToChars(small, small + sizeof small, 1234.5).ec, std::errc::value_too_large);
}

TEST(FloatingCharconv, ReadsWhatTheStandardLibraryReads) {
  // Many of these stop early or fail: "1e" reads 1 and leaves the e, "0x10" reads 0 and stops at
  // the x, while "+1" and " 1" are refused because from_chars takes neither a plus sign nor
  // leading space.
  const char* texts[] = {"12", "-3.5", "1e5", "1e", ".5", "5.", "+1", " 1", "0x10", "inf", "-Infinity",
                         "nan", "1e400", "abc", "", "-", "1.2.3", "3e+2x", "007", "1E-2"};
  for (const char* t : texts) {
    const char* end = t + std::strlen(t);
    double want = -1, got = -1;
    const auto w = std::from_chars(t, end, want);
    const auto g = segra_web_charconv::FromChars(t, end, got);
    // The stopping point and the error code are compared for every text, including those that
    // fail.
    EXPECT_EQ(w.ptr - t, g.ptr - t) << t;
    EXPECT_EQ(w.ec, g.ec) << t;
    // The value counts only after a successful read. The second test leaves out NaN, which is
    // unequal to itself and would fail EXPECT_EQ even when both sides read it.
    if (w.ec == std::errc() && want == want) {
      EXPECT_EQ(want, got) << t;
    }
  }
}

// ------------------------------------------------------------- job tables

json Build(const std::string& cuts, const std::string& stock, const json& settings = json::object()) {
  // Sends the request as JSON text, the way BuildJob takes it. Every job built here is named
  // "test".
  const json request = {{"name", "test"}, {"cuts", cuts}, {"stock", stock}, {"settings", settings}};
  return json::parse(segra::web::BuildJob(request.dump()));
}

struct FaultCase {
  const char* name;
  const char* cuts;
  const char* stock;
  json settings;
  const char* where;
  const char* key;
  int line;
  const char* field;
  const char* text_start;  // how the message begins: the list, its line and field
};

TEST(BuildJob, NamesTheListLineAndFieldOfTheFirstFault) {
  const std::vector<FaultCase> cases = {
      {"zero length", "length,quantity\n1800,2\n0,1\n", "length\n6000\n", json::object(), "cuts", "", 3, "length",
       "cut list:3: length: "},
      {"angle out of range", "length,angle1\n900,190\n", "length\n6000\n", json::object(), "cuts", "", 2, "angle1",
       "cut list:2: angle1: "},
      {"stock without length", "length\n900\n", "quantity\n3\n", json::object(), "stock", "", 1, "length",
       "stock list:1: length: "},
      {"no stock at all", "length\n900\n", "", json::object(), "stock", "", 0, "", "stock list: "},
      {"empty cut list", "", "length\n6000\n", json::object(), "cuts", "", 0, "", "cut list: "},
      {"end cuts that cross", "length,angle1,angle2\n1800,45,45\n1000,1,1\n", "length\n6000\n",
       {{"profile_height", "60"}}, "cuts", "length", 3, "length", "cut list:3: length: 1000 mm is too short for end cuts"},
      {"negative kerf", "length\n900\n", "length\n6000\n", {{"kerf", "-1"}}, "settings", "kerf", 0, "kerf",
       "settings: kerf: "},
      {"unknown objective", "length\n900\n", "length\n6000\n", {{"objective", "speed"}}, "settings", "objective", 0,
       "objective", "settings: objective: "},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const json answer = Build(c.cuts, c.stock, c.settings);
    ASSERT_FALSE(answer["ok"].get<bool>());
    ASSERT_FALSE(answer["errors"].empty());
    // Only the first error is compared, so the order in which faults are reported matters; further
    // ones may follow it.
    const json& e = answer["errors"][0];
    EXPECT_EQ(e["where"], c.where);
    EXPECT_EQ(e["key"], c.key);
    EXPECT_EQ(e["line"], c.line);
    EXPECT_EQ(e["field"], c.field);
    // rfind from position 0 can match only at the start, which makes this a prefix test. The rest
    // of the wording is left free.
    EXPECT_EQ(e["text"].get<std::string>().rfind(c.text_start, 0), 0u) << e["text"];
    EXPECT_FALSE(e["message"].get<std::string>().empty());
  }
}

TEST(BuildJob, SettingsAreReadWithTheJobsDecimals) {
  // Settings arrive as text, as typed into a form. With one decimal a length is held in tenths:
  // 3.5 becomes 35 and 900.5 becomes 9005. Reading the kerf before the decimals are known would
  // give a wrong scale.
  const json answer = Build("length\n900.5\n", "length\n6000\n", {{"decimals", "1"}, {"kerf", "3.5"}});
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  std::istringstream in(answer["job"].get<std::string>());
  segra::io::Problem problem;
  segra::io::InputError error;
  ASSERT_TRUE(segra::io::ReadProblemJson(in, "job", problem, error)) << error.Describe();
  EXPECT_EQ(problem.settings.decimals, 1);
  EXPECT_EQ(problem.settings.kerf, 35);
  EXPECT_EQ(problem.pieces.at(0).length, 9005);
}

// A job opened on the page and read back from the page's tables is the same job.
TEST(OpenJob, TablesReadBackToTheSameJob) {
  // The comma inside the label "top, left" has to survive the trip through comma-separated table
  // text, and the forbidden leftover carries two values under one setting.
  const std::string job = R"({"version": 1, "name": "round trip", "settings": {"decimals": 1, "kerf": 3.5,
      "joint_allowance": 0.25, "forbidden_leftover": {"min": 10, "max": 40.5}, "objective": "cost",
      "mirrored": false, "time_limit": 2.5},
    "pieces": [{"length": 1800.5, "quantity": 4, "angle1": 45, "angle2": 67.5, "label": "top, left"}],
    "stock": [{"length": 6000, "quantity": 3, "cost": 12.5, "group": 1, "label": "new"}]})";
  const json opened = json::parse(segra::web::OpenJob(job, "job.json"));
  ASSERT_TRUE(opened["ok"].get<bool>()) << opened.dump();
  // The opened tables and settings go back in unchanged, so whatever OpenJob writes has to be in a
  // form BuildJob accepts.
  const json built = Build(opened["cuts"], opened["stock"], opened["settings"]);
  ASSERT_TRUE(built["ok"].get<bool>()) << built.dump();

  segra::io::Problem original, again;
  segra::io::InputError error;
  std::istringstream a(job), b(built["job"].get<std::string>());
  ASSERT_TRUE(segra::io::ReadProblemJson(a, "a", original, error));
  ASSERT_TRUE(segra::io::ReadProblemJson(b, "b", again, error)) << error.Describe();
  std::ostringstream wa, wb;
  // Build gave the second job its own name, so the names are made equal before comparing.
  original.name = again.name;
  // Both problems go through the same writer, so differences in layout between the two job texts
  // do not count, only differences in what was read.
  segra::io::WriteProblemJson(wa, original);
  segra::io::WriteProblemJson(wb, again);
  EXPECT_EQ(wa.str(), wb.str());
}

TEST(OpenJob, RefusesABrokenFileWithTheReadersMessage) {
  const json opened = json::parse(segra::web::OpenJob("{\"pieces\": [", "broken.json"));
  EXPECT_FALSE(opened["ok"].get<bool>());
  // The message must carry the file name given to OpenJob and the line, as the reader itself
  // reports them.
  EXPECT_EQ(opened["errors"][0]["text"].get<std::string>().rfind("broken.json:1: ", 0), 0u) << opened.dump();
}

TEST(SettingsTable, EveryEntryCarriesItsHelpAndFields) {
  const json table = json::parse(segra::web::SettingsTableJson());
  // Fatal on purpose: the loop indexes both tables with the same k, so their sizes must agree
  // first.
  ASSERT_EQ(table.size(), segra::io::SettingsTable().size());
  for (size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(table[k]["key"], segra::io::SettingsTable()[k].key);
    EXPECT_EQ(table[k]["help"], segra::io::SettingHelp(segra::io::SettingsTable()[k]));
    EXPECT_EQ(table[k]["fields"].size(), segra::io::SettingsTable()[k].fields.size());
  }
}

// ------------------------------------------------------------------ the run

// The page's plan file is the tool's: the same reader, run and writer.
TEST(SolveJob, PlanIsTheToolsPlanAndChecksSound) {
  std::string job = ReadFile(kExample);
  json j = json::parse(job);
  j["settings"]["time_limit"] = 0;  // no wall clock: the run is the same every time
  job = j.dump();
  std::vector<std::string> events;
  // The second hook, stop, is left empty: SolveJob must accept that and run to its end, which the
  // stopped flag confirms below.
  const segra::web::RunResult result = segra::web::SolveJob(job, {[&](const std::string& e) { events.push_back(e); }, {}});
  const json answer = json::parse(result.answer);
  ASSERT_TRUE(answer["ok"].get<bool>()) << answer.dump();
  EXPECT_FALSE(answer["stopped"].get<bool>());
  EXPECT_TRUE(answer["check"].empty()) << answer["check"].dump();
  ASSERT_FALSE(events.empty());
  // The last event must carry a text for the page to show.
  EXPECT_FALSE(json::parse(events.back())["text"].get<std::string>().empty());

  segra::io::Problem problem;
  segra::io::InputError error;
  // The tool's side starts from the same job text, including the changed time limit; a different
  // limit could lead to a different plan.
  std::istringstream in(job);
  ASSERT_TRUE(segra::io::ReadProblemJson(in, "job", problem, error));
  std::ostringstream tool;
  segra::io::WritePlanJson(tool, segra::io::SolveJob(problem));
  // Everything but the strategies' timings.
  const json page_plan = json::parse(segra::web::PlanFile(result.plan, "json"));
  const json tool_plan = json::parse(tool.str());
  // Compared part by part, so a difference names the part of the plan it lies in.
  for (const char* part : {"bars", "unplaced", "totals", "lower_bound", "gap"}) EXPECT_EQ(page_plan[part], tool_plan[part]) << part;
  EXPECT_EQ(answer["summary"]["bars"], tool_plan["totals"]["bars"]);
  EXPECT_FALSE(answer["diagram"]["shapes"].empty());
  EXPECT_FALSE(answer["legend"].empty());
  // Every file the page offers is the tool's writer's.
  for (const char* kind : {"csv", "svg", "report", "purchase", "saw_list", "saw_list_csv", "offcuts"})
    EXPECT_FALSE(segra::web::PlanFile(result.plan, kind).empty()) << kind;
  // An unknown kind gives an empty text and no error, which is why the known kinds above are
  // tested for being non-empty.
  EXPECT_EQ(segra::web::PlanFile(result.plan, "pdf"), "");
}

TEST(SolveJob, StopEndsTheRunWithACheckedPlan) {
  int asked = 0;
  // The stop hook says yes the first time it is asked, so the run ends at its earliest chance. The
  // progress hook is empty here, the reverse of the test above.
  const json answer = json::parse(segra::web::SolveJob(ReadFile(kExample), {{}, [&] { return ++asked >= 1; }}).answer);
  ASSERT_TRUE(answer["ok"].get<bool>());
  EXPECT_TRUE(answer["stopped"].get<bool>());
  // Shows that the run did ask the hook. The answer must still be ok and its check list empty, so
  // a stopped run hands back a sound plan.
  EXPECT_GE(asked, 1);
  EXPECT_TRUE(answer["check"].empty()) << answer["check"].dump();
}

TEST(SolveJob, RefusesAJobTheReaderRefuses) {
  const json answer = json::parse(segra::web::SolveJob(R"({"pieces": [{"length": 0}]})", {}).answer);
  EXPECT_FALSE(answer["ok"].get<bool>());
  // Searches anywhere in the text, since only the naming of the faulty field matters here, not how
  // the message begins.
  EXPECT_NE(answer["errors"][0]["text"].get<std::string>().find("length"), std::string::npos);
}

}  // namespace
