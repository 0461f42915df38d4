// The saw list: positions and saw settings, worked out by hand.
#include <gtest/gtest.h>

#include "hand_plan.h"
#include "jobs.h"
#include "saw_list.h"

namespace segra::io {
namespace {

TEST(SawSetting, TurnsEngineAnglesIntoTheSawsTerms) {
  struct Case {
    double angle;
    bool leading;
    const char* expected;
  };
  // Engine angles are inside the piece from the lower edge: a leading end
  // below 90 runs up to the right (/), a trailing end below 90 up to the left (\).
  const Case cases[] = {{90, true, "0°"},          {90, false, "0°"},          {45, true, "45° right"},
                        {45, false, "45° left"},   {135, true, "45° left"},    {135, false, "45° right"},
                        {67.5, true, "22.5° right"}, {100, false, "10° right"}, {30, true, "60° right"}};
  for (const Case& c : cases)
    EXPECT_EQ(DescribeSawSetting(SawSettingFor(c.angle, c.leading)), c.expected) << c.angle << " " << c.leading;
}

// A bar of 3000, trim 10, kerf 5, profile height 100, joint allowance 0:
//   A: 1000 at 45/45 from 10 to 1010; cut at 10 is 45° right (/), at 1010 45° left (\).
//   B: 1000 mirrored to 135/135. Its lead leans left like A's trail, so one stroke parts
//      them: the saw cut along the bar is 5 / cos 45 = 7.07 and the two slants share
//      100 / tan 45 = 100, so B runs from 1010 + 7.07 - 100 = 917.07 to 1917.07; its
//      trail (135) is 45° right (/).
//   C: 500 square. The lead is square, B's trail is not: a second stroke, the saw cut
//      still measured at B's 45 degrees (7.07), so C runs from 1924.14 to 2424.14.
//   Leftover: 2990 the engine sees - 2414.14 used - the final cut of 5 = 570.86.
// A long run of identical bars is one range, not a number for each bar.
TEST(SawList, NamesRunsOfIdenticalBarsAsRanges) {
  Problem job;
  job.pieces = {Piece(900, 4)};
  job.stock = {Bar(1000, 4)};
  const Plan plan =
      ReadHandPlan(job, {{0, {Place(0)}, 100}, {1, {Place(1)}, 100}, {2, {Place(2)}, 100}, {3, {Place(3)}, 100}});
  const std::string text = SawListText(plan);
  EXPECT_NE(text.find("Bar 1 x4 (bars 1-4): stock 1000\n"), std::string::npos) << text;
}

// Bars 1 and 3 are cut alike.
TEST(SawList, GivesPositionsAndSettingsOfAMitredBar) {
  Problem job;
  job.name = "frame";
  job.settings.trim = 10;
  job.settings.kerf = 5;
  job.settings.profile_height = 100;
  job.pieces = {Piece(1000, 4, 45, 45, "A/B side"), Piece(500, 2, 90, 90, "C mullion"), Piece(2900, 1),
                Piece(3100, 2, 60, 90, "D too long")};
  job.stock = {Bar(3000, 3)};
  const double waste = 570.857864;
  const Plan plan = ReadHandPlan(job, {{0, {Place(0), Place(1, 1), Place(4)}, waste},
                                       {1, {Place(6)}, 3000 - 10 - 2900 - 5},
                                       {2, {Place(2), Place(3, 1), Place(5)}, waste}});
  // Every position and leftover with the one decimal the mitres need; the
  // bars to fetch first; the pieces left out last, so that nobody takes the
  // list for the whole job.
  EXPECT_EQ(SawListText(plan),
            "Saw list for frame\n"
            "Lengths in mm; positions and leftovers to 0.1 mm.\n"
            "Positions from the bar's start, trim included; a mitred end at its tip.\n"
            "0° = square; left/right: the cut's upper end leans left (\\) or right (/) as drawn.\n"
            "\n"
            "Bars to fetch (line: of the stock list)\n"
            "  bars  stock  label  from  line\n"
            "     3   3000         rack     1\n"
            "\n"
            "Bar 1 x2 (bars 1, 3): stock 3000\n"
            "  piece  label      length    from      to  start cut  end cut\n"
            "      1  A/B side     1000    10.0  1010.0  45° right  45° left\n"
            "      2  A/B side     1000   917.1  1917.1  same cut   45° right\n"
            "      3  C mullion     500  1924.1  2424.1  0°         0°\n"
            "  leftover 570.9 (scrap)\n"
            "\n"
            "Bar 2: stock 3000\n"
            "  piece  label  length  from      to  start cut  end cut\n"
            "      1           2900  10.0  2910.0  0°         0°\n"
            "  leftover 85.0 (scrap)\n"
            "\n"
            "Not cut: 2 pieces this plan leaves out\n"
            "  count  label       length  start cut  end cut\n"
            "      2  D too long    3100  30° right  0°\n");
  EXPECT_EQ(SawListCsv(plan),
            "bar,count,bars,stock_length,stock_label,piece,label,length,start,end,start_degrees,start_side,"
            "end_degrees,end_side,same_cut,leftover,leftover_kind\n"
            "1,2,1 3,3000,,1,A/B side,1000,10.0,1010.0,45,right,45,left,no,570.9,scrap\n"
            "1,2,1 3,3000,,2,A/B side,1000,917.1,1917.1,45,left,45,right,yes,570.9,scrap\n"
            "1,2,1 3,3000,,3,C mullion,500,1924.1,2424.1,0,square,0,square,no,570.9,scrap\n"
            "2,1,2,3000,,1,,2900,10.0,2910.0,0,square,0,square,no,85.0,scrap\n"
            ",2,,,,,D too long,3100,,,30,right,0,square,,,not cut\n");
  // The text list leaves the office alone, so it names its unit.
  Plan inches = plan;
  inches.unit = kInches;
  EXPECT_NE(SawListText(inches).find("\nLengths in in; positions and leftovers to 0.1 in.\n"), std::string::npos) << SawListText(inches);
}

}  // namespace
}  // namespace segra::io
