/*
 * Turns a finished plan into a list of the stock to take from the rack, the shop or the supplier,
 * and prints it as text. BuildPurchaseList groups the plan's bars into lines, asks SourceOf where
 * each line comes from, sorts the lines and adds up the totals. PurchaseListText builds that list
 * anew on each call and lays it out as a table with a summary below. The plan is only read.
 */
#include "purchase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "number_style.h"
#include "job_outputs.h"
#include "text_table.h"
#include "utf8.h"

namespace segra::io {

// Rounds to cents first, halves away from zero, so 0.125 gives "0.13" where the formatter alone
// would give "0.12". A tiny negative such as -0.004 rounds to minus zero, whose sign is dropped.
std::string FormatCost(double cost) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(cost * 100.0) / 100.0, std::chars_format::fixed, 2);
  const std::string s(buf, r.ptr);
  return s == "-0.00" ? "0.00" : s;
}

// The order of the tests matters: the index is checked before plan.stock is read, and an unlimited
// line goes to the supplier even at a price of 0. Counted lines that cost nothing are rack stock,
// the others shop stock.
StockSource SourceOf(const Plan& plan, int32_t spec, double unit_cost) {
  if (spec < 0) return StockSource::kSupplier;  // a searched length is ordered
  if (spec >= static_cast<int32_t>(plan.stock.size()))  // no counts known
    return unit_cost == 0.0 ? StockSource::kRack : StockSource::kSupplier;
  if (plan.stock[static_cast<size_t>(spec)].unlimited) return StockSource::kSupplier;
  return unit_cost == 0.0 ? StockSource::kRack : StockSource::kShop;
}

const char* SourceName(StockSource source) {
  switch (source) {
    case StockSource::kRack: return "rack";
    case StockSource::kShop: return "shop";
    case StockSource::kSupplier: break;
  }
  return "supplier";
}

PurchaseList BuildPurchaseList(const Plan& plan) {
  PurchaseList list;
  // Bars of a stock line by the line; searched lengths (no line) by length.
  std::map<std::pair<int32_t, int32_t>, size_t> index;
  for (const PlanBar& bar : plan.bars) {
    const bool listed = bar.spec >= 0 && bar.spec < static_cast<int32_t>(plan.stock.size());
    // INT32_MAX keeps bars without a listed line apart from real line numbers, and length then
    // separates them: searched bars of 5200 and 5800 give two lines. A listed bar has 0 there,
    // since its line number is enough.
    const std::pair<int32_t, int32_t> key{listed ? bar.spec : INT32_MAX, listed ? 0 : bar.stock_length};
    auto [it, fresh] = index.emplace(key, list.lines.size());
    if (fresh) {
      PurchaseLine line;
      line.spec = listed ? bar.spec : -1;
      line.length = bar.stock_length;
      line.label = bar.stock_label;
      line.group = bar.stock_group;
      line.unit_cost = bar.cost;
      line.source = SourceOf(plan, bar.spec, bar.cost);
      line.offcut = line.source == StockSource::kRack;
      if (listed && !plan.stock[static_cast<size_t>(bar.spec)].unlimited)
        line.supply = plan.stock[static_cast<size_t>(bar.spec)].quantity;
      list.lines.push_back(line);
    }
    // Taken after the push_back, which may move the lines in memory.
    PurchaseLine& line = list.lines[it->second];
    ++line.used;
    line.cost += bar.cost;
  }
  // As unsigned, a spec of -1 becomes 4294967295, so lines without a stock entry come last,
  // shortest first. The positions kept in `index` no longer hold after this.
  std::sort(list.lines.begin(), list.lines.end(), [](const PurchaseLine& a, const PurchaseLine& b) {
    return std::make_pair(static_cast<uint32_t>(a.spec), a.length) < std::make_pair(static_cast<uint32_t>(b.spec), b.length);
  });

  PurchaseTotals& t = list.totals;
  for (PurchaseLine& line : list.lines) {
    // A line is bought whole or not at all: 3 supplier bars of 6000 add 18000 to stock_to_buy and
    // 0 to stock_held, 3 shop bars the reverse.
    line.to_buy = line.source == StockSource::kSupplier ? line.used : 0;
    t.bars_used += line.used;
    t.bars_to_buy += line.to_buy;
    t.bars_held += line.used - line.to_buy;
    if (line.offcut) t.rack_bars += line.used;
    t.stock_used += line.used * line.length;
    t.stock_to_buy += line.to_buy * line.length;
    t.stock_held += (line.used - line.to_buy) * line.length;
    t.cost += line.cost;
    t.cost_to_buy += static_cast<double>(line.to_buy) * line.unit_cost;
  }
  t.pieces = plan.pieces_placed;
  t.unplaced = static_cast<int64_t>(plan.unplaced.size());
  t.waste = plan.total_waste;
  t.waste_percent = plan.waste_percent;
  // Counts the leftovers this plan creates, while rack_bars counts the rack bars it uses up.
  for (const PlanBar& bar : plan.bars) t.offcuts += bar.reusable;
  t.offcut_length = plan.offcut_length;
  t.scrap = plan.scrap_length;
  return list;
}

