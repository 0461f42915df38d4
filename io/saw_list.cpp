/*
 * Turns a cutting plan into instructions for the saw, as text for people and as CSV. Both writers
 * print from the same intermediate list, in which identical bars are folded into one entry: the
 * first bar of a group supplies lengths, cuts and leftover, while the orders are gathered from all
 * its bars. Engine angles become a tilt and a side in one function, which the text report uses
 * too, so the outputs agree on how a cut is named. Pieces the plan leaves out follow after the
 * bars. No state is kept between calls.
 */
#include "saw_list.h"

#include <algorithm>
#include <cmath>

#include "number_style.h"
#include "purchase.h"
#include "job_outputs.h"
#include "text_table.h"
#include "unplaced.h"
#include "utf8.h"

namespace segra::io {

namespace {

// The side must match as well as the angle: 45° left and 45° right are two different strokes. The
// tolerance absorbs rounding in angles that were computed.
bool SameSetting(const SawSetting& a, const SawSetting& b) {
  return a.side == b.side && std::fabs(a.degrees - b.degrees) < 1e-6;
}

}  // namespace

// A square side leaves the switch and shares the final return, which also covers a value outside
// the enum. The names are string literals, so the caller owns nothing.
const char* SideName(SawSetting::Side side) {
  switch (side) {
    case SawSetting::kLeft: return "left";
    case SawSetting::kRight: return "right";
    case SawSetting::kSquare: break;
  }
  return "square";
}

// The same engine angle leans opposite ways at the two ends of a piece, so the caller must say
// which end it means.
SawSetting SawSettingFor(double engine_angle, bool leading) {
  SawSetting s;
  s.degrees = std::fabs(90.0 - engine_angle);
  // Within the engine's own tolerance of square, the cut is square.
  if (s.degrees < 1e-6) return {0.0, SawSetting::kSquare};
  const bool acute = engine_angle < 90.0;
  // Angle 60 leading is acute at a leading end, so right; 60 trailing is left. Angle 120 turns
  // both round: left when leading, right when trailing. The tilt is 30° in all four cases.
  s.side = acute == leading ? SawSetting::kRight : SawSetting::kLeft;
  return s;
}

// A square cut is written without a side; the CSV, which needs its side column filled, writes the
// word "square" instead.
std::string DescribeSawSetting(const SawSetting& setting) {
  if (setting.side == SawSetting::kSquare) return "0°";
  return FormatShort(setting.degrees) + "° " + SideName(setting.side);
}

std::string DescribeCuts(double angle1, double angle2) {
  return DescribeSawSetting(SawSettingFor(angle1, true)) + " / " + DescribeSawSetting(SawSettingFor(angle2, false));
}

// Keeps the order in which the groups come, and the order of the pieces along the bar. Piece and
// bar numbers count from 1 in the result, from 0 in the plan.
std::vector<SawBar> BuildSawList(const Plan& plan) {
  std::vector<SawBar> out;
  for (const std::vector<int>& group : GroupIdenticalBars(plan)) {
    const PlanBar& bar = plan.bars[static_cast<size_t>(group.front())];
    SawBar s;
    for (int b : group) s.bars.push_back(b + 1);
    s.material = bar.material;
    s.stock_length = bar.stock_length;
    s.stock_label = bar.stock_label;
    s.leftover = bar.waste;
    s.offcut = bar.reusable;
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      SawCut c;
      c.piece = static_cast<int>(k + 1);
      c.label = p.label;
      c.length = p.length;
      c.start = p.position;
      c.end = p.position + p.length;
      // Both settings are needed before the shared-cut test below. A trailing 60 followed by a
      // leading 120 gives 30° left twice, so one stroke serves both; a leading 60 after it would
      // be 30° right and need a second stroke.
      c.lead = SawSettingFor(p.angle1, true);
      c.trail = SawSettingFor(p.angle2, false);
      // One stroke parts two pieces when the second's lead leans as the
      // first's trail; otherwise a wedge lies between two strokes.
      c.same_cut = !s.cuts.empty() && SameSetting(s.cuts.back().trail, c.lead);
      // Reads piece k on every bar of the group, so grouped bars must have equally many pieces.
      // The orders line up with `s.bars`, entry by entry.
      for (int b : group) c.orders.push_back(plan.bars[static_cast<size_t>(b)].pieces[k].order);
      // Stored only after the comparison above, so that `back()` there is the previous piece; the
      // first piece on a bar has none and never shares a cut.
      s.cuts.push_back(std::move(c));
    }
    out.push_back(std::move(s));
  }
  return out;
}

