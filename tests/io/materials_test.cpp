// Jobs of several materials: split, checked, planned material by material
// and joined into one plan that the checker accepts.
#include <gtest/gtest.h>

#include <sstream>

#include "check.h"
#include "formats.h"
#include "jobs.h"
#include "materials.h"
#include "plausible.h"
#include "saw_sequence.h"

namespace segra::io {
namespace {

// Adds a material and an order to a line made by Piece, so a list can be written as nested calls.
// The overload below does the same for stock, which has no order here.
PieceSpec Of(PieceSpec p, std::string material, std::string order = "") {
  p.material = std::move(material);
  p.order = std::move(order);
  return p;
}

StockSpec Of(StockSpec t, std::string material) {
  t.material = std::move(material);
  return t;
}

// Three materials with their lines interleaved, one of them mitred, an
// offcut rack for one, the same label in two, blank orders among the rest.
Problem Workshop() {
  Problem job;
  // Errors about a piece carry this name as their file, which the refusal test expects.
  job.pieces_file = "cuts.csv";
  job.stock_file = "stock.csv";
  job.settings.kerf = 3;
  job.settings.profile_height = 60;
  job.settings.effort = 2;
  job.settings.improve = false;
  // The quantities add up to 24 pieces: 6 of frame, 11 of bead and 7 of sash.
  job.pieces = {Of(Piece(1200, 4, 45, 45, "top"), "frame", "W1"), Of(Piece(800, 6, 90, 90, "bead"), "bead", "W1"),
                Of(Piece(1450, 2, 45, 135, "side"), "frame", "W2"), Of(Piece(800, 3, 90, 90, "top"), "sash", ""),
                Of(Piece(640, 5, 90, 90, "bead"), "bead", "W2"), Of(Piece(990, 4, 90, 90, "rail"), "sash", "W3")};
  int line = 2;
  for (PieceSpec& p : job.pieces) p.line = line++;
  job.stock = {Of(Bar(6000, 10, 60, 1, "new"), "frame"), Of(Bar(3000, 2, 0, 0, "rack"), "bead"),
               Of(Bar(6500, 10, 65, 1, "new"), "bead"), Of(Bar(5000, 10, 50, 1, "new"), "sash"),
               Of(Bar(2000, 3, 0, 0, "rack"), "frame")};
  line = 2;
  for (StockSpec& t : job.stock) t.line = line++;
  return job;
}

// What a bar cuts, as lengths and labels in cutting order with the leftover.
std::string Cuts(const PlanBar& bar) {
  // Leaves out the indexes of the stock and cut-list lines, so that bars from one material's plan
  // and from the whole job's plan can be compared as text.
  std::string s = bar.material;
  s += ' ';
  s += std::to_string(bar.stock_length);
  for (const PlacedPiece& p : bar.pieces) {
    s += ' ';
    s += std::to_string(p.length);
    s += p.label;
  }
  s += " / ";
  s += std::to_string(bar.waste);
  return s;
}

TEST(Materials, EachMaterialIsPlannedAsIfAlone) {
  Problem job = Workshop();
  // The setting goes in before the job is solved or split, so both ways of planning use the same
  // one. That matters because the bars are compared in order, not as a set.
  job.settings.sequence = kEngineSequence;
  InputError error;
  ASSERT_TRUE(ValidateProblem(job, error)) << error.Describe();
  const Plan joined = SolveJob(job, {}, {}, 2);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(CheckPlan(job, joined).empty()) << CheckPlan(job, joined).front();
  EXPECT_EQ(joined.pieces_placed, 24);

  std::vector<std::string> from_joined, alone;
  for (const PlanBar& bar : joined.bars) from_joined.push_back(Cuts(bar));
  double bound = 0;
  // Walks the materials in the order the joined plan must have them; the same bars in another
  // order of materials would fail the comparison.
  for (const MaterialJob& part : SplitByMaterial(job)) {
    const Plan plan = Solve(part.problem);
    for (const PlanBar& bar : plan.bars) alone.push_back(Cuts(bar));
    // One stock length gives a bound on bars, several one on stock length.
    const bool bars = plan.lower_bound.kind == BoundKind::kBars;
    // Bounds of different kinds cannot be added, so bars are turned into length first. Sash has a
    // single stock length of 5000, so a bound of 3 bars would count as 15000; frame and bead have
    // two lengths each and already give a length.
    bound += plan.lower_bound.value * (bars ? part.problem.stock.front().length : 1);
  }
  EXPECT_EQ(from_joined, alone);
  EXPECT_EQ(joined.lower_bound.kind, BoundKind::kStockLength);
  EXPECT_EQ(joined.lower_bound.value, bound);
  // The checker holds each bar to its material.
  Problem other = job;
  // Only the copied job changes. The plan still cuts this piece from frame bars, so the checker
  // must find the two at odds.
  other.pieces[0].material = "bead";
  const std::vector<std::string> faults = CheckPlan(other, joined);
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("material \"bead\", the stock's \"frame\""), std::string::npos) << faults[0];
  // One thread or two: the same plan.
  const Plan one_thread = SolveJob(job, {}, {}, 1);
  std::vector<std::string> sequential;
  for (const PlanBar& bar : one_thread.bars) sequential.push_back(Cuts(bar));
  EXPECT_EQ(sequential, from_joined);
}

TEST(Materials, JoinedPlanKeepsMaterialsOrdersAndTotals) {
  const Problem job = Workshop();
  const Plan plan = SolveJob(job);
  const std::vector<MaterialTotals> totals = TotalsByMaterial(plan);
  // Materials come in the order they first occur in the job, not by name.
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0].material, "frame");
  EXPECT_EQ(totals[1].material, "bead");
  EXPECT_EQ(totals[2].material, "sash");
  int32_t pieces = 0;
  for (const MaterialTotals& t : totals) pieces += t.pieces;
  EXPECT_EQ(pieces, plan.pieces_placed);
  for (const PlanBar& bar : plan.bars)
    for (const PlacedPiece& p : bar.pieces) {
      // In the joined plan the indexes must count the lines of the whole job. One left counting
      // within its own material would often land on a line of another material, which the
      // interleaved lists bring to light.
      const PieceSpec& line = job.pieces[static_cast<size_t>(p.spec)];
      EXPECT_EQ(line.material, bar.material);
      EXPECT_EQ(line.order, p.order);
      const StockSpec& stock = job.stock[static_cast<size_t>(bar.spec)];
      EXPECT_EQ(stock.material, bar.material);
    }
  EXPECT_TRUE(plan.faults.empty()) << plan.faults.front();
  // Waste is either scrap or a kept offcut, with nothing counted twice or left out.
  EXPECT_DOUBLE_EQ(plan.scrap_length + plan.offcut_length, plan.total_waste);

  // A material's run stopped early, or found faulty, makes the job's plan so,
  // the fault naming its material.
  const std::vector<MaterialJob> parts = SplitByMaterial(job);
  // The plans must stand in the same order as the parts, since joining pairs them by position;
  // index 1 is bead in both.
  std::vector<Plan> plans;
  for (const MaterialJob& part : parts) plans.push_back(Solve(part.problem));
  plans[1].stopped = true;
  plans[1].faults = {"bar 1: too long"};
  const Plan joined = JoinPlans(job, parts, plans);
  EXPECT_TRUE(joined.stopped);
  ASSERT_EQ(joined.faults.size(), 1u);
  EXPECT_EQ(joined.faults[0], "material \"bead\": bar 1: too long");
}

