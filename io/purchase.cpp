#include "purchase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "text_table.h"
#include "utf8.h"

namespace segra::io {

std::string FormatCost(double cost) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::round(cost * 100.0) / 100.0, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

PurchaseList BuildPurchaseList(const Plan& plan) {
  PurchaseList list;
  // Bars of a stock line by the line; searched lengths (no line) by length.
  std::map<std::pair<int32_t, int32_t>, size_t> index;
  for (const PlanBar& bar : plan.bars) {
    const bool listed = bar.spec >= 0 && bar.spec < static_cast<int32_t>(plan.stock.size());
    const std::pair<int32_t, int32_t> key{listed ? bar.spec : INT32_MAX, listed ? 0 : bar.stock_length};
    auto [it, fresh] = index.emplace(key, list.lines.size());
    if (fresh) {
      PurchaseLine line;
      line.spec = listed ? bar.spec : -1;
      line.length = bar.stock_length;
      line.label = bar.stock_label;
      line.group = bar.stock_group;
      line.unit_cost = bar.cost;
      line.offcut = bar.cost == 0.0;
      if (listed && !plan.stock[static_cast<size_t>(bar.spec)].unlimited)
        line.supply = plan.stock[static_cast<size_t>(bar.spec)].quantity;
      list.lines.push_back(line);
    }
    PurchaseLine& line = list.lines[it->second];
    ++line.used;
    line.cost += bar.cost;
  }
  std::sort(list.lines.begin(), list.lines.end(), [](const PurchaseLine& a, const PurchaseLine& b) {
    return std::make_pair(static_cast<uint32_t>(a.spec), a.length) < std::make_pair(static_cast<uint32_t>(b.spec), b.length);
  });

  PurchaseTotals& t = list.totals;
  for (PurchaseLine& line : list.lines) {
    line.to_buy = line.offcut ? 0 : line.used;
    t.bars_used += line.used;
    t.bars_to_buy += line.to_buy;
    t.stock_used += line.used * line.length;
    t.stock_to_buy += line.to_buy * line.length;
    t.cost += line.cost;
    t.cost_to_buy += static_cast<double>(line.to_buy) * line.unit_cost;
  }
  t.pieces = plan.pieces_placed;
  t.unplaced = static_cast<int64_t>(plan.unplaced.size());
  t.waste = plan.total_waste;
  t.waste_percent = plan.waste_percent;
  for (const PlanBar& bar : plan.bars) t.offcuts += bar.reusable;
  t.offcut_length = plan.offcut_length;
  t.scrap = plan.scrap_length;
  return list;
}

std::string PurchaseListText(const Plan& plan) {
  const PurchaseList list = BuildPurchaseList(plan);
  const int d = plan.decimals;
  const auto L = [d](double v) { return FormatLength(v, d); };
  TextTable table({{"stock", true},
                   {"label", false},
                   {"group", true},
                   {"used", true},
                   {"in supply", true},
                   {"to buy", true},
                   {"cost/bar", true},
                   {"cost", true}});
  for (const PurchaseLine& line : list.lines)
    table.Add({L(line.length), AsUtf8(line.label), std::to_string(line.group), std::to_string(line.used),
               line.supply >= 0 ? std::to_string(line.supply) : "-", line.offcut ? "offcut" : std::to_string(line.to_buy),
               FormatCost(line.unit_cost), FormatCost(line.cost)});
  const PurchaseTotals& t = list.totals;
  char percent[32];
  const auto r = std::to_chars(percent, percent + sizeof percent, t.waste_percent, std::chars_format::fixed, 2);
  std::string out = "Purchase list\n" + table.Render();
  out += "  bars used   " + std::to_string(t.bars_used) + ", stock " + L(double(t.stock_used)) + ", cost " +
         FormatCost(t.cost) + "\n";
  out += "  to buy      " + std::to_string(t.bars_to_buy) + (t.bars_to_buy == 1 ? " bar" : " bars") + ", stock " +
         L(double(t.stock_to_buy)) + ", cost " + FormatCost(t.cost_to_buy) + "\n";
  out += "  pieces      " + std::to_string(t.pieces) + " cut, " + std::to_string(t.unplaced) + " unplaced\n";
  out += "  waste       " + L(t.waste) + " (" + std::string(percent, r.ptr) + " %): " + std::to_string(t.offcuts) +
         (t.offcuts == 1 ? " reusable offcut" : " reusable offcuts") + " of " + L(t.offcut_length) + ", scrap " +
         L(t.scrap) + "\n";
  return out;
}

}  // namespace segra::io
