/*
 * Turns the leftovers a plan keeps into stock lines for a later job. OffcutStock makes one line
 * per reusable bar, and RackAfterJob puts those after the rack bars that were not cut. The CSV
 * carries that whole rack, whereas the text table lists the new offcuts alone.
 */
#include "offcuts.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "formats.h"
#include "number_style.h"
#include "purchase.h"
#include "text_table.h"
#include "utf8.h"

namespace segra::io {

std::vector<StockSpec> OffcutStock(const Plan& plan) {
  std::vector<StockSpec> out;
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    if (!bar.reusable) continue;
    StockSpec s;
    // The small allowance keeps a leftover stored as 1199.9999999999 from losing a whole unit to
    // the floor.
    s.length = static_cast<int32_t>(std::floor(bar.waste + 1e-9));
    s.quantity = 1;
    s.cost = 0.0;
    s.group = 0;
    s.material = bar.material;
    // Offcuts are numbered among those kept, bars by their place in the plan: if the third bar is
    // the first kept, a plan named "Gates" gives "offcut 1 of Gates, bar 3".
    s.label = "offcut " + std::to_string(out.size() + 1) + " of " +
              (plan.name.empty() ? std::string() : plan.name + ", ") + "bar " + std::to_string(b + 1);
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<StockSpec> RackAfterJob(const Plan& plan) {
  // Counts the bars cut from each stock line, using `spec` as an index into plan.stock; an index
  // outside the list is not counted.
  std::vector<int64_t> used(plan.stock.size(), 0);
  for (const PlanBar& bar : plan.bars)
    if (bar.spec >= 0 && static_cast<size_t>(bar.spec) < used.size()) ++used[static_cast<size_t>(bar.spec)];
  std::vector<StockSpec> rack;
  for (size_t k = 0; k < plan.stock.size(); ++k) {
    const StockSpec& line = plan.stock[k];
    // Lines from other sources are left out, as are rack lines used up. A rack line of 5 with 2
    // cut stays with 3.
    if (SourceOf(plan, static_cast<int32_t>(k), line.cost) != StockSource::kRack || used[k] >= line.quantity) continue;
    StockSpec left = line;
    left.quantity = static_cast<int32_t>(line.quantity - used[k]);
    left.line = 0;
    rack.push_back(std::move(left));
  }
  for (StockSpec& offcut : OffcutStock(plan)) rack.push_back(std::move(offcut));
  return rack;
}

std::string OffcutsCsv(const Plan& plan) {
  Problem rack;
  rack.settings.decimals = plan.decimals;
  rack.stock = RackAfterJob(plan);
  std::ostringstream out;
  WriteStockCsv(out, rack);
  return out.str();
}

std::string OffcutListText(const Plan& plan) {
  const std::vector<StockSpec> rack = OffcutStock(plan);
  std::string out = "Offcuts to keep (" + std::to_string(rack.size()) + ")\n";
  if (rack.empty()) return out + "  none reach the minimum length kept\n";
  // The material column appears once any offcut names a material, and each row below must then
  // fill it.
  const bool materials = std::any_of(rack.begin(), rack.end(), [](const StockSpec& s) { return !s.material.empty(); });
  std::vector<TextTable::Column> columns = {{"label", false}, {"length", true}};
  if (materials) columns.push_back({"material", false});
  TextTable table(columns);
  const NumberStyle style = StyleOf(plan);
  for (const StockSpec& s : rack) {
    std::vector<std::string> row = {AsUtf8(s.label), PrintLength(style, s.length)};
    if (materials) row.push_back(AsUtf8(s.material));
    table.Add(std::move(row));
  }
  return out + table.Render();
}

}  // namespace segra::io
