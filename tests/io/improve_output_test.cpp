// The improvement search as segra_io runs it: on by default, off on request,
// and every output says when the plan is proven optimal or the time limit cut
// the run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "formats.h"
#include "jobs.h"
#include "plan.h"

namespace segra::io {
namespace {

using json = nlohmann::json;

// Nine bars of 1000, each filled exactly by three pieces; the strategies
// alone need ten.
Problem Triplets() {
  Problem p;
  p.name = "triplets";
  for (int length : {453, 265, 282, 433, 250, 317, 421, 310, 269, 420, 291, 289, 460, 279,
                     261, 406, 302, 292, 457, 265, 278, 436, 272, 292, 455, 276, 269})
    p.pieces.push_back(Piece(length));
  p.stock.push_back(Bar(1000, 12, 1000));
  return p;
}

struct Outputs {
  std::string report, svg;
  json doc;
};

Outputs Write(const Plan& plan) {
  Outputs o;
  std::ostringstream report, svg, doc;
  WriteTextReport(report, plan);
  WritePlanSvg(svg, plan);
  WritePlanJson(doc, plan);
  o.report = report.str();
  o.svg = svg.str();
  o.doc = json::parse(doc.str());
  return o;
}

TEST(ImproveOutput, SolveSearchesByDefaultAndSaysThePlanIsProvenOptimal) {
  const Plan plan = Solve(Triplets());
  EXPECT_EQ(plan.bars.size(), 9u);
  EXPECT_TRUE(ProvenOptimal(plan));
  EXPECT_FALSE(plan.time_limit_reached);
  const Outputs o = Write(plan);
  EXPECT_NE(o.report.find("  optimality       proven optimal\n"), std::string::npos) << o.report;
  EXPECT_NE(o.svg.find(">proven optimal</text>"), std::string::npos);
  EXPECT_EQ(o.doc.at("proven_optimal"), true);
  EXPECT_EQ(o.doc.at("time_limit_reached"), false);
}

// Fourteen pieces whose LP needs 6 bars of 18 where every plan needs 7: no
// rounded LP bound proves the plan, branch and price does.
TEST(ImproveOutput, APlanAboveTheRoundedLpBoundIsProvenByTheTree) {
  Problem p;
  p.name = "above the LP";
  for (int length : {10, 10, 10, 10, 9, 9, 9, 6, 6, 6, 6, 4, 4, 4}) p.pieces.push_back(Piece(length));
  p.stock.push_back(Bar(18, 14, 18));
  p.settings.kerf = 0;
  const Plan plan = Solve(p);
  EXPECT_EQ(plan.bars.size(), 7u);
  EXPECT_TRUE(ProvenOptimal(plan));
  EXPECT_EQ(plan.lower_bound.kind, BoundKind::kBars);
  EXPECT_EQ(plan.lower_bound.value, 7.0);
  EXPECT_EQ(plan.lower_bound.source, "search");
  const Outputs o = Write(plan);
  EXPECT_NE(o.report.find("  optimality       proven optimal\n"), std::string::npos) << o.report;
  EXPECT_EQ(o.doc.at("proven_optimal"), true);
}

TEST(ImproveOutput, WithTheSearchOffThePlanIsTheStrategiesAndClaimsNothing) {
  Problem p = Triplets();
  p.settings.improve = false;
  const Plan plan = Solve(p);
  EXPECT_EQ(plan.bars.size(), 10u);
  EXPECT_FALSE(ProvenOptimal(plan));
  const Outputs o = Write(plan);
  EXPECT_EQ(o.report.find("optimality"), std::string::npos) << o.report;
  EXPECT_EQ(o.doc.at("proven_optimal"), false);
}

TEST(ImproveOutput, ARunCutByTheTimeLimitSaysSoAndKeepsItWhenReadBack) {
  Problem p = Triplets();
  p.settings.improve = false;
  Plan plan = Solve(p);
  plan.time_limit_reached = true;
  const Outputs o = Write(plan);
  EXPECT_NE(o.report.find("  optimality       the time limit ended the run: the best plan found by then\n"), std::string::npos)
      << o.report;
  EXPECT_NE(o.svg.find(">the time limit ended the run: the best plan found by then</text>"), std::string::npos);
  std::istringstream in(o.doc.dump());
  Plan back;
  InputError error;
  ASSERT_TRUE(ReadPlanJson(in, "plan.json", back, error)) << error.Describe();
  EXPECT_TRUE(back.time_limit_reached);
}

}  // namespace
}  // namespace segra::io
