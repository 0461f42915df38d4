/*
 * Renders three blocks of plain text from a plan: totals by material, the saw's figures, and the
 * orders seen by bar and by order. Each block is an empty string when the plan has nothing to show
 * for it, so a caller can append them without asking first. OrdersText also calls
 * MaterialTotalsText to learn whether materials matter at all. Raw names serve as keys and pass
 * through AsUtf8 only on their way into a table.
 */
#include "job_outputs.h"

#include <algorithm>
#include <map>

#include "materials.h"
#include "number_style.h"
#include "purchase.h"
#include "text_table.h"
#include "utf8.h"

namespace segra::io {

namespace {

std::string Numbers(const std::vector<int>& bars) {
  std::string out;
  for (size_t k = 0; k < bars.size(); ++k) {
    if (k > 0) out += ", ";
    out += std::to_string(bars[k]);
  }
  return out;
}

// A negative `before` means there is no earlier figure to show. Before(12, 15, " as planned")
// gives " (15 as planned)"; equal figures give nothing.
std::string Before(int32_t now, int32_t before, const char* where) {
  if (before < 0 || before == now) return "";
  std::string out = " (";
  out += std::to_string(before);
  out += where;
  out += ')';
  return out;
}

}  // namespace

std::string MaterialTotalsText(const Plan& plan) {
  const std::vector<MaterialTotals> totals = TotalsByMaterial(plan);
  // A single total without a name means that no material is named; OrdersText relies on the empty
  // text to leave out its material column.
  if (totals.empty() || (totals.size() == 1 && totals.front().material.empty())) return "";
  const NumberStyle style = StyleOf(plan);
  TextTable table({{"material", false},
                   {"bars", true},
                   {"patterns", true},
                   {"pieces", true},
                   {"not cut", true},
                   {"stock used", true},
                   {"waste", true},
                   {"cost", true}});
  MaterialTotals all;
  all.material = "all";
  for (const MaterialTotals& t : totals) {
    table.Add({t.material.empty() ? "(none)" : AsUtf8(t.material), std::to_string(t.bars), std::to_string(t.patterns),
               std::to_string(t.pieces), std::to_string(t.unplaced), PrintLength(style, double(t.stock_used)),
               PrintMeasure(style, t.waste), FormatCost(t.cost)});
    // The last row is the sum of the rows above it, patterns included, and is not read from the
    // plan's own totals.
    all.bars += t.bars, all.patterns += t.patterns, all.pieces += t.pieces, all.unplaced += t.unplaced;
    all.stock_used += t.stock_used, all.waste += t.waste, all.cost += t.cost;
  }
  table.Add({"all", std::to_string(all.bars), std::to_string(all.patterns), std::to_string(all.pieces),
             std::to_string(all.unplaced), PrintLength(style, double(all.stock_used)), PrintMeasure(style, all.waste),
             FormatCost(all.cost)});
  return "By material\n" + table.Render();
}

std::string SawFiguresText(const Plan& plan) {
  if (plan.patterns < 0) return "";
  std::string out = "Saw: " + CountOf(plan.patterns, "cutting pattern", "cutting patterns");
  out += Before(plan.patterns, plan.patterns_before, " as planned");
  out += ", " + CountOf(plan.setups, "set-up", "set-ups");
  out += Before(plan.setups, plan.setups_before, " in the planned order");
  if (plan.most_open_orders > 0 || plan.most_open_orders_before > 0) {
    out += ", at most " + CountOf(plan.most_open_orders, "order", "orders") + " open at once";
    out += Before(plan.most_open_orders, plan.most_open_orders_before, " in the planned order");
  }
  return out + "\n";
}

std::string OrdersText(const Plan& plan) {
  std::map<std::string, std::vector<int>> bars_of;  // order -> its bars, from 1
  std::map<std::string, int> pieces_of;
  std::vector<std::string> first_seen;
  const bool materials = !MaterialTotalsText(plan).empty();
  std::vector<TextTable::Column> columns = {{"bar", true}};
  if (materials) columns.push_back({"material", false});
  columns.push_back({"orders (pieces)", false});
  TextTable by_bar(columns);
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    std::vector<std::pair<std::string, int>> here;  // in cutting order
    for (const PlacedPiece& p : plan.bars[b].pieces) {
      if (p.order.empty()) continue;
      auto it = std::find_if(here.begin(), here.end(), [&](const auto& h) { return h.first == p.order; });
      if (it == here.end()) here.emplace_back(p.order, 1);
      else ++it->second;
      auto& bars = bars_of[p.order];
      // An order is new while its list is empty, so this test must precede the push below. Bars
      // are visited in ascending order, so comparing with the last entry is enough to list a bar
      // once: pieces on bars 1, 3, 3 and 7 give 1, 3, 7.
      if (bars.empty()) first_seen.push_back(p.order);
      if (bars.empty() || bars.back() != int(b) + 1) bars.push_back(int(b) + 1);
      ++pieces_of[p.order];
    }
    std::string cell;
    for (const auto& [order, n] : here) {
      if (!cell.empty()) cell += ", ";
      cell += AsUtf8(order);
      if (n > 1) cell += " (" + std::to_string(n) + ")";
    }
    std::vector<std::string> row = {std::to_string(b + 1)};
    if (materials) row.push_back(AsUtf8(plan.bars[b].material));
    row.push_back(cell.empty() ? "-" : cell);
    by_bar.Add(std::move(row));
  }
  if (first_seen.empty()) return "";
  TextTable by_order({{"order", false}, {"pieces", true}, {"finished by bar", true}, {"bars", false}});
  for (const std::string& order : first_seen) {
    const std::vector<int>& bars = bars_of[order];
    // The list is ascending and holds at least one bar, so its last entry is the bar that finishes
    // the order.
    by_order.Add({AsUtf8(order), std::to_string(pieces_of[order]), std::to_string(bars.back()), Numbers(bars)});
  }
  return "Orders bar by bar\n" + by_bar.Render() + "\nBars per order\n" + by_order.Render();
}

}  // namespace segra::io
