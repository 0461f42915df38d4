// Every format read back after writing gives what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "check.h"
#include "formats.h"
#include "hand_plan.h"
#include "jobs.h"
#include "settings.h"

namespace segra::io {
namespace {

// The name's quotes need escaping in JSON, the comma in "top, left" needs quoting in CSV, and the
// semicolon in the offcut's label must not split the field. 12005 and 15005 are not multiples of
// ten, so a lost last digit shows. A setting left at its default would compare equal even if a
// format dropped it; kerf, for one, defaults to 0 and is 40 here.
Problem FrameJob() {
  Problem p;
  p.name = "frames, \"north\" wall";
  p.settings.decimals = 1;
  p.settings.kerf = 40;
  p.settings.profile_height = 600;
  p.settings.objective = kLeastCost;
  p.settings.joint_allowance = 2.5;
  p.settings.allow_reversed = false;
  p.settings.trim = 100;
  p.settings.min_remnant = 5000;
  p.settings.seed = 7;
  p.settings.effort = 3;
  p.pieces = {Piece(12005, 2, 45, 45, "top, left", 0, 1.5), Piece(8000, 3, 90, 90, "mullion", 1, 0)};
  p.stock = {Bar(65000, 4, 65.25, 1, "new"), Bar(15005, 1, 0, 0, "offcut; rack 3")};
  return p;
}

// Leaves the name to the caller: JobJson compares it, the CSV test does not. A failed ASSERT
// returns from this helper only, so the calling test goes on after it.
void ExpectSameProblem(const Problem& a, const Problem& b) {
  const Settings &s = a.settings, &t = b.settings;
  EXPECT_EQ(s.decimals, t.decimals);
  EXPECT_EQ(s.kerf, t.kerf);
  EXPECT_EQ(s.profile_height, t.profile_height);
  EXPECT_EQ(s.objective, t.objective);
  EXPECT_DOUBLE_EQ(s.joint_allowance, t.joint_allowance);
  EXPECT_EQ(s.allow_reversed, t.allow_reversed);
  EXPECT_EQ(s.trim, t.trim);
  EXPECT_EQ(s.min_remnant, t.min_remnant);
  EXPECT_EQ(s.seed, t.seed);
  EXPECT_EQ(s.effort, t.effort);
  // The sizes must agree before the loop, which indexes both lists by the length of the first.
  ASSERT_EQ(a.pieces.size(), b.pieces.size());
  for (size_t k = 0; k < a.pieces.size(); ++k) {
    EXPECT_EQ(a.pieces[k].length, b.pieces[k].length);
    EXPECT_EQ(a.pieces[k].quantity, b.pieces[k].quantity);
    EXPECT_EQ(a.pieces[k].angle1, b.pieces[k].angle1);
    EXPECT_EQ(a.pieces[k].label, b.pieces[k].label);
    EXPECT_EQ(a.pieces[k].group, b.pieces[k].group);
    EXPECT_EQ(a.pieces[k].value, b.pieces[k].value);
  }
  ASSERT_EQ(a.stock.size(), b.stock.size());
  for (size_t k = 0; k < a.stock.size(); ++k) {
    EXPECT_EQ(a.stock[k].length, b.stock[k].length);
    EXPECT_EQ(a.stock[k].quantity, b.stock[k].quantity);
    EXPECT_EQ(a.stock[k].cost, b.stock[k].cost);
    EXPECT_EQ(a.stock[k].group, b.stock[k].group);
    EXPECT_EQ(a.stock[k].label, b.stock[k].label);
  }
}

TEST(RoundTrip, JobJson) {
  std::stringstream file;
  WriteProblemJson(file, FrameJob());
  Problem back;
  InputError error;
  ASSERT_TRUE(ReadProblemJson(file, "job.json", back, error)) << error.Describe();
  EXPECT_EQ(back.name, FrameJob().name);
  ExpectSameProblem(FrameJob(), back);
}

// The two lists are written and read separately, then joined in one Problem. The settings are
// copied from the job, so they compare equal by construction and the test rests on pieces and
// stock.
TEST(RoundTrip, CutListAndStockCsv) {
  const Problem job = FrameJob();
  std::stringstream cuts, stock;
  WriteCutListCsv(cuts, job);
  WriteStockCsv(stock, job);
  Problem back;
  back.settings = job.settings;
  InputError error;
  // The 1 equals the decimals set in FrameJob; PlanCsvHasOneRowPerCutPiece passes 0 for a job that
  // leaves them unset.
  ASSERT_TRUE(ReadCutListCsv(cuts, "cuts.csv", 1, back.pieces, error)) << error.Describe();
  ASSERT_TRUE(ReadStockCsv(stock, "stock.csv", 1, back.stock, error)) << error.Describe();
  ExpectSameProblem(job, back);
}

TEST(RoundTrip, PlanJsonReadsBackAndPassesThePlanCheck) {
  Problem job;
  job.settings.decimals = 1;
  job.settings.kerf = 5;
  job.settings.profile_height = 100;
  job.settings.min_remnant = 1000;
  job.pieces = {Piece(1000, 3, 45, 45, "frame"), Piece(700, 1, 90, 90, "mullion")};
  job.stock = {Bar(3000, 1, 300, 0, "bar"), Bar(800, 1, 80, 0, "offcut")};
  // A 45-degree cut is longer along the bar than the blade is wide: 5 / cos 45 = 7.07.
  const double saw = 5 / std::cos(45 * 3.141592653589793 / 180);
  // Piece records 0 to 2 are the frames, 3 is the mullion. The mirrored middle frame nests into
  // both neighbours, sharing 100 / tan 45 = 100 at each joint, so the frames take 3000 - 200 =
  // 2800. Two slanted cuts and a final square one of 5 leave 180.86; the second bar leaves 800 -
  // 700 - 5 = 95. Both wastes are below min_remnant.
  const Plan plan =
      ReadHandPlan(job, {{0, {Place(0), Place(1, 1), Place(2)}, 3000 - 2800 - 2 * saw - 5}, {1, {Place(3)}, 95.0}});
  std::stringstream file;
  WritePlanJson(file, plan);
  EXPECT_NE(file.str().find("\"version\": 2"), std::string::npos);
  Plan back;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(file, "plan.json", back, error)) << error.Describe();
  // Checks the plan that came from the file, not the one in memory, so the figures read back must
  // still agree with the job and with each other.
  EXPECT_TRUE(CheckPlan(job, back).empty());
  ASSERT_EQ(back.bars.size(), 2u);
  for (size_t b = 0; b < 2; ++b) {
    const PlanBar &x = plan.bars[b], &y = back.bars[b];
    EXPECT_EQ(x.record, y.record);
    EXPECT_EQ(x.spec, y.spec);
    EXPECT_EQ(x.stock_length, y.stock_length);
    EXPECT_EQ(x.stock_label, y.stock_label);
    // Waste, kerf and positions derive from cos 45 and are not whole numbers, hence the tolerance;
    // lengths and record numbers must match exactly.
    EXPECT_NEAR(x.waste, y.waste, 1e-9);
    EXPECT_NEAR(x.kerf, y.kerf, 1e-9);
    EXPECT_EQ(x.reusable, y.reusable);
    ASSERT_EQ(x.pieces.size(), y.pieces.size());
    for (size_t k = 0; k < x.pieces.size(); ++k) {
      EXPECT_EQ(x.pieces[k].record, y.pieces[k].record);
      EXPECT_EQ(x.pieces[k].length, y.pieces[k].length);
      EXPECT_EQ(x.pieces[k].angle1, y.pieces[k].angle1);
      EXPECT_EQ(x.pieces[k].mirrored, y.pieces[k].mirrored);
      EXPECT_NEAR(x.pieces[k].position, y.pieces[k].position, 1e-9);
    }
  }
  EXPECT_NEAR(back.total_waste, plan.total_waste, 1e-9);
  EXPECT_EQ(back.stock_used, plan.stock_used);
  EXPECT_EQ(back.unplaced.size(), plan.unplaced.size());
}

// A plan keeps every setting it was made with, so that a check needs none
// typed again; a plan file from before that records four and says so.
TEST(RoundTrip, PlanJsonKeepsEverySettingForTheCheck) {
  Plan plan;
  plan.decimals = 1;
  plan.unit = kInches;
  // These four are fields of the plan itself, the rest go into plan.settings; PlanSettings below
  // returns them as one Settings for the comparison.
  plan.kerf = 4, plan.profile_height = 60, plan.trim = 10, plan.min_remnant = 300;
  Settings& s = plan.settings;
  s.seed = 7, s.effort = 3, s.improve = false, s.time_limit = 2.5, s.objective = kLeastCost;
  s.max_pieces_per_bar = 5, s.forbidden_leftover_min = 500, s.forbidden_leftover_max = 7990;
  s.joint_allowance = 12.5, s.tolerance = 1e-4, s.allow_reversed = false;
  s.length_search_min = 10000, s.length_search_max = 20000, s.length_search_step = 50;
  std::stringstream file;
  WritePlanJson(file, plan);
  Plan back;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(file, "plan.json", back, error)) << error.Describe();
  EXPECT_TRUE(back.settings_unrecorded.empty());
  const Settings written = PlanSettings(plan), read = PlanSettings(back);
  // Driven by the settings table, so a setting added there is compared without a change here. It
  // proves something only if the plan above gives it a value other than its default.
  for (const SettingSpec& spec : SettingsTable())
    for (const SettingField& f : spec.fields)
      EXPECT_DOUBLE_EQ(GetSettingField(read, f), GetSettingField(written, f)) << spec.key << " " << f.key;