namespace {

// Which bars to bring to the saw and from where, per stock line.
std::string FetchText(const Plan& plan, const NumberStyle& style) {
  TextTable table({{"bars", true}, {"stock", true}, {"label", false}, {"from", false}, {"line", true}});
  // The loop's range is a member of the temporary list, which keeps the whole list alive until the
  // loop ends.
  for (const PurchaseLine& line : BuildPurchaseList(plan).lines)
    table.Add({std::to_string(line.used), PrintLength(style, line.length), AsUtf8(line.label), SourceName(line.source),
               line.spec >= 0 ? std::to_string(line.spec + 1) : "-"});
  return "\nBars to fetch (line: of the stock list)\n" + table.Render();
}

}  // namespace

std::string SawListText(const Plan& plan) {
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  std::string out = "Saw list" + (plan.name.empty() ? std::string() : " for " + AsUtf8(plan.name)) + "\n";
  // The list often leaves the office alone: it names its unit itself.
  std::string units = DescribePrecision(style);
  // Capitalises the first letter to open a sentence, which relies on a non-empty text beginning
  // with "l".
  units[0] = 'L';
  out += units + ".\nPositions from the bar's start, trim included; a mitred end at its tip.\n";
  out += "0° = square; left/right: the cut's upper end leans left (\\) or right (/) as drawn.\n";
  if (!plan.bars.empty()) out += FetchText(plan, style);
  for (const SawBar& bar : BuildSawList(plan)) {
    out += "\nBar " + std::to_string(bar.bars.front());
    if (bar.bars.size() > 1) {
      out += " x" + std::to_string(bar.bars.size()) + " (bars " + NumberRanges(bar.bars) + ")";
    }
    out += ": ";
    if (!bar.material.empty()) out += AsUtf8(bar.material) + ", ";
    out += "stock " + L(bar.stock_length);
    if (!bar.stock_label.empty()) out += " \"" + AsUtf8(bar.stock_label) + "\"";
    out += "\n";
    TextTable table({{"piece", true}, {"label", false}, {"length", true}, {"from", true}, {"to", true},
                     {"start cut", false}, {"end cut", false}});
    // A shared stroke shows "same cut" in place of its setting, so the operator does not make it a
    // second time.
    for (const SawCut& c : bar.cuts)
      table.Add({std::to_string(c.piece), AsUtf8(c.label), L(c.length), M(c.start), M(c.end),
                 c.same_cut ? "same cut" : DescribeSawSetting(c.lead), DescribeSawSetting(c.trail)});
    out += table.Render();
    out += "  leftover " + M(bar.leftover) + (bar.offcut ? " (offcut, keep)" : " (scrap)") + "\n";
  }
  if (!plan.unplaced.empty()) {
    // Said here too: the operator must not take the list for the whole job.
    TextTable table({{"count", true}, {"label", false}, {"length", true}, {"start cut", false}, {"end cut", false}});
    for (const UnplacedRun& n : UnplacedRuns(plan))
      table.Add({std::to_string(n.count), AsUtf8(n.piece->label), L(n.piece->length),
                 DescribeSawSetting(SawSettingFor(n.piece->angle1, true)),
                 DescribeSawSetting(SawSettingFor(n.piece->angle2, false))});
    out += "\nNot cut: " + CountOf(static_cast<int64_t>(plan.unplaced.size()), "piece", "pieces") +
           " this plan leaves out\n" + table.Render();
  }
  if (const std::string figures = SawFiguresText(plan); !figures.empty()) out += "\n" + figures;
  // Figures and orders bring their blank line with them only when there is text, so an empty one
  // leaves no gap.
  if (const std::string orders = OrdersText(plan); !orders.empty()) out += "\n" + orders;
  return out;
}

