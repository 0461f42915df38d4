#pragma once
// The plan as the saw operator works through it: bar after bar in cutting
// order, each piece with where its cuts lie along the bar and how the saw is
// set for each of its ends. Identical bars are listed once with their count.
//
// Saw settings: a square cut is 0°; a mitre is the angle the blade turns away
// from square, 90 - a for an engine angle a below 90 and a - 90 above it, with
// the side its cut leans to. Seen as the diagram draws the bar (its start on
// the left), a cut whose upper end leans to the right (/) is a right mitre,
// one whose upper end leans to the left (\) a left mitre. An engine angle is
// measured inside the piece from the bar's lower edge, so a leading end below
// 90 leans right and above 90 left; a trailing end the other way round. On a
// saw that turns one way only, a cut of the other side is made with the bar
// turned over (its upper edge down).

#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

struct SawSetting {
  enum Side { kSquare, kLeft, kRight };
  double degrees = 0.0;  // away from square, 0 <= degrees < 90
  Side side = kSquare;
};

// The setting for the cut before a piece (leading) or after it (trailing),
// from the piece's effective engine angle at that end.
SawSetting SawSettingFor(double engine_angle, bool leading);

// "square", "left", "right".
const char* SideName(SawSetting::Side side);

// "0°", "45° left", "22.5° right".
std::string DescribeSawSetting(const SawSetting& setting);
// Both ends of a piece with these effective angles: "45° right / 45° left".
std::string DescribeCuts(double angle1, double angle2);

struct SawCut {
  int piece = 0;         // place on the bar, from 1 = cut first
  std::string label;
  int32_t length = 0;    // engine units
  double start = 0.0;    // engine units from the bar's physical start, trim included;
  double end = 0.0;      // a mitred end is measured at its tip
  SawSetting lead;       // the cut at `start`
  SawSetting trail;      // the cut at `end`
  bool same_cut = false; // the lead is made by the previous piece's trailing cut
  std::vector<std::string> orders;  // the order of this piece on each of the bars, "" = none
};

struct SawBar {
  std::vector<int> bars;  // numbers of the identical bars, from 1, in cutting order
  std::string material;
  int32_t stock_length = 0;
  std::string stock_label;
  std::vector<SawCut> cuts;
  double leftover = 0.0;
  bool offcut = false;    // the leftover is kept
};

std::vector<SawBar> BuildSawList(const Plan& plan);

// The saw list for people (a fixed-width table per kind of bar) and as CSV
// (one row per piece of each kind of bar; `count` and `bars` say how many
// bars and which are cut alike). Lengths in the plan's unit. A job with
// materials or orders adds them: the text by bar and by order at its end
// (job_outputs.h), the CSV as two more columns, the orders of a row's piece
// bar by bar.
std::string SawListText(const Plan& plan);
std::string SawListCsv(const Plan& plan);

}  // namespace segra::io
