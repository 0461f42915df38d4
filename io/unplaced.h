#pragma once
// Why pieces stayed off a plan, and how much more stock would cut them: the
// warning a front end shows before the plan when not every piece is cut.

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

// The unplaced pieces of one cut-list line.
struct UnplacedLine {
  int32_t spec = -1;  // index into Problem::pieces (-1: not from the list)
  int32_t count = 0;
  int32_t length = 0;
  std::string label;
  bool too_long = false;    // longer than every stock bar (less the trim)
  bool stock_left = false;  // some unused bar could hold it: settings, not stock, kept it off
};

struct UnplacedSummary {
  int64_t pieces = 0;               // pieces not cut
  std::vector<UnplacedLine> lines;  // in the order of the cut list
  // Bars of `more_bar_length` (full length, trim included) that certainly
  // hold every unplaced piece that fits some bar; 0 when no such piece is
  // left or no sound figure is known (a forbidden leftover window, a
  // stock-length search).
  int64_t more_bars = 0;
  int32_t more_bar_length = 0;
};

UnplacedSummary SummarizeUnplaced(const Problem& problem, const Plan& plan);

// The plan's unplaced pieces a run per cut-list line, for the listings: the
// first piece of the run and how many there are.
struct UnplacedRun {
  const UnplacedPiece* piece = nullptr;
  size_t count = 0;
};
std::vector<UnplacedRun> UnplacedRuns(const Plan& plan);

// The warning, a line each: "3 pieces could not be cut:", then one line per
// cut-list line ("  2 x W4 side 7200 (longer than every stock bar)"), then
// "  4 more bars of 6000 would cut the rest". Empty when every piece is cut.
std::vector<std::string> DescribeUnplaced(const Problem& problem, const Plan& plan);

// Bars of capacity `capacity` (engine units, trim already taken off) that
// hold pieces needing `footprints` each, packed best fit from the longest,
// at most `max_per_bar` on a bar (0 = no limit). Every footprint must be at
// most the capacity.
int64_t BarsToHold(std::vector<double> footprints, double capacity, int32_t max_per_bar);

}  // namespace segra::io
