/*
 * Reorders and re-measures the bars of a plan with the angle-aware fill. ResequenceBars tries the
 * orders of bars with two to five pieces whose cuts do not match yet and keeps the one that
 * consumes least; it rewrites placements but leaves waste and totals as they were. ReevaluateBars
 * lays each bar again in its present order, drops what the fill does not lay and recomputes the
 * measures. The fill reads the orientation switches from the run's single-bar optimiser, not from
 * the engine, so both passes call CopySwitches before their first fill.
 */
#include "singlebar/resequence.h"

#include <algorithm>

#include "compare.h"
#include "run_state.h"
#include "engine.h"
#include "singlebar/fill_in_order.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

using OrderTable = std::array<std::array<int8_t, 5>, 120>;

// Places the values 4, 3, ..., 0 one after another, each trying the free
// positions from the last to the first, so that the smaller values vary
// fastest and the first n! rows permute only the first n positions.
void PlaceValue(int value, std::array<int8_t, 5>& row, std::array<bool, 5>& taken, OrderTable& table,
                int& next) {
  if (value < 0) {
    table[static_cast<size_t>(next++)] = row;
    return;
  }
  // Row 0 comes out as 0 1 2 3 4 and row 1 as 1 0 2 3 4. A position is released after the
  // recursion so that the value can try the next one; the row itself needs no reset, as later
  // placements overwrite it.
  for (int pos = 4; pos >= 0; --pos) {
    if (taken[static_cast<size_t>(pos)]) continue;
    taken[static_cast<size_t>(pos)] = true;
    row[static_cast<size_t>(pos)] = static_cast<int8_t>(value);
    PlaceValue(value - 1, row, taken, table, next);
    taken[static_cast<size_t>(pos)] = false;
  }
}

OrderTable BuildOrders() {
  OrderTable table{};
  std::array<int8_t, 5> row{};
  std::array<bool, 5> taken{};
  int next = 0;
  PlaceValue(4, row, taken, table, next);
  return table;
}

// How many table rows to try for n pieces: a bar of 3 uses the first 6 rows, in which positions 3
// and 4 keep their own values.
constexpr int kFactorial[6] = {1, 1, 2, 6, 24, 120};

bool ValidPart(const Engine& engine, int32_t part) { return part >= 0 && part < engine.parts.count; }

void CopySwitches(Engine& engine) {
  TSingleBarOptimization& o = *engine.State().single_bar;
  o.allow_mirrored = engine.allow_mirrored;
  o.allow_reversed = engine.allow_reversed;
  o.allow_swapped = engine.allow_swapped;
}

}  // namespace

const std::array<std::array<int8_t, 5>, 120>& ResequenceOrders() {
  static const OrderTable table = BuildOrders();
  return table;
}

bool AlreadyNested(const Engine& engine, const PartPlacement* placements, int32_t count) {
  const double tol = engine.tolerance;
  double previous_trailing = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const PartPlacement& p = placements[i];
    // An unknown part met here counts as nested, which makes ResequenceBars pass over the bar.
    if (!ValidPart(engine, p.part)) return true;
    double leading = 0.0;
    double trailing = 0.0;
    EffectiveAngles(engine.parts[p.part], p, leading, trailing);
    // The bar must start with a square cut and each later leading angle must equal the trailing
    // angle before it: 90/45 followed by 45/90 is nested, 90/45 followed by 90/90 is not.
    if (i == 0 ? !SameValue(leading, 90.0, tol) : !SameValue(previous_trailing, leading, tol))
      return false;
    previous_trailing = trailing;
  }
  return true;
}

bool ResequenceBars(Engine& engine, SolutionSegra& plan) {
  CopySwitches(engine);
  const TSingleBarOptimization& o = *engine.State().single_bar;
  const OrderTable& orders = ResequenceOrders();
  const part1d* pieces = engine.parts.items.data();
  bool changed = false;
  Chromosome1D chromosome;
  chromosome.order.assign(6, -1);
  std::array<PartPlacement, 5> best{};
  std::array<PartPlacement, 5> laid{};

  for (const auto& bar : plan.bars) {
    const int32_t n = bar->count;
    if (n < 2 || n > 5) continue;
    if (AlreadyNested(engine, bar->placements.data(), n)) continue;
    std::copy_n(bar->placements.begin(), n, best.begin());
    // The first order has to beat the whole bar length, not the present consumption. Row 0 lays
    // the present order again, so it competes with the others, and the function also returns true
    // when that order wins.
    double baseline = bar->stock_length;
    bool bar_changed = false;
    for (int k = 0; k < kFactorial[n]; ++k) {
      const auto& row = orders[static_cast<size_t>(k)];
      for (int32_t i = 0; i < n; ++i)
        chromosome.order[static_cast<size_t>(i)] = bar->placements[static_cast<size_t>(row[static_cast<size_t>(i)])].part;
      chromosome.order[static_cast<size_t>(n)] = -1;
      const int32_t count = FillInOrder(o, n, pieces, chromosome, laid.data(), engine.max_parts_per_bar,
                                        engine.joint_allowance, engine.saw_width, bar->stock_length,
                                        engine.profile_height, engine.tolerance);
      // An order that loses a piece is rejected, however little length it consumes.
      if (count != n) continue;
      if (CompareValue(chromosome.used_length, baseline, engine.tolerance) != -1) continue;
      baseline = chromosome.used_length;
      bar_changed = true;
      changed = true;
      for (int32_t i = 0; i < n; ++i) {
        best[static_cast<size_t>(i)] = laid[static_cast<size_t>(i)];
        best[static_cast<size_t>(i)].part = chromosome.order[static_cast<size_t>(i)];
      }
    }
    // Written back only after the last row, because each row picks its pieces from the bar's
    // original placements.
    if (bar_changed) std::copy_n(best.begin(), n, bar->placements.begin());
  }
  return changed;
}

