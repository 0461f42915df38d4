#pragma once
// What the office orders: the bars a plan uses per stock line, which of them
// have to be bought, what they cost, and the plan's totals beside them.
//
// A stock line that costs nothing is taken to be material already in the
// workshop (an offcut from the rack): its bars are used but never bought.
// Every other line is new stock, and each of its bars the plan cuts is bought.

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

struct PurchaseLine {
  int32_t spec = -1;       // index into the job's stock list; -1 for a searched length
  int32_t length = 0;      // engine units, trim included
  std::string label;
  int32_t group = 0;
  bool offcut = false;     // costs nothing: taken from the rack, not bought
  int64_t used = 0;        // bars of this line the plan cuts
  int64_t supply = -1;     // bars the stock list holds; -1 when not known (searched, unlimited)
  int64_t to_buy = 0;      // new stock: every bar used; offcuts: none
  double unit_cost = 0.0;  // price of one bar
  double cost = 0.0;       // of the bars used
};

struct PurchaseTotals {
  int64_t bars_used = 0;
  int64_t bars_to_buy = 0;
  int64_t stock_used = 0;    // length of the bars used, engine units
  int64_t stock_to_buy = 0;  // length of the bars to buy
  double cost = 0.0;         // of every bar used
  double cost_to_buy = 0.0;  // of the bars to buy
  int32_t pieces = 0;        // pieces cut
  int64_t unplaced = 0;
  double waste = 0.0;        // every leftover
  double waste_percent = 0.0;
  int64_t offcuts = 0;       // leftovers long enough to keep, and their length
  double offcut_length = 0.0;
  double scrap = 0.0;        // leftovers thrown away
};

struct PurchaseList {
  std::vector<PurchaseLine> lines;  // lines with bars used, in stock-list order (searched lengths last)
  PurchaseTotals totals;
};

PurchaseList BuildPurchaseList(const Plan& plan);

// The list as a table for people, totals below, lengths in the plan's unit.
std::string PurchaseListText(const Plan& plan);

// A cost with at most two decimals ("43000", "12.5").
std::string FormatCost(double cost);

}  // namespace segra::io