std::string SawListCsv(const Plan& plan) {
  const NumberStyle style = StyleOf(plan);
  const auto L = [&style](double v) { return PrintLength(style, v); };
  const auto M = [&style](double v) { return PrintMeasure(style, v); };
  // Fills two columns at once, degrees and side, so each use must match a pair in the header.
  const auto cut = [](const SawSetting& s) { return FormatShort(s.degrees) + ',' + SideName(s.side); };
  std::string out =
      "bar,count,bars,stock_length,stock_label,piece,label,length,start,end,start_degrees,start_side,"
      "end_degrees,end_side,same_cut,leftover,leftover_kind";
  // Materials and orders, when the job has them, as two more columns.
  const std::vector<SawBar> list = BuildSawList(plan);
  // Whether the two extra columns exist must be settled over all bars before the header is
  // written, since each row has to have the same number of fields.
  bool extra = false;
  for (const SawBar& bar : list)
    for (const SawCut& c : bar.cuts)
      extra = extra || !bar.material.empty() ||
              std::any_of(c.orders.begin(), c.orders.end(), [](const std::string& o) { return !o.empty(); });
  out += extra ? ",material,orders\n" : "\n";
  for (const SawBar& bar : list) {
    // Bar numbers are joined by spaces to stay within one CSV field: bars 1 and 3 become "1 3".
    std::string numbers;
    for (size_t k = 0; k < bar.bars.size(); ++k) {
      if (k) numbers += ' ';
      numbers += std::to_string(bar.bars[k]);
    }
    // Values of the bar are repeated on each of its piece rows, so adding up the leftover column
    // would count a bar with three pieces three times. A bar without pieces gets no row.
    for (const SawCut& c : bar.cuts) {
      out += std::to_string(bar.bars.front()) + ',' + std::to_string(bar.bars.size()) + ',' + numbers + ',' +
             L(bar.stock_length) + ',' + CsvQuote(bar.stock_label) + ',' + std::to_string(c.piece) + ',' +
             CsvQuote(c.label) + ',' + L(c.length) + ',' + M(c.start) + ',' + M(c.end) + ',' + cut(c.lead) + ',' +
             cut(c.trail) + ',' + (c.same_cut ? "yes" : "no") + ',' + M(bar.leftover) + ',' +
             (bar.offcut ? "offcut" : "scrap");
      if (extra) {
        std::string orders;
        for (size_t k = 0; k < c.orders.size(); ++k) {
          if (k) orders += ' ';
          // A dash holds the place of a bar whose piece has no order, so the entries still match
          // the bar numbers: A, none, B becomes "A - B".
          orders += c.orders[k].empty() ? "-" : c.orders[k];
        }
        out += ',' + CsvQuote(bar.material) + ',' + CsvQuote(orders);
      }
      out += '\n';
    }
  }
  // Pieces left out: no bar, their count, leftover_kind "not cut".
  for (const UnplacedRun& n : UnplacedRuns(plan))
    out += ',' + std::to_string(n.count) + ",,,,," + CsvQuote(n.piece->label) + ',' + L(n.piece->length) + ",,," +
           cut(SawSettingFor(n.piece->angle1, true)) + ',' + cut(SawSettingFor(n.piece->angle2, false)) +
           ",,,not cut" + (extra ? ",," : "") + "\n";
  return out;
}

}  // namespace segra::io
