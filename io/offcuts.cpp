#include "offcuts.h"

#include <cmath>
#include <sstream>

#include "formats.h"

namespace segra::io {

std::vector<StockSpec> OffcutStock(const Plan& plan) {
  std::vector<StockSpec> out;
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    if (!bar.reusable) continue;
    StockSpec s;
    s.length = static_cast<int32_t>(std::floor(bar.waste + 1e-9));
    s.quantity = 1;
    s.cost = 0.0;
    s.group = 0;
    s.label = "offcut " + std::to_string(out.size() + 1) + " of " +
              (plan.name.empty() ? std::string() : plan.name + ", ") + "bar " + std::to_string(b + 1);
    out.push_back(std::move(s));
  }
  return out;
}

std::string OffcutsCsv(const Plan& plan) {
  Problem rack;
  rack.settings.decimals = plan.decimals;
  rack.stock = OffcutStock(plan);
  std::ostringstream out;
  WriteStockCsv(out, rack);
  return out.str();
}

}  // namespace segra::io