TEST(Materials, RefusesWhatCannotBePlannedNamingTheLine) {
  struct Case {
    const char* name;
    // A plain function pointer, so the changes in the table cannot capture anything and work only
    // on the job passed in.
    void (*change)(Problem&);
    int line;
    const char* field;
    const char* says;
  };
  const Case cases[] = {
      {"unknown material", [](Problem& j) { j.pieces[3].material = "mullion"; }, 5, "material",
       "no stock of material \"mullion\""},
      {"no material where the stock has them", [](Problem& j) { j.pieces[1].material.clear(); }, 3, "material",
       "none given"},
      {"longer than every bar of its material",
       [](Problem& j) { j.pieces[4].length = 6501; }, 6, "length", "longer than every bar of material \"bead\""},
      {"longer than its material's bars less the trim",
       [](Problem& j) {
         // A trim of 10 leaves 5990 of the longest frame bar, 6000, so 5995 no longer fits. The
         // bead bar of 6500 would still take it, but another material's stock must not count.
         j.settings.trim = 10;
         j.pieces[0].length = 5995;
       },
       2, "length", "less the trim"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh job, so the changes do not add up.
    Problem job = Workshop();
    c.change(job);
    InputError error;
    EXPECT_FALSE(ValidateProblem(job, error)) << c.name;
    EXPECT_EQ(error.file, "cuts.csv") << c.name;
    EXPECT_EQ(error.line, c.line) << c.name;
    EXPECT_EQ(error.field, c.field) << c.name;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.name << ": " << error.message;
  }
}

// The 1100 is longer than the only bar, 1000. Where materials are named such a piece is refused;
// here the job passes the check and the piece is listed as unplaced.
TEST(Materials, WithoutMaterialsAPieceTooLongIsLeftOutAsBefore) {
  Problem job;
  job.pieces = {Piece(700, 2), Piece(1100)};
  job.stock = {Bar(1000, 3)};
  InputError error;
  ASSERT_TRUE(ValidateProblem(job, error)) << error.Describe();
  const Plan plan = SolveJob(job);
  ASSERT_EQ(plan.unplaced.size(), 1u);
  EXPECT_EQ(plan.unplaced[0].length, 1100);
}

TEST(Materials, WarnsOfMaterialsDifferingOnlyInCaseOrSpaces) {
  Problem job = Workshop();
  job.pieces[3].material = "Sash";
  job.stock.push_back(Of(Bar(5000, 5), "Sash"));
  job.stock.push_back(Of(Bar(5000, 5), "sa sh"));
  std::vector<InputError> warnings;
  InputError error;
  ASSERT_TRUE(CheckPlausible(job, warnings, error));
  // Three spellings give two warnings, not one for each of the three pairs.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].field, "material");
  EXPECT_EQ(warnings[0].line, 7);
  EXPECT_NE(warnings[0].message.find("\"sash\" and \"Sash\" differ only in case or spaces"), std::string::npos)
      << warnings[0].message;
  EXPECT_NE(warnings[1].message.find("\"sa sh\""), std::string::npos) << warnings[1].message;
}

TEST(Materials, ListsReadMaterialsAndOrdersUnderShopsNames) {
  struct Case {
    const char* header_and_row;
    const char* material;
    const char* order;
  };
  // Several columns can make up one material: Profile and Colour are trimmed and joined with a
  // space. Empty cells give empty text and are no error.
  const Case cases[] = {
      {"length,material,order\n1200,Frame 70,W1\n", "Frame 70", "W1"},
      {"Length,Profile,Colour,Window\n1200, Frame 70 , white,W1\n", "Frame 70 white", "W1"},
      {"len,color,customer\n1200,anthracite,Smith\n", "anthracite", "Smith"},
      {"len,article,position\n1200,B20,\n", "B20", ""},
      {"len,item,job\n1200,,7\n", "", "7"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.header_and_row);
    std::vector<PieceSpec> pieces;
    InputError error;
    ASSERT_TRUE(ReadCutListCsv(in, "cuts.csv", 0, pieces, error)) << error.Describe();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].material, c.material) << c.header_and_row;
    EXPECT_EQ(pieces[0].order, c.order) << c.header_and_row;
  }
  // Stock must join its columns the same way as the cut list, or the two names would not match and
  // the pieces would find no bars.
  std::istringstream stock_in("length,qty,Profile,Colour\n6500,*,Frame 70,white\n");
  std::vector<StockSpec> stock;
  InputError error;
  ASSERT_TRUE(ReadStockCsv(stock_in, "stock.csv", 0, stock, error)) << error.Describe();
  EXPECT_EQ(stock[0].material, "Frame 70 white");

  // The job file keeps them through a round trip; a job without them writes none.
  const Problem job = Workshop();
  std::ostringstream out;
  WriteProblemJson(out, job);
  std::istringstream back(out.str());
  Problem read;
  ASSERT_TRUE(ReadProblemJson(back, "job.json", read, error)) << error.Describe();
  for (size_t k = 0; k < job.pieces.size(); ++k) {
    EXPECT_EQ(read.pieces[k].material, job.pieces[k].material);
    EXPECT_EQ(read.pieces[k].order, job.pieces[k].order);
  }
  // The last stock line is the frame rack, so this covers the stock side of the round trip as
  // well.
  EXPECT_EQ(read.stock[4].material, "frame");
  Problem plain;
  plain.pieces = {Piece(100)};
  plain.stock = {Bar(1000)};
  std::ostringstream plain_out;
  WriteProblemJson(plain_out, plain);
  EXPECT_EQ(plain_out.str().find("material"), std::string::npos);
}

TEST(Materials, PlanJsonCarriesMaterialsOrdersAndTheSawFigures) {
  const Problem job = Workshop();
  const Plan plan = SolveJob(job);
  std::ostringstream out;
  WritePlanJson(out, plan);
  std::istringstream in(out.str());
  Plan read;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(in, "plan.json", read, error)) << error.Describe();
  // Beyond the single fields, the plan read back must still satisfy the checker against the job it
  // was made for.
  EXPECT_TRUE(CheckPlan(job, read).empty());
  // The sizes must agree before the loop, which uses one index for both plans.
  ASSERT_EQ(read.bars.size(), plan.bars.size());
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    EXPECT_EQ(read.bars[b].material, plan.bars[b].material);
    for (size_t k = 0; k < plan.bars[b].pieces.size(); ++k)
      EXPECT_EQ(read.bars[b].pieces[k].order, plan.bars[b].pieces[k].order);
  }
  EXPECT_EQ(read.patterns, plan.patterns);
  EXPECT_EQ(read.setups, plan.setups);
  EXPECT_EQ(read.most_open_orders_before, plan.most_open_orders_before);
}

}  // namespace
}  // namespace segra::io
