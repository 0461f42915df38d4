// The plan as text for the saw: one block per kind of bar, then totals.
#include <ostream>
#include <string>

#include "formats.h"
#include "job_outputs.h"
#include "number_style.h"
#include "purchase.h"
#include "saw_list.h"
#include "text_table.h"
#include "unplaced.h"
#include "utf8.h"

namespace segra::io {

namespace {

// Names the stock both in a bar's heading and in the table of offcuts to keep, so one bar reads
// alike in both places. The quoted label is added only when there is one, so no empty quotes are
// printed.
std::string StockName(const PlanBar& bar, const NumberStyle& style) {
  std::string s = PrintLength(style, bar.stock_length);
  if (!bar.stock_label.empty()) s += " \"" + AsUtf8(bar.stock_label) + "\"";
  return s;
}

// The cuts as the saw sets them: a piece ordered 45/45 reads "45° right",
// "45° left" here as in the saw list, whatever way round it lies on the bar.
std::string Cut(double angle, bool leading) { return DescribeSawSetting(SawSettingFor(angle, leading)); }

}  // namespace

// Streams the report in a fixed order: head lines, bar blocks, purchase list, totals, then the
// offcuts to keep and the unplaced pieces. The state of `out` is not tested on the way, so a
// caller that must know whether the writing worked has to test it afterwards.
void WriteTextReport(std::ostream& out, const Plan& plan) {
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  out << "Cutting plan" << (plan.name.empty() ? "" : " for " + AsUtf8(plan.name)) << "\n";
  out << DescribePrecision(style) << "\n";
  // The kerf is stated even when it is 0; profile height, trim and smallest offcut appear only
  // when above 0.
  out << "kerf " << L(plan.kerf);
  if (plan.profile_height > 0) out << ", profile height " << L(plan.profile_height);
  if (plan.trim > 0) out << ", trim " << L(plan.trim) << " per bar";
  if (plan.min_remnant > 0) out << ", offcuts from " << L(plan.min_remnant);
  out << "\n";
  out << "cuts as the saw is set: 0° = square; left/right: the side the cut's upper end leans to as drawn\n";

  const std::string* material = nullptr;  // of the bar before: a heading where it changes
  for (const std::vector<int>& group : GroupIdenticalBars(plan)) {
    const PlanBar& bar = plan.bars[static_cast<size_t>(group.front())];
    if (!bar.material.empty() && (!material || *material != bar.material))
      out << "\n== Material " << AsUtf8(bar.material) << " ==\n";
    // Set for a bar without material too, so bars of material A, none, A print the heading of A
    // twice. The pointer refers into `plan.bars`, which does not change here, so it is still valid
    // in the next round.
    material = &bar.material;
    // The first bar speaks for its whole group. Indices count from 0 and are printed from 1: group
    // {0, 2} gives "Bar 1 x2", with 1 and 3 passed on as the bar numbers.
    out << "\nBar " << group.front() + 1;
    if (group.size() > 1) {
      std::vector<int> numbers;
      for (int b : group) numbers.push_back(b + 1);
      out << " x" << group.size() << " (bars " << NumberRanges(numbers) << ")";
    }
    out << ": stock " << StockName(bar, style);
    if (bar.stock_group != 0) out << ", group " << bar.stock_group;
    out << "\n";
    if (plan.trim > 0) out << "  trim " << L(plan.trim) << "\n";
    TextTable table({{"piece", true}, {"length", true}, {"start cut", false}, {"end cut", false}, {"label", false}});
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      // The flag says which end of the piece is described, and it decides the side: an angle of 60
      // reads 30° right at the start but 30° left at the end.
      table.Add({std::to_string(k + 1), L(p.length), Cut(p.angle1, true), Cut(p.angle2, false), AsUtf8(p.label)});
    }
    out << table.Render();
    out << "  " << (bar.reusable ? "offcut " + M(bar.waste) + " (keep)" : "scrap " + M(bar.waste)) << "\n";
  }

  out << "\n" << PurchaseListText(plan);

  out << "\nTotals\n";
  out << "  bars used        " << plan.bars.size() << "\n";
  out << "  stock used       " << L(double(plan.stock_used)) << "\n";
  out << "  pieces cut       " << plan.pieces_placed << ", length " << L(double(plan.parts_length)) << "\n";
  // Kept offcuts go back to the rack: the waste is the scrap alone.
  out << "  scrap            " << M(plan.scrap_length) << " (" << FormatPercent(plan.waste_percent)
      << " % of the stock used)\n";
  // This line appears even when 0 offcuts were kept, while the table of offcuts further down is
  // dropped when it has no rows.
  if (plan.min_remnant > 0) {
    int64_t kept = 0;
    for (const PlanBar& bar : plan.bars) kept += bar.reusable;
    out << "  offcuts kept     " << kept << ", " << M(plan.offcut_length) << " in all\n";
  }
  if (plan.trim > 0) out << "  trim             " << L(plan.trim_length) << "\n";
  out << "  kerf             " << M(plan.total_kerf) << "\n";
  out << "  unplaced pieces  " << plan.unplaced.size() << "\n";
  // No line end is added here, unlike in the lines after it, so the figures must bring their own.
  if (const std::string figures = SawFiguresText(plan); !figures.empty()) out << "  " << figures;
  if (const std::string bound = DescribeBound(plan); !bound.empty()) out << "  lower bound      " << bound << "\n";
  // With pieces left out, the proof holds for the pieces cut only.
  if (const std::string proof = DescribeOptimality(plan); !proof.empty())
    out << "  optimality       " << (plan.unplaced.empty() ? "" : "for the pieces cut: ") << proof << "\n";
  if (!plan.best_strategy_name.empty())
    out << "  found by         " << AsUtf8(plan.best_strategy_name) << " (strategy " << plan.best_strategy << ")\n";

  // One row per bar, not per group: three identical bars with a kept leftover give three rows,
  // each with its own bar number.
  if (plan.min_remnant > 0) {
    TextTable kept({{"length", true}, {"from bar", true}, {"stock", false}});
    for (size_t b = 0; b < plan.bars.size(); ++b)
      if (plan.bars[b].reusable)
        kept.Add({M(plan.bars[b].waste), std::to_string(b + 1), StockName(plan.bars[b], style)});
    if (!kept.empty()) out << "\nOffcuts to keep\n" << kept.Render();
  }
  if (!plan.unplaced.empty()) {
    // Pieces of one cut-list line are listed once with their count.
    out << "\nUnplaced pieces\n";
    TextTable table({{"count", true}, {"length", true}, {"start cut", false}, {"end cut", false}, {"label", false}});
    // The total above counts single pieces while a row stands for a run of them: 5 unplaced pieces
    // may show as rows of 3 and 2.
    for (const UnplacedRun& run : UnplacedRuns(plan)) {
      const UnplacedPiece& u = *run.piece;
      table.Add({std::to_string(run.count), L(u.length), Cut(u.angle1, true), Cut(u.angle2, false), AsUtf8(u.label)});
    }
    out << table.Render();
  }
}

}  // namespace segra::io