  // An older file: only what it gives is the plan's; a check takes the
  // job's for the rest, and from the plan what the job leaves unsaid.
  std::istringstream old(R"({"format": "segra-plan", "version": 2, "name": "", "units": {"decimals": 0},
      "settings": {"kerf": 3, "profile_height": 0, "trim": 0, "min_remnant": 0}, "bars": [], "unplaced": []})");
  // Reads into the same plan as before: the kerf of 4 from the first file must give way to the 3
  // given here.
  ASSERT_TRUE(ReadPlanJson(old, "old.json", back, error)) << error.Describe();
  // Compared as a vector, so the order counts too. Names are the table's keys, not single fields:
  // forbidden_leftover stands for its min and max, length_search for min, max and step.
  EXPECT_EQ(back.settings_unrecorded,
            (std::vector<std::string>{"seed", "effort", "improve", "time_limit", "objective", "max_pieces_per_bar",
                                      "forbidden_leftover", "joint_allowance", "tolerance", "mirrored", "reversed",
                                      "swapped", "length_search", "sequence", "min_patterns"}));
  Settings job;
  job.forbidden_leftover_max = 50;
  // The second argument names the keys the job gives itself. None here, so kerf comes from the
  // plan, while the limit of 50 stays because the plan lists forbidden_leftover as unrecorded.
  TakeSettingsFromPlan(back, {}, job);
  EXPECT_EQ(job.kerf, 3);
  EXPECT_EQ(job.forbidden_leftover_max, 50);
  job = Settings();
  TakeSettingsFromPlan(back, {"kerf"}, job);
  EXPECT_EQ(job.kerf, 0);  // the job file gives it
}

