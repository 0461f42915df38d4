#pragma once
// The leftovers a plan keeps (at least min_remnant long) as a stock list the
// next job reads as it is: one line per offcut, free (cost 0, so the purchase
// list never buys it) and in group 0 (so it is cut before new stock in higher
// groups), labelled with a number of its own and where it came from.

#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

// Lengths are the leftovers rounded down to whole engine units: the leftover
// is measured from the last piece's tip, so every face of the offcut is at
// least that long. Its first end may be slanted; the next job's trim squares it.
std::vector<StockSpec> OffcutStock(const Plan& plan);

// The rack after the job: the bars of the rack (free stock lines with a count,
// see purchase.h) the plan did not cut, each line with its label, group and
// the count left, then the new offcuts. Written back over the rack file, it
// is the next job's rack.
std::vector<StockSpec> RackAfterJob(const Plan& plan);

// RackAfterJob as stock CSV (length, quantity, cost, group, label) in the
// plan's unit; only the header when the rack is empty, which the stock
// reader takes as an empty list.
std::string OffcutsCsv(const Plan& plan);

// The same offcuts as a table for people: label, length, and the bar's stock.
std::string OffcutListText(const Plan& plan);

}  // namespace segra::io
