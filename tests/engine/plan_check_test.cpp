/*
 * Checks the plan checkers themselves by giving them hand-built plans, some sound and some with a
 * deliberate fault, and looking for the message that names it. SquarePlan and AddBar build a
 * consistent engine and plan; a case then changes one or both, and CheckSolution judges the
 * result. For CheckReadBack, FromPlan first converts the same plan into the form a caller reads
 * through the getters, and the change is made there. The last test instead takes its plan from a
 * real run, inside OnFinish.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plan_check.h"
#include "segra.h"
#include "solution.h"

namespace segra {
namespace {

// An empty list gives an empty string, so comparing with "" asserts that there are no messages and
// prints them when there are. The line break after each message keeps a searched phrase from
// matching across two of them.
std::string Joined(const std::vector<std::string>& messages) {
  std::string all;
  for (const std::string& m : messages) all += m + "\n";
  return all;
}

// Appends a bar holding `pieces` (with their flags) from stock bar `stock`,
// with every field derived from the engine's records, and keeps the plan's
// maps and totals in step.
void AddBar(const TSegra& engine, SolutionSegra& plan, int stock, double waste,
            const std::vector<PartPlacement>& pieces) {
  // The waste is taken from the caller and not computed, so a case can record a wrong one. Stock
  // and piece indices must be valid here because the engine's records are read through them; cases
  // with a bad index therefore change it after the bar is added. The stock length is copied, so a
  // later SetStock does not reach a bar already built.
  auto bar = std::make_unique<BarUtilization>();
  bar->stock_index = stock;
  bar->stock_length = engine.stock[stock].length;
  bar->cost = engine.stock[stock].length;
  bar->waste = waste;
  bar->placements = pieces;
  bar->count = static_cast<int32_t>(pieces.size());
  for (const PartPlacement& p : pieces) {
    bar->parts_length += engine.parts[p.part].length;
    bar->value += engine.parts[p.part].value;
  }
  // Saw cuts are left out of this figure: bar 0 of SquarePlan has 1000 - 900 = 100 here, although
  // its waste is 80.
  bar->gross_remainder = bar->stock_length - bar->parts_length;
  // Ownership passes to the plan, and the totals are recomputed only after the bar is in it.
  plan.AddBar(std::move(bar));
  plan.RecomputeUsedTotals();
}

// The piece index comes last, after the three orientation flags, which are 0 for a piece cut as
// entered.
PartPlacement Square(int part) { return PartPlacement{0, 0, 0, part}; }

// Three stock bars of 1000, saw width 10; pieces 400, 300, 500, 200 and a 900
// that stays unplaced. Bar 0 (stock 0): 400 + 10 + 500 = 910, waste 80.
// Bar 1 (stock 2): 300 + 10 + 200 = 510, waste 480.
struct SquarePlan {
  // Waste is what remains after one more saw cut behind the last piece: 1000 - 910 - 10 = 80 and
  // 1000 - 510 - 10 = 480. Stock bar 1 stays unused, so bar 1 comes from stock bar 2 and a mix-up
  // of bar and stock indices shows. Piece 4 stays unplaced, which gives the cases a piece and a
  // stock bar to map wrongly.
  TSegra engine;
  SolutionSegra plan;

  SquarePlan() {
    engine.SetStockCount(3);
    for (int s = 0; s < 3; ++s) engine.SetStock(s, 1000, 100 + s);
    const int lengths[] = {400, 300, 500, 200, 900};
    engine.SetPartCount(5);
    for (int p = 0; p < 5; ++p) engine.SetPart(p, lengths[p], 90, 90, p);
    engine.SetSawWidth(10);
    plan.SetCounts(3, 5, 3, 5);
    // Must come before the bars are added, since Reset empties the plan.
    plan.Reset();
    AddBar(engine, plan, 0, 80, {Square(0), Square(2)});
    AddBar(engine, plan, 2, 480, {Square(1), Square(3)});
  }
};

TEST(CheckSolution, AcceptsASoundSquarePlan) {
  SquarePlan f;
  EXPECT_EQ(Joined(CheckSolution(f.engine, f.plan)), "");
}

TEST(CheckSolution, AcceptsAnEmptyPlan) {
  SquarePlan f;
  // The engine keeps its five pieces, so this also shows that leaving all of them unplaced is no
  // fault.
  f.plan.Reset();
  EXPECT_EQ(Joined(CheckSolution(f.engine, f.plan)), "");
}

// Sum of the bars' fields, for faults that must keep the totals in step.
void Retotal(SolutionSegra& plan) {
  // Covers only the two totals that depend on waste. A bar with waste of exactly 0 is not counted
  // in bars_with_waste.
  plan.total_waste = 0;
  plan.bars_with_waste = 0;
  for (const auto& bar : plan.bars) {
    plan.total_waste += bar->waste;
    if (bar->waste > 0) ++plan.bars_with_waste;
  }
}

// One fault per case, made on the sound square plan above; the messages must
// name it. An empty expectation means the change keeps the plan sound.
TEST(CheckSolution, ReportsEachFaultOfASquarePlan) {
  struct Case {
    const char* name;
    std::function<void(TSegra&, SolutionSegra&)> change;
    const char* expected;
  };
  // Rebuilds the plan with bar 0 as in the fixture and a second bar of the caller's choice. The
  // cases pass the waste that fits the faulty bar, so that it adds no second fault: pieces 1, 3
  // and 0 take 300 + 10 + 200 + 10 + 400 = 920 and leave 70 after the final cut, and piece 1 twice
  // takes 610 and leaves 380.
  auto rebuild = [](TSegra& e, SolutionSegra& p, int stock1, std::vector<int> pieces1, double waste1) {
    p.Reset();
    AddBar(e, p, 0, 80, {Square(0), Square(2)});
    std::vector<PartPlacement> second;
    for (int part : pieces1) second.push_back(Square(part));
    AddBar(e, p, stock1, waste1, second);
  };
  const std::vector<Case> cases = {
      {"piece on two bars", [&](TSegra& e, SolutionSegra& p) { rebuild(e, p, 2, {1, 3, 0}, 70); },
       "bar 1: piece 0 is also on bar 0"},
      {"piece twice on one bar", [&](TSegra& e, SolutionSegra& p) { rebuild(e, p, 2, {1, 1}, 380); },
       "bar 1: piece 1 is on the bar twice"},
      {"stock bar used twice", [&](TSegra& e, SolutionSegra& p) { rebuild(e, p, 0, {1, 3}, 480); },
       "bar 1: stock bar 0 is already used by bar 0"},
      {"piece index past the list",
       [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(1)->placements[1].part = 7; },
       "bar 1, position 1: piece index 7 is not in the piece list"},
      {"negative piece index",
       [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(0)->placements[0].part = -1; },
       "bar 0, position 0: piece index -1 is not in the piece list"},
      {"stock index past the list", [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(1)->stock_index = 3; },
       "bar 1: stock index 3 is not in the stock list"},
      {"pieces and kerf longer than the bar",
       [&](TSegra& e, SolutionSegra& p) {
         // The length is changed before the rebuild so that the new bar copies 905. Otherwise the
         // bar would still say 1000 and the stock length mismatch would be a second fault.
         e.SetStock(0, 905, 100);
         rebuild(e, p, 2, {1, 3}, 480);
         // The rebuild records 80 for bar 0 again, which no longer fits the shorter bar, so the
         // waste is replaced and the totals follow.
         p.bars.ItemAt(0)->waste = 0;
         Retotal(p);
       },
       "bar 0: pieces and saw cuts take 910, more than the stock length 905"},
      {"bar filled exactly",
       [&](TSegra& e, SolutionSegra& p) {
         // 400 + 10 + 500 = 910 fills the bar to the end. No cut is needed after the last piece,
         // so the missing room for one is not an overrun.
         e.SetStock(0, 910, 100);
         rebuild(e, p, 2, {1, 3}, 480);
         p.bars.ItemAt(0)->waste = 0;
         Retotal(p);
       },
       ""},
      {"room for less than a final kerf is no waste",
       [&](TSegra& e, SolutionSegra& p) {
         // 915 - 910 leaves 5, less than the saw width of 10, so the final cut uses it up and the
         // waste is 0 rather than -5.
         e.SetStock(0, 915, 100);
         rebuild(e, p, 2, {1, 3}, 480);
         p.bars.ItemAt(0)->waste = 0;
         Retotal(p);
       },
       ""},
      {"bar waste that ignores the final kerf",
       [](TSegra&, SolutionSegra& p) {
         // 1000 - 910 = 90 is the rest before the final cut of 10. The totals are brought in step
         // so that the message concerns the bar alone.
         p.bars.ItemAt(0)->waste = 90;
         Retotal(p);
       },
       "bar 0: waste 90, but its pieces (first piece 0) leave 80"},
      {"total waste", [](TSegra&, SolutionSegra& p) { p.total_waste += 1; }, "total waste 561"},
      {"placed length", [](TSegra&, SolutionSegra& p) { p.placed_length = 1300; }, "placed length 1300"},
      {"used length", [](TSegra&, SolutionSegra& p) { p.used_length = 1000; }, "used length 1000"},
      {"total cost", [](TSegra&, SolutionSegra& p) { p.total_cost = 3000; }, "total cost 3000"},
      {"total value", [](TSegra&, SolutionSegra& p) { p.total_value = 2; }, "total value 2"},
      {"total gross remainder", [](TSegra&, SolutionSegra& p) { p.total_gross_remainder = 0; },
       "total gross remainder 0"},
      {"bars with waste", [](TSegra&, SolutionSegra& p) { p.bars_with_waste = 1; }, "1 bars with waste"},
      {"bar parts length", [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(1)->parts_length = 600; },
       "bar 1: parts length 600, but its pieces add up to 500"},
      {"bar stock length", [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(0)->stock_length = 990; },
       "bar 0: stock length 990, but stock bar 0 is 1000 long"},
      {"bar value", [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(0)->value = 4; },
       "bar 0: value 4, but its pieces add up to 0"},
      {"bar count and placements", [](TSegra&, SolutionSegra& p) { p.bars.ItemAt(0)->count = 3; },
       "bar 0: count 3 but 2 placements"},
      {"bar without pieces",
       [](TSegra&, SolutionSegra& p) {
         BarUtilization* b = p.bars.ItemAt(1);
         // The two pieces of bar 1 are marked unplaced, as no bar will hold them any more.
         p.part_stock[1] = p.part_stock[3] = -1;
         // Must precede the zeroing of parts_length below, or nothing would be subtracted and the
         // placed length would stay 500 too high.
         p.placed_length -= b->parts_length;
         b->placements.clear();
         b->count = 0;
         b->parts_length = 0;
       },
       "bar 1 holds no pieces"},
      {"unplaced piece mapped to an unused stock bar", [](TSegra&, SolutionSegra& p) { p.part_stock[4] = 1; },
       "piece 4 is reported cut from stock bar 1, but that stock bar has no bar"},
      {"unplaced piece mapped to a bar", [](TSegra&, SolutionSegra& p) { p.part_stock[4] = 0; },
       "piece 4 is reported on bar 0, but no bar holds it"},
      {"placed piece mapped as unplaced", [](TSegra&, SolutionSegra& p) { p.part_stock[0] = -1; },
       "piece 0 is on bar 0, but reported unplaced"},
      {"placed piece mapped to another bar", [](TSegra&, SolutionSegra& p) { p.part_stock[0] = 2; },
       "piece 0 is on bar 0 (stock 0), but reported on bar 1 (stock 2)"},
      {"piece map entry out of range", [](TSegra&, SolutionSegra& p) { p.part_stock[2] = 7; },
       "piece 2 is reported neither placed nor unplaced"},
      {"piece map too short", [](TSegra&, SolutionSegra& p) { p.part_stock.resize(4); },
       "piece 4 is reported neither placed nor unplaced"},
      {"stock map names an unused stock bar", [](TSegra&, SolutionSegra& p) { p.stock_bar[1] = 0; },
       "stock bar 1 is mapped to bar 0, but no bar uses it"},
      {"stock map misses a used stock bar", [](TSegra&, SolutionSegra& p) { p.stock_bar[2] = -1; },
       "bar 1 uses stock bar 2, but the stock map gives bar -1"},
      {"piece limit", [](TSegra& e, SolutionSegra&) { e.max_parts_per_bar = 1; },
       "bar 0 holds 2 pieces, more than the limit of 1"},
      {"piece limit met", [](TSegra& e, SolutionSegra&) { e.max_parts_per_bar = 2; }, ""},
      // The window is a preference of the fills, not a promise of the plan.
      {"leftover in the forbidden window is accepted",
       [](TSegra& e, SolutionSegra&) {
         // Bar 0's waste of 80 lies inside the window from 50 to 100, yet no message is expected.
         e.forbidden_leftover_min = 50;
         e.forbidden_leftover_max = 100;
       },
       ""},
      {"orientation the settings forbid",
       [](TSegra& e, SolutionSegra& p) {
         // Mirroring is switched off by the first argument. Piece 2 is square, so turning it
         // changes no length and the orientation is the one thing wrong.
         e.SetOrientations(0, 1, 1);
         p.bars.ItemAt(0)->placements[1].mirrored = 1;
       },
       "bar 0: piece 2 is cut in an orientation the settings do not allow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh fixture because the changes reach into both the engine and the plan.
    SquarePlan f;
    c.change(f.engine, f.plan);
    const std::string messages = Joined(CheckSolution(f.engine, f.plan));
    // A sound case must give no message at all. A faulty one needs only to contain the expected
    // text, because one fault can lead to further messages.
    if (*c.expected == '\0')
      EXPECT_EQ(messages, "");
    else
      EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
  }
}

// Three pieces of 1000 with 45-degree cuts at both ends on one bar, profile
// height 100: each joint nests and overlaps by 100, so the bar consumes 2800.
TEST(CheckSolution, RecomputesMitredBarsWithOverlapsCutsAndAllowances) {
  struct Case {
    const char* name;
    std::function<void(TSegra&)> settings;
    int stock_length;
    std::vector<PartPlacement> pieces;
    double waste;
    const char* expected;
  };
  // The first flag turns the middle piece, so the cuts at both joints become parallel and nest.
  // The bar then takes 3000 - 2 * 100 = 2800, leaving 200 of 3000.
  const std::vector<PartPlacement> nested = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 2}};
  // The same pieces without the turn: both joints meet with cuts of the same slant, nothing
  // overlaps and the bar takes the full 3000. A recorded waste of 200 is then too high.
  const std::vector<PartPlacement> unturned = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}};
  auto none = [](TSegra&) {};
  // A saw width of 5 measures 5 / cos 45 = 7.071 along the bar, so two nested joints give 1000 + 2
  // * 907.071 = 2814.142. The cut after the last piece counts as a plain 5, which leaves 3000 -
  // 2814.142136 - 5 = 180.857864.
  auto saw5 = [](TSegra& e) { e.SetSawWidth(5); };
  // Paid only where two ends do not match: the pieces of 1000 and 500 take 1000 + 50 + 500 = 1550,
  // while the nested bar still takes 2800.
  auto allowance = [](TSegra& e) { e.SetJointAllowance(50); };
  // With turning switched off, nesting depends on the angles as entered. Piece 0 at 45 followed by
  // piece 4 at 135 still nests and takes 1000 + 1000 - 100 = 1900.
  auto fixed = [](TSegra& e) { e.SetOrientations(0, 0, 0); };
  // Several limits are tested from both sides with stock lengths one unit apart: 2815 and 2814,
  // 1550 and 1549, 1900 and 1899. The shorter bar must be reported with the length its pieces
  // take.
  const std::vector<Case> cases = {
      {"overlaps let three pieces share 2800", none, 3000, nested, 200, ""},
      {"bar shorter than the overlapped length", none, 2790, nested, 0, "take 2800.0"},
      // Re-sequencing may leave a recorded waste below what the bar leaves.
      {"waste below the leftover", none, 3000, nested, 150, ""},
      {"waste above the leftover", none, 3000, nested, 300, "bar 0: waste 300.000000, but its pieces"},
      // Slanted cuts: 1000 + 5 / cos 45 - 100 for each later piece = 2814.14.
      {"slanted saw cuts fit", saw5, 2815, nested, 0, ""},
      {"slanted saw cuts do not fit", saw5, 2814, nested, 0, "take 2814.142"},
      {"leftover after slanted cuts", saw5, 3000, nested, 180.857864, ""},
      // A square piece after a 45-degree cut: no overlap, the allowance counts.
      {"allowance at an unmatched joint fits", allowance, 1550, {{0, 0, 0, 0}, {0, 0, 0, 3}}, 0, ""},
      {"allowance at an unmatched joint does not fit", allowance, 1549, {{0, 0, 0, 0}, {0, 0, 0, 3}}, 0,
       "take 1550.0"},
      {"matched joints pay no allowance", allowance, 3000, nested, 200, ""},
      // With the orientation fixed, cuts on the same side of 90 do not nest.
      {"fixed orientation without nesting", fixed, 3000, unturned, 200, "leave only 0.000000"},
      {"fixed orientation with nesting", fixed, 1899, {{0, 0, 0, 0}, {0, 0, 0, 4}}, 0, "take 1900.0"},
      {"fixed orientation with nesting fits", fixed, 1900, {{0, 0, 0, 0}, {0, 0, 0, 4}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSegra engine;
    engine.SetStockCount(1);
    engine.SetStock(0, c.stock_length, 1);
    // A case uses two or three of these five pieces; the others stay unplaced, which the checker
    // accepts.
    engine.SetPartCount(5);
    for (int p = 0; p < 3; ++p) engine.SetPart(p, 1000, 45, 45, p);
    engine.SetPart(3, 500, 90, 90, 3);
    engine.SetPart(4, 1000, 135, 135, 4);
    // At 45 degrees the overlap of a nested joint equals the profile height, 100 / tan 45 = 100.
    engine.SetProfileHeight(100);
    c.settings(engine);
    SolutionSegra plan;
    plan.SetCounts(1, 5, 1, 5);
    plan.Reset();
    AddBar(engine, plan, 0, c.waste, c.pieces);
    const std::string messages = Joined(CheckSolution(engine, plan));
    if (*c.expected == '\0')
      EXPECT_EQ(messages, "");
    else
      EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
  }
}

// Produces what a caller would read, without running the engine, so the checker is tested apart
// from the getters. A piece's bar is found through its stock bar: piece 3 maps to stock bar 2,
// which maps to bar 1, giving {1, 2}. An unplaced piece has stock -1, which must not be used as an
// index, and gives {-1, -1}. The plan's maps must be intact and cover all of the engine's pieces.
ReadBack FromPlan(const TSegra& engine, const SolutionSegra& plan) {
  ReadBack r;
  r.total_waste = plan.total_waste;
  for (const auto& bar : plan.bars) {
    ReadBackBar b;
    b.stock_index = bar->stock_index;
    b.waste = bar->waste;
    for (const PartPlacement& p : bar->placements) b.pieces.push_back({p.part, p.mirrored, p.reversed, p.swapped});
    r.bars.push_back(b);
  }
  r.placements.resize(static_cast<size_t>(engine.parts.count));
  for (int i = 0; i < engine.parts.count; ++i) {
    const int s = plan.part_stock[static_cast<size_t>(i)];
    r.placements[static_cast<size_t>(i)] = {s >= 0 ? plan.stock_bar[static_cast<size_t>(s)] : -1, s};
  }
  return r;
}

TEST(CheckReadBack, ReportsEachFaultOfAPlanReadBack) {
  struct Case {
    const char* name;
    std::function<void(TSegra&, ReadBack&)> change;
    const char* expected;
  };
  // The placement pairs are {bar, stock}. Apart from the last case, a change touches just the copy
  // that was read back. The last one shortens stock bar 2 in the engine to 500 while bar 1 takes
  // 300 + 10 + 200 = 510; the copy carries no stock lengths, so the checker has to take them from
  // the engine.
  const std::vector<Case> cases = {
      {"sound", [](TSegra&, ReadBack&) {}, ""},
      {"piece missing from the placements", [](TSegra&, ReadBack& r) { r.placements.pop_back(); },
       "piece 4 is reported neither placed nor unplaced"},
      {"more placements than pieces", [](TSegra&, ReadBack& r) { r.placements.push_back({-1, -1}); },
       "6 piece placements reported for 5 pieces"},
      {"placement on a bar past the plan", [](TSegra&, ReadBack& r) { r.placements[1] = {5, 2}; },
       "piece 1 is reported neither placed nor unplaced (bar 5, stock 2)"},
      {"placement on the wrong bar", [](TSegra&, ReadBack& r) { r.placements[0] = {1, 2}; },
       "piece 0 is on bar 0 (stock 0), but reported on bar 1 (stock 2)"},
      {"placement with a stock that is not the bar's", [](TSegra&, ReadBack& r) { r.placements[0] = {0, 1}; },
       "piece 0 is on bar 0 (stock 0), but reported on bar 0 (stock 1)"},
      {"unplaced piece reported on a bar", [](TSegra&, ReadBack& r) { r.placements[4] = {1, 2}; },
       "piece 4 is reported on bar 1, but no bar holds it"},
      {"flag that is not 0 or 1", [](TSegra&, ReadBack& r) { r.bars[0].pieces[1].reversed = 2; },
       "bar 0: piece 2 has reversed flag 2"},
      {"total waste", [](TSegra&, ReadBack& r) { r.total_waste = 0; }, "total waste 0.000000"},
      {"bar waste", [](TSegra&, ReadBack& r) { r.bars[1].waste = 490; }, "bar 1: waste 490"},
      {"stock bar used twice", [](TSegra&, ReadBack& r) { r.bars[1].stock_index = 0; },
       "bar 1: stock bar 0 is already used by bar 0"},
      {"piece on two bars", [](TSegra&, ReadBack& r) { r.bars[1].pieces[0].piece_index = 0; },
       "bar 1: piece 0 is also on bar 0"},
      {"overfull bar", [](TSegra& e, ReadBack&) { e.SetStock(2, 500, 102); }, "more than the stock length 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SquarePlan f;
    // Converted before the change is made, so the copy starts out sound.
    ReadBack r = FromPlan(f.engine, f.plan);
    c.change(f.engine, r);
    const std::string messages = Joined(CheckReadBack(f.engine, r));
    if (*c.expected == '\0')
      EXPECT_EQ(messages, "");
    else
      EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
  }
}

// The plan of a whole run, read back through the getters from inside
// OnFinish, must pass the check.
TEST(CheckReadBack, AcceptsThePlanOfARunReadBackFromOnFinish) {
  // Bundles the engine with the results because the callback gets a single untyped pointer and its
  // lambda cannot capture anything. The finished flag is needed since messages would also be empty
  // if OnFinish never fired.
  struct Run {
    TSegra engine;
    std::vector<std::string> messages;
    bool finished = false;
  } run;
  run.engine.SetStockCount(6);
  for (int s = 0; s < 6; ++s) run.engine.SetStock(s, 10, s);
  run.engine.SetPartCount(10);
  for (int p = 0; p < 10; ++p) run.engine.SetPart(p, p < 5 ? 2 : 7, 90, 90, p);
  run.engine.OnFinish = {[](void* data) {
                           Run& r = *static_cast<Run*>(data);
                           // Reading and checking both happen here, while the plan still exists;
                           // after OnFinish the getters no longer show it.
                           r.messages = CheckReadBack(r.engine, ReadPlanBack(r.engine));
                           r.finished = true;
                         },
                         &run};
  run.engine.Optimize();
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(Joined(run.messages), "");
}

}  // namespace
}  // namespace segra
