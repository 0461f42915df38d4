// The plan as text for the saw: one block per kind of bar, then totals.
#include <algorithm>
#include <charconv>
#include <ostream>
#include <string>

#include "formats.h"
#include "purchase.h"
#include "text_table.h"
#include "utf8.h"

namespace segra::io {

namespace {

std::string Percent(double p) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, p, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::string Pad(std::string s, size_t width, bool right) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string StockName(const PlanBar& bar, int decimals) {
  std::string s = FormatLength(bar.stock_length, decimals);
  if (!bar.stock_label.empty()) s += " \"" + AsUtf8(bar.stock_label) + "\"";
  return s;
}

}  // namespace

void WriteTextReport(std::ostream& out, const Plan& plan) {
  const int d = plan.decimals;
  const auto L = [d](double v) { return FormatLength(v, d); };
  out << "Cutting plan" << (plan.name.empty() ? "" : " for " + AsUtf8(plan.name)) << "\n";
  out << DescribeUnits(plan.decimals, plan.unit) << "\n";
  out << "kerf " << L(plan.kerf);
  if (plan.profile_height > 0) out << ", profile height " << L(plan.profile_height);
  if (plan.trim > 0) out << ", trim " << L(plan.trim) << " per bar";
  if (plan.min_remnant > 0) out << ", offcuts from " << L(plan.min_remnant);
  out << "\n";

  size_t width = 6;
  for (const PlanBar& bar : plan.bars)
    for (const PlacedPiece& p : bar.pieces) width = std::max(width, L(p.length).size());

  const auto groups = GroupIdenticalBars(plan);
  for (const std::vector<int>& group : groups) {
    const PlanBar& bar = plan.bars[static_cast<size_t>(group.front())];
    out << "\nBar " << group.front() + 1;
    if (group.size() > 1) {
      out << " x" << group.size() << " (bars";
      for (size_t k = 0; k < group.size(); ++k) out << (k ? ", " : " ") << group[k] + 1;
      out << ")";
    }
    out << ": stock " << StockName(bar, d);
    if (bar.stock_group != 0) out << ", group " << bar.stock_group;
    out << "\n";
    if (plan.trim > 0) out << "   trim " << L(plan.trim) << "\n";
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      out << Pad(std::to_string(k + 1), 4, true) << "  " << Pad(L(p.length), width, true) << "  "
          << Pad(FormatShort(p.angle1) + "/" + FormatShort(p.angle2), 11, false);
      if (!p.label.empty()) out << "  " << AsUtf8(p.label);
      out << "\n";
    }
    out << "      waste " << L(bar.waste);
    if (bar.reusable) out << " (offcut, keep)";
    out << "\n";
  }

  out << "\n" << PurchaseListText(plan);

  out << "\nTotals\n";
  out << "  bars used        " << plan.bars.size() << "\n";
  out << "  stock used       " << L(double(plan.stock_used)) << "\n";
  out << "  pieces cut       " << plan.pieces_placed << ", length " << L(double(plan.parts_length)) << "\n";
  out << "  waste            " << L(plan.total_waste) << " (" << Percent(plan.waste_percent) << " %)\n";
  if (plan.min_remnant > 0) {
    out << "  offcuts          " << L(plan.offcut_length) << "\n";
    out << "  scrap            " << L(plan.scrap_length) << "\n";
  }
  if (plan.trim > 0) out << "  trim             " << L(plan.trim_length) << "\n";
  out << "  kerf             " << L(plan.total_kerf) << "\n";
  out << "  unplaced pieces  " << plan.unplaced.size() << "\n";
  if (const std::string bound = DescribeBound(plan); !bound.empty()) out << "  lower bound      " << bound << "\n";
  // With pieces left out, the proof holds for the pieces cut only.
  if (const std::string proof = DescribeOptimality(plan); !proof.empty())
    out << "  optimality       " << (plan.unplaced.empty() ? "" : "for the pieces cut: ") << proof << "\n";
  if (!plan.best_strategy_name.empty())
    out << "  found by         " << AsUtf8(plan.best_strategy_name) << " (strategy " << plan.best_strategy << ")\n";

  if (plan.min_remnant > 0) {
    bool any = false;
    for (size_t b = 0; b < plan.bars.size(); ++b) {
      const PlanBar& bar = plan.bars[b];
      if (!bar.reusable) continue;
      if (!any) out << "\nReusable offcuts\n";
      any = true;
      out << "  " << Pad(L(bar.waste), width, true) << "  from bar " << b + 1 << ", stock "
          << StockName(bar, d) << "\n";
    }
  }
  if (!plan.unplaced.empty()) {
    // Pieces of one cut-list line are listed once with their count.
    out << "\nUnplaced pieces\n";
    for (size_t k = 0; k < plan.unplaced.size();) {
      const UnplacedPiece& u = plan.unplaced[k];
      size_t n = 1;
      while (k + n < plan.unplaced.size() && u.spec >= 0 && plan.unplaced[k + n].spec == u.spec) ++n;
      out << "  " << Pad(L(u.length), width, true) << "  " << Pad(FormatShort(u.angle1) + "/" + FormatShort(u.angle2), 11, false);
      if (n > 1) out << "  x" << n;
      if (!u.label.empty()) out << "  " << AsUtf8(u.label);
      out << "\n";
      k += n;
    }
  }
}

}  // namespace segra::io
