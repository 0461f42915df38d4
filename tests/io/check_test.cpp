// The plan checker against the job: edited plans, plans made with other
// settings or for another job, each told in the report's numbering.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "check.h"
#include "formats.h"
#include "jobs.h"

namespace segra::io {
namespace {

// The job behind most of the cases: two pieces of 7 and a mitred one of 5, on three bars of 20
// with a kerf of 1. Two sevens and their cuts take 16, and the 4 left are too few for the mitre,
// which goes to a second bar. The expected texts depend on this layout.
Problem Job() {
  Problem p;
  p.pieces_file = "cuts.csv";
  p.pieces = {Piece(7, 2, 90, 90, "seven"), Piece(5, 1, 45, 135, "mitre")};
  // The line numbers are set by hand because no file is read. They come back in the faults as
  // cuts.csv:2 and cuts.csv:3.
  p.pieces[0].line = 2;
  p.pieces[1].line = 3;
  p.stock = {Bar(20, 3)};
  p.settings.kerf = 1;
  return p;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST(CheckPlan, ReportsEachEditAgainstTheJobInTheReportsNumbering) {
  struct Case {
    const char* what;
    // Gets copies of both the job and the plan, since a mismatch can be made from either side.
    std::function<void(Problem&, Plan&)> edit;
    const char* expected;  // the one line expected, or a part of it
  };
  const Case cases[] = {
      {"a sound plan", [](Problem&, Plan&) {}, ""},
      {"a piece's length", [](Problem&, Plan& plan) { plan.bars[0].pieces[0].length = 6; },
       "bar 1, piece 1 \"seven\": length 6 in the plan, 7 in the job (cuts.csv:2)"},
      {"a piece's angle",
       [](Problem&, Plan& plan) {
         // Looks the mitre up by its label, so the edit does not depend on where the solver placed
         // it.
         for (PlanBar& bar : plan.bars)
           for (PlacedPiece& p : bar.pieces)
             if (p.label == "mitre") p.angle2 = 90;
       },
       "\"mitre\": angles 45/90 in the plan, 45/135 in the job"},
      {"a piece's label", [](Problem&, Plan& plan) { plan.bars[0].pieces[0].label = "eight"; },
       "bar 1, piece 1 \"eight\": label \"eight\" in the plan, \"seven\" in the job"},
      {"an unplaced piece's length",
       [](Problem&, Plan& plan) {
         // Moves the piece from its bar to the unplaced list. Its spec and record are copied
         // before the erase, as they identify the piece and the element is gone afterwards. Were
         // it left on the bar too, it would be listed twice; with a new length alone, it stays the
         // same piece.
         UnplacedPiece u{plan.bars[1].pieces[0].spec, plan.bars[1].pieces[0].record, 9, 90, 90, "seven"};
         plan.bars[1].pieces.erase(plan.bars[1].pieces.begin());
         plan.unplaced.push_back(u);
       },
       "unplaced piece 1 \"seven\": length 9 in the plan"},
      {"a piece cut twice", [](Problem&, Plan& plan) { plan.bars[1].pieces.push_back(plan.bars[0].pieces[0]); },
       "bar 2, piece 2 \"seven\": the same piece as bar 1, piece 1"},
      {"a piece left out", [](Problem&, Plan& plan) { plan.bars[1].pieces.pop_back(); },
       "(cuts.csv:3) is neither cut nor listed unplaced"},
      {"a stock length", [](Problem&, Plan& plan) { plan.bars[1].stock_length = 25; },
       "bar 2: stock length 25 in the plan, 20 in the job"},
      {"a stock bar used twice", [](Problem&, Plan& plan) { plan.bars[1].record = plan.bars[0].record; },
       "bar 2: the same stock bar as bar 1"},
      {"a waste, by the engine's check", [](Problem&, Plan& plan) { plan.bars[1].waste += 1; }, "bar 2: waste "},
      {"an orientation the settings forbid",
       [](Problem& job, Plan& plan) {
         // Job and plan are changed alike, so their settings still agree and the fault comes from
         // how a piece lies on its bar. The next case changes the job alone and gets the message
         // about differing settings instead.
         for (Settings* s : {&job.settings, &plan.settings})
           s->allow_mirrored = s->allow_reversed = s->allow_swapped = false;
       },
       "which the job does not allow"},
      {"an orientation the job forbids, the plan not",
       [](Problem& job, Plan&) { job.settings.allow_mirrored = false; },
       "the plan was made with other settings than the job's: mirrored on in the plan, off in the job"},
      {"the kerf and the trim", [](Problem& job, Plan&) { job.settings.kerf = 2, job.settings.trim = 1; },
       "the plan was made with other settings than the job's: kerf 1 in the plan, 2 in the job; trim 0 in the plan, 1 "
       "in the job"},
      {"the units", [](Problem& job, Plan&) { job.settings.decimals = 1; }, "the plan's lengths carry 0 decimals, the job's 1"},
      {"the unit", [](Problem& job, Plan&) { job.settings.unit = kCentimetres; },
       "the plan's lengths are in mm, the job's in cm"},
      {"a window the plan was not made with",
       [](Problem& job, Plan&) { job.settings.forbidden_leftover_min = 1, job.settings.forbidden_leftover_max = 5; },
       "forbidden leftover 0,0 in the plan, 1,5 in the job"},
      {"a piece moved past the bar's end", [](Problem&, Plan& plan) { plan.bars[0].pieces.back().position = 19; },
       "bar 1, piece 2 \"seven\": lies past the bar's end (from 19 to 26 on a bar of 20)"},
      {"a piece moved over the one before it", [](Problem&, Plan& plan) { plan.bars[0].pieces[1].position -= 1; },
       "bar 1, piece 2 \"seven\": overlaps the piece before it: at 7, where the cut before it allows 8 at the "
       "earliest"},
      {"a piece moved on", [](Problem&, Plan& plan) { plan.bars[0].pieces[1].position += 1; },
       "bar 1, piece 2 \"seven\": position 9 in the plan, 8 by the pieces and cuts before it"},
      {"the first piece moved before the bar's start", [](Problem&, Plan& plan) { plan.bars[0].pieces[0].position = -1; },
       "bar 1, piece 1 \"seven\": starts at -1, before the bar's start at 0 (trim included)"},
      {"a bar's kerf", [](Problem&, Plan& plan) { plan.bars[0].kerf += 1; }, "bar 1: kerf 3 in the plan, 2 by its cuts"},
      {"another job", [](Problem& job, Plan&) { job.pieces = {Piece(3, 40)}; },
       "the plan does not match this job (is it another job's?): 0 of its 3 pieces are the job's"},
  };
  // Solved once and copied for each case below, so no edit carries over into the next.
  const Problem job = Job();
  const Plan plan = Solve(job);
  // Checks the layout the edits index into. Without these stops, a different plan from the solver
  // would make them reach past the end of a bar or change another piece than the one named.
  ASSERT_EQ(plan.bars.size(), 2u);
  ASSERT_EQ(plan.bars[0].pieces.size(), 2u);  // the two sevens, 0 and 8 (a cut of 1 between)
  ASSERT_EQ(plan.bars[0].pieces[1].label, "seven");
  for (const Case& c : cases) {
    Problem j = job;
    Plan p = plan;
    c.edit(j, p);
    const std::vector<std::string> faults = CheckPlan(j, p);
    // The sound plan needs a branch of its own: searching for an empty text succeeds in any
    // string, so the check below could not tell it from a faulty one.
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(faults.empty()) << c.what << ":\n" << Joined(faults);
      continue;
    }
    // The edit in one line, however many pieces it touches.
    ASSERT_EQ(faults.size(), 1u) << c.what << ":\n" << Joined(faults);
    EXPECT_NE(faults[0].find(c.expected), std::string::npos) << c.what << ":\n" << Joined(faults);
  }
}

// Each piece of 5 fills a bar of 5, so thirty pieces make thirty bars, and one changed label on
// each makes thirty faults. Twenty are listed and one closing line counts the other ten, which
// gives 21 entries.
TEST(CheckPlan, ListsTwentyFaultsAndCountsTheRest) {
  Problem job;
  job.pieces = {Piece(5, 30, 90, 90, "p")};
  job.stock = {Bar(5, 30)};
  Plan plan = Solve(job);
  ASSERT_EQ(plan.bars.size(), 30u);
  // A string, not a literal: GCC 12 warns falsely (-Wrestrict) on assigning one here.
  for (PlanBar& bar : plan.bars) bar.pieces[0].label = std::string(1, 'q');
  const std::vector<std::string> faults = CheckPlan(job, plan);
  ASSERT_EQ(faults.size(), 21u) << Joined(faults);
  EXPECT_EQ(faults.back(), "and 10 more faults like these");
}

// A search tries lengths from its minimum by its step, or from the longest
// piece (with the trim) when that is longer: the job's longest piece is 7.
TEST(CheckPlan, ChecksAPlanOfASearchedStockLength) {
  struct Case {
    int32_t min, max, step, trim;
    const char* refused;  // what a bar one longer than the plan's is told
  };
  const Case cases[] = {
      {15, 30, 5, 0, "is not one of the searched lengths 15 to 30 by 5"},
      {4, 20, 5, 0, "is not one of the searched lengths 7 to 20 by 5"},
      {4, 20, 5, 1, "is not one of the searched lengths 8 to 20 by 5"},
  };
  for (const Case& c : cases) {
    Problem job = Job();
    // With no stock listed, the bar lengths have to come from the search settings set below.
    job.stock.clear();
    job.settings.length_search_min = c.min;
    job.settings.length_search_max = c.max;
    job.settings.length_search_step = c.step;
    job.settings.trim = c.trim;
    Plan plan = Solve(job);
    ASSERT_FALSE(plan.bars.empty());
    // The plan has to be free of faults before it is edited, so that the one found below comes
    // from the edit.
    EXPECT_TRUE(plan.faults.empty()) << c.refused << ":\n" << Joined(plan.faults);
    // The searched lengths lie 5 apart, so one more than a length on the grid falls beside it:
    // from 15, the next is 20 and 16 is refused.
    plan.bars[0].stock_length += 1;
    const std::vector<std::string> faults = CheckPlan(job, plan);
    ASSERT_EQ(faults.size(), 1u) << Joined(faults);
    EXPECT_NE(faults[0].find(c.refused), std::string::npos) << faults[0];
  }
}

// Two pieces of two billion on one bar once overflowed the plan reader's
// 32-bit sum of the bar (found by UBSan); the bar is simply too short.
TEST(CheckPlan, SumsLongPiecesInSixtyFourBits) {
  // The job offers two bars, enough for one piece each. The plan below puts both pieces on one
  // bar.
  Problem job;
  job.pieces = {Piece(2000000000, 2)};
  job.stock = {Bar(2147483647, 2)};
  // A format for snprintf, with the record as its one argument. Records 0 and 1 keep the two
  // copies apart, as a repeated record would be the same piece cut twice.
  const std::string piece = R"({"line": 1, "record": %d, "label": "", "length": 2000000000, "angle1": 90,
      "angle2": 90, "mirrored": false, "reversed": false, "swapped": false, "position": 0})";
  std::string pieces;
  for (int r = 0; r < 2; ++r) {
    char buf[512];
    std::snprintf(buf, sizeof buf, piece.c_str(), r);
    if (r) pieces += ',';
    pieces += buf;
  }
  // The plan is given as JSON rather than solved, so that the reader has to add up the bar itself.
  // Both pieces stand at position 0, yet the bar being too short is the one fault expected.
  std::istringstream in(R"({"format": "segra-plan", "version": 1, "name": "", "units": {"decimals": 0},
    "settings": {"kerf": 0, "profile_height": 0, "trim": 0, "min_remnant": 0},
    "bars": [{"stock": {"line": 1, "record": 0, "label": "", "length": 2147483647, "group": 0, "cost": 0},
              "pieces": [)" + pieces + R"(], "kerf": 0, "overlap": 0, "allowance": 0, "waste": 0,
              "leftover": "scrap"}],
    "unplaced": []})");
  Plan plan;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(in, "plan.json", plan, error)) << error.Describe();
  // The sum is above 2147483647, the largest signed 32-bit value; wrapped to 32 bits it would come
  // out as -294967296 and seem to fit the bar.
  EXPECT_EQ(plan.bars[0].parts_length, 4000000000);
  const std::vector<std::string> faults = CheckPlan(job, plan);
  ASSERT_EQ(faults.size(), 1u) << Joined(faults);
  EXPECT_NE(faults[0].find("bar 1: pieces and saw cuts take 4000000000, more than the stock length 2147483647"),
            std::string::npos)
      << faults[0];
}

}  // namespace
}  // namespace segra::io