void ReevaluateBars(Engine& engine, SolutionSegra& plan, const part1d_array& pieces) {
  if (plan.bars.empty()) return;
  CopySwitches(engine);
  const TSingleBarOptimization& o = *engine.State().single_bar;

  // Room for the largest bar even if it holds more pieces than the list it
  // came from: the order must never be written past its end.
  int32_t longest = std::max(pieces.count, 0);
  for (const auto& bar : plan.bars) longest = std::max(longest, bar->count);
  Chromosome1D chromosome;
  chromosome.order.assign(static_cast<size_t>(longest) + 1, -1);
  std::vector<PartPlacement> laid(static_cast<size_t>(longest));

  // These totals are rebuilt from zero, whereas total_value is kept and only reduced by the pieces
  // dropped below.
  plan.bars_with_waste = 0;
  plan.total_waste = 0.0;
  plan.total_gross_remainder = 0.0;
  plan.placed_length = 0;

  for (const auto& bar : plan.bars) {
    // A placement naming no piece cannot be laid; it is dropped with the rest
    // of what the fill does not lay.
    int32_t n = 0;
    for (int32_t i = 0; i < bar->count; ++i) {
      const int32_t part = bar->placements[static_cast<size_t>(i)].part;
      if (ValidPart(engine, part)) chromosome.order[static_cast<size_t>(n++)] = part;
    }
    chromosome.order[static_cast<size_t>(n)] = -1;
    std::fill_n(laid.begin(), n, PartPlacement{});
    const int32_t count =
        FillInOrder(o, n, engine.parts.items.data(), chromosome, laid.data(), engine.max_parts_per_bar,
                    engine.joint_allowance, engine.saw_width, bar->stock_length,
                    engine.profile_height, engine.tolerance);
    plan.placed_length += chromosome.parts_length;

    // Compared with the old count, not with n, so invalid entries are removed too. If one of five
    // placements names no piece and the fill lays three, one piece becomes unplaced and the
    // invalid entry just disappears.
    if (count < bar->count) {
      // Pieces the true geometry no longer lets onto the bar become unplaced.
      std::vector<bool> kept(static_cast<size_t>(engine.parts.count), false);
      for (int32_t i = 0; i < count; ++i) kept[static_cast<size_t>(laid[static_cast<size_t>(i)].part)] = true;
      for (int32_t i = 0; i < bar->count; ++i) {
        const int32_t part = bar->placements[static_cast<size_t>(i)].part;
        if (!ValidPart(engine, part) || kept[static_cast<size_t>(part)]) continue;
        // Cleared only while the record still names this bar's stock, so a piece recorded on other
        // stock keeps its entry.
        if (static_cast<size_t>(part) < plan.part_stock.size() &&
            plan.part_stock[static_cast<size_t>(part)] == bar->stock_index)
          plan.part_stock[static_cast<size_t>(part)] = -1;
        bar->value -= engine.parts[part].value;
        plan.total_value -= engine.parts[part].value;
      }
      bar->count = count;
      bar->placements.resize(static_cast<size_t>(count));
    }
    std::copy_n(laid.begin(), count, bar->placements.begin());
    // A bar planned from lengthened copies must report its true piece lengths.
    bar->parts_length = chromosome.parts_length;

    double leftover = 0.0;
    double gross = 0.0;
    BarLeftover(bar->stock_length, engine.saw_width, chromosome, leftover, gross);
    bar->waste = leftover;
    bar->gross_remainder = gross;
    plan.total_waste += bar->waste;
    plan.total_gross_remainder += bar->gross_remainder;
    // Uses a fixed 1e-6 rather than the engine's tolerance, so rounding residue does not count as
    // waste, whatever the settings.
    if (CompareValue(bar->waste, 0.0, 1e-6) == 1) ++plan.bars_with_waste;
  }
}

}  // namespace segra
