// ReadPlan on plans put into the engine by hand from inside OnFinish, so the
// read-back is checked whatever the strategies would choose.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "check.h"
#include "jobs.h"
#include "plan.h"
#include "hand_plan.h"
#include "segra.h"

namespace segra::io {
namespace {

TEST(ReadPlan, MapsRecordsBackToTheirListLinesAndLabels) {
  Problem p;
  p.pieces = {Piece(7, 2, 90, 90, "seven"), Piece(2, 3, 90, 90, "two")};
  p.stock = {Bar(10, 1, 5.0, 1, "short"), Bar(12, 2, 6.0, 0, "long")};
  p.settings.trim = 1;
  // Records: pieces 0,1 = seven; 2,3,4 = two. Stock 0 = short; 1,2 = long.
  const Plan plan = ReadHandPlan(p, {{2, {Place(1), Place(4)}, 1.0}, {0, {Place(2), Place(3)}, 4.0}});
  ASSERT_EQ(plan.bars.size(), 2u);
  EXPECT_EQ(plan.bars[0].spec, 1);
  EXPECT_EQ(plan.bars[0].record, 2);
  EXPECT_EQ(plan.bars[0].stock_label, "long");
  EXPECT_EQ(plan.bars[0].stock_length, 12);  // the engine saw 11 after the trim
  EXPECT_EQ(plan.bars[0].pieces[0].label, "seven");
  EXPECT_EQ(plan.bars[0].pieces[1].label, "two");
  EXPECT_EQ(plan.bars[0].pieces[1].spec, 1);
  EXPECT_EQ(plan.bars[1].stock_label, "short");
  EXPECT_EQ(plan.bars[1].stock_group, 1);
  EXPECT_EQ(plan.bars[1].cost, 5.0);
  ASSERT_EQ(plan.unplaced.size(), 1u);
  EXPECT_EQ(plan.unplaced[0].record, 0);
  EXPECT_EQ(plan.unplaced[0].label, "seven");
  EXPECT_EQ(plan.stock_used, 22);
  EXPECT_EQ(plan.parts_length, 13);
  EXPECT_EQ(plan.total_waste, 5.0);
  EXPECT_EQ(plan.pieces_placed, 4);
  EXPECT_EQ(plan.total_cost, 11.0);
}

TEST(ReadPlan, LaysMitredPiecesOutTheWayTheEngineMeasuresThem) {
  // Three 1000-long pieces with 45-degree ends, profile 100, saw 5: the
  // second is mirrored so its ends nest into its neighbours'.
  Problem p;
  p.pieces = {Piece(1000, 3, 45, 45)};
  p.stock = {Bar(3000, 1)};
  p.settings.profile_height = 100;
  p.settings.kerf = 5;
  const Plan plan = ReadHandPlan(p, {{0, {Place(0), Place(1, 1), Place(2)}, 180.857864}});
  ASSERT_EQ(plan.bars.size(), 1u);
  const PlanBar& bar = plan.bars[0];
  EXPECT_EQ(bar.pieces[1].angle1, 135.0);
  EXPECT_EQ(bar.pieces[1].angle2, 135.0);
  const double saw = 5 / std::cos(45 * 3.141592653589793 / 180);
  EXPECT_NEAR(bar.pieces[0].position, 0.0, 1e-9);
  EXPECT_NEAR(bar.pieces[1].position, 1000 + saw - 100, 1e-9);
  EXPECT_NEAR(bar.pieces[2].position, 2000 + 2 * saw - 200, 1e-9);
  EXPECT_NEAR(bar.pieces[1].kerf_before, saw, 1e-9);
  EXPECT_NEAR(bar.overlap, 200.0, 1e-9);
  // Two slanted cuts and the final square-width cut.
  EXPECT_NEAR(bar.kerf, 2 * saw + 5, 1e-9);
  // The layout accounts for the whole bar: pieces, cuts, overlaps, waste.
  EXPECT_NEAR(3000 - bar.parts_length - bar.kerf + bar.overlap - bar.allowance, bar.waste, 1e-5);
}

TEST(ReadPlan, ChargesTheJointAllowanceWhereFacingAnglesDoNotMatch) {
  Problem p;
  p.pieces = {Piece(500, 1, 45, 45), Piece(400, 1, 90, 90)};
  p.stock = {Bar(1000, 1)};
  p.settings.joint_allowance = 3;
  const Plan plan = ReadHandPlan(p, {{0, {Place(0), Place(1)}, 97.0}});
  const PlanBar& bar = plan.bars[0];
  EXPECT_EQ(bar.pieces[1].allowance_before, 3.0);
  EXPECT_EQ(bar.pieces[1].overlap_before, 0.0);  // a square end does not nest
  EXPECT_NEAR(bar.pieces[1].position, 503.0, 1e-9);
}

TEST(ReadPlan, GivesAnEmptyPlanOutsideOnFinish) {
  Problem p;
  p.pieces = {Piece(7, 1)};
  p.stock = {Bar(10, 1)};
  TSegra engine;
  LoadProblem(engine, p);
  engine.Optimize();
  const Plan plan = ReadPlan(engine, p);
  EXPECT_TRUE(plan.bars.empty());
  EXPECT_EQ(plan.unplaced.size(), 1u);
}

TEST(CheckPlan, FindsAPieceCutTwice) {
  Problem p;
  p.pieces = {Piece(7, 2)};
  p.stock = {Bar(10, 2)};
  Plan plan = ReadHandPlan(p, {{0, {Place(0)}, 3.0}, {1, {Place(1)}, 3.0}});
  EXPECT_TRUE(CheckPlan(p, plan).empty());
  plan.bars[1].pieces[0].record = 0;
  EXPECT_FALSE(CheckPlan(p, plan).empty());
}

}  // namespace
}  // namespace segra::io