std::string PurchaseListText(const Plan& plan) {
  const PurchaseList list = BuildPurchaseList(plan);
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  // A job of several materials says which each line is, and adds its totals by material.
  const std::string by_material = MaterialTotalsText(plan);
  std::vector<TextTable::Column> columns = {{"stock", true},    {"label", false},    {"group", true},
                                            {"from", false},    {"used", true},      {"in supply", true},
                                            {"to buy", true},   {"cost/bar", true},  {"cost", true}};
  // The same condition inserts the material cell in each row below, which keeps cells and headings
  // in step.
  if (!by_material.empty()) columns.insert(columns.begin(), {"material", false});
  TextTable table(columns);
  for (const PurchaseLine& line : list.lines) {
    std::vector<std::string> row = {L(line.length), AsUtf8(line.label), std::to_string(line.group),
                                    SourceName(line.source), std::to_string(line.used),
                                    line.supply >= 0 ? std::to_string(line.supply) : "-", std::to_string(line.to_buy),
                                    FormatCost(line.unit_cost), FormatCost(line.cost)};
    const bool known = line.spec >= 0 && line.spec < static_cast<int32_t>(plan.stock.size());
    if (!by_material.empty())
      row.insert(row.begin(), known ? AsUtf8(plan.stock[static_cast<size_t>(line.spec)].material) : "");
    table.Add(std::move(row));
  }
  const PurchaseTotals& t = list.totals;
  std::string out = "Purchase list (to buy: the lines without a count, from the supplier)\n" + table.Render();
  out += "  used        " + CountOf(t.bars_used, "bar", "bars") + ", stock " + L(double(t.stock_used)) + ", cost " +
         FormatCost(t.cost) + "\n";
  out += "  held        " + CountOf(t.bars_held, "bar", "bars") + " (" + CountOf(t.rack_bars, "offcut", "offcuts") +
         " from the rack), stock " + L(double(t.stock_held)) + "\n";
  out += "  to buy      " + CountOf(t.bars_to_buy, "bar", "bars") + ", stock " + L(double(t.stock_to_buy)) + ", cost " +
         FormatCost(t.cost_to_buy) + "\n";
  out += "  pieces      " + std::to_string(t.pieces) + " cut, " + std::to_string(t.unplaced) + " unplaced\n";
  out += "  scrap       " + M(t.scrap) + " (" + FormatPercent(t.waste_percent) + " % of the stock used)\n";
  // Without a min_remnant no leftover counts as reusable, so this row would say nothing.
  if (plan.min_remnant > 0)
    out += "  offcuts     " + CountOf(t.offcuts, "kept", "kept") + ", " + M(t.offcut_length) + " in all\n";
  if (!by_material.empty()) out += "\n" + by_material;
  return out;
}

}  // namespace segra::io
