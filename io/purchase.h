#pragma once
// What the office orders: the bars a plan uses per stock line, where each
// comes from, which of them have to be bought, what they cost, and the plan's
// totals beside them.
//
// Where a stock line's bars come from follows from how the list gives it:
//   - a line with a count is material the workshop holds: free (cost 0), it
//     is an offcut from the rack; priced, it is stock on the shelf (a delivery);
//   - a line without a count (`*`, unlimited) is bought from the supplier, as
//     many bars as the plan cuts; so is a searched stock length.
// Only the last are "to buy". A plan read from a file without its stock list
// knows no counts: its free lines are the rack, its priced lines are bought.

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

enum class StockSource { kRack, kShop, kSupplier };

// Where the bars of the plan's stock line `spec` (-1: a searched length) come from.
StockSource SourceOf(const Plan& plan, int32_t spec, double unit_cost);
// "rack", "shop", "supplier".
const char* SourceName(StockSource source);

struct PurchaseLine {
  int32_t spec = -1;       // index into the job's stock list; -1 for a searched length
  int32_t length = 0;      // engine units, trim included
  std::string label;
  int32_t group = 0;
  StockSource source = StockSource::kSupplier;
  bool offcut = false;     // source kRack: a free offcut from the rack
  int64_t used = 0;        // bars of this line the plan cuts
  int64_t supply = -1;     // bars the stock list holds; -1 when not known (searched, unlimited)
  int64_t to_buy = 0;      // from the supplier: every bar used; otherwise none
  double unit_cost = 0.0;  // price of one bar
  double cost = 0.0;       // of the bars used
};

struct PurchaseTotals {
  int64_t bars_used = 0;
  int64_t bars_to_buy = 0;
  int64_t bars_held = 0;     // taken from the shop's own stock, the rack included
  int64_t rack_bars = 0;     // of those, offcuts from the rack
  int64_t stock_used = 0;    // length of the bars used, engine units
  int64_t stock_to_buy = 0;  // length of the bars to buy
  int64_t stock_held = 0;    // length of the bars held
  double cost = 0.0;         // of every bar used
  double cost_to_buy = 0.0;  // of the bars to buy
  int32_t pieces = 0;        // pieces cut
  int64_t unplaced = 0;
  double waste = 0.0;        // every leftover, kept or not
  double waste_percent = 0.0;  // the scrap's share of the stock used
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

// Money with two decimals ("43000.00", "12.50").
std::string FormatCost(double cost);

}  // namespace segra::io