TEST(RoundTrip, PlanCheckCatchesATamperedPlanFile) {
  Problem job;
  job.pieces = {Piece(7, 2)};
  job.stock = {Bar(10, 2)};
  const Plan plan = ReadHandPlan(job, {{0, {Place(0)}, 3.0}, {1, {Place(1)}, 3.0}});
  std::stringstream file;
  WritePlanJson(file, plan);
  std::string text = file.str();
  // Claim less waste on one bar than its pieces leave.
  const size_t at = text.find("\"waste\": 3");
  ASSERT_NE(at, std::string::npos);
  // The 10 characters replaced are exactly the text searched for. The file stays well formed, so
  // reading succeeds, and only the check can see that 10 - 7 leaves 3, not 1.
  text.replace(at, 10, "\"waste\": 1");
  std::istringstream in(text);
  Plan back;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(in, "plan.json", back, error)) << error.Describe();
  EXPECT_FALSE(CheckPlan(job, back).empty());
}

// Version 1 files counted records from 0; version 2 counts every number from 1.
TEST(RoundTrip, PlanJsonRecordsCountFromOneSinceVersionTwo) {
  struct Case {
    int version;
    int first_record;  // the record number written for engine index 0
    bool ok;
    const char* message;
  };
  // Versions 1 and 2 must give the same engine indices from different numbers: 0 and 1 in the
  // first, 1 and 2 in the second. In the last row the record is valid, so the version alone is
  // refused.
  const Case cases[] = {{1, 0, true, ""},
                        {2, 1, true, ""},
                        {2, 0, false, "record: must be at least 1"},
                        {3, 1, false, "version 3 is not supported"}};
  for (const Case& c : cases) {
    // The arguments fill version, stock record, cut piece and unplaced piece in that order; the
    // cut piece gets the next number so that no piece is both cut and left out. snprintf truncates
    // at the buffer's size, so a longer template needs a larger one.
    char text[1024];
    std::snprintf(text, sizeof text, R"({"format": "segra-plan", "version": %d, "name": "", "units": {"decimals": 0},
      "settings": {"kerf": 0, "profile_height": 0, "trim": 0, "min_remnant": 0},
      "bars": [{"stock": {"line": 1, "record": %d, "label": "", "length": 10, "group": 0, "cost": 0},
                "pieces": [{"line": 1, "record": %d, "label": "", "length": 7, "angle1": 90, "angle2": 90,
                            "mirrored": false, "reversed": false, "swapped": false, "position": 0}],
                "kerf": 0, "overlap": 0, "allowance": 0, "waste": 3, "leftover": "scrap"}],
      "unplaced": [{"line": 1, "record": %d, "label": "", "length": 7, "angle1": 90, "angle2": 90}],
      "time_limit_reached": false})",
                  c.version, c.first_record, c.first_record + 1, c.first_record);
    std::istringstream in(text);
    Plan plan;
    InputError error;
    ASSERT_EQ(ReadPlanJson(in, "plan.json", plan, error), c.ok) << c.version << " " << error.Describe();
    // A refused file has no bars to index, so these rows stop after the message.
    if (!c.ok) {
      EXPECT_NE(error.Describe().find(c.message), std::string::npos) << error.Describe();
      continue;
    }
    EXPECT_EQ(plan.bars[0].record, 0);
    EXPECT_EQ(plan.bars[0].pieces[0].record, 1);
    EXPECT_EQ(plan.unplaced[0].record, 0);
  }
}

TEST(RoundTrip, PlanCsvHasOneRowPerCutPiece) {
  Problem job;
  job.pieces = {Piece(7, 2, 90, 90, "a,b")};
  job.stock = {Bar(10, 2)};
  const Plan plan = ReadHandPlan(job, {{0, {Place(0)}, 3.0}, {1, {Place(1)}, 3.0}});
  std::stringstream file;
  WritePlanCsv(file, plan);
  // The plan CSV is itself a list our CSV reader takes: lengths and labels come back.
  std::vector<PieceSpec> rows;
  InputError error;
  // One list line with quantity 2 comes back as two rows, because each cut piece has its own. The
  // comma in the label must survive the quoting.
  ASSERT_TRUE(ReadCutListCsv(file, "plan.csv", 0, rows, error)) << error.Describe();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].length, 7);
  EXPECT_EQ(rows[1].label, "a,b");
}

}  // namespace
}  // namespace segra::io
