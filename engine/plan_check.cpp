/*
 * Checks a cutting plan, taken either from the engine's own record or from values read through its
 * getters, and returns one line of text per violation. Both entry points first copy their bars
 * into one common form. CheckBars then tests each bar and notes which bar holds each piece and
 * stock bar, and CheckPieceReports compares those notes with what the plan says about each piece,
 * so it has to run second. Totals come last and are compared with sums over the bars' own figures.
 */
#include "plan_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "angles.h"
#include "compare.h"
#include "solution.h"

namespace segra {

namespace {

// One bar in the form both entry points share.
struct CheckedBar {
  int32_t stock_index = -1;
  std::vector<PartPlacement> placements;
  double waste = 0.0;
};

// Where a plan says one piece went: stock -1 and bar -1 when unplaced.
struct PieceReport {
  int32_t stock_index = -1;
  int32_t bar = -1;
};

// Appends to a vector it only refers to, so that vector must outlive it. Both entry points declare
// the vector first and return it when the checks are done.
class Messages {
 public:
  explicit Messages(std::vector<std::string>& out) : out_(out) {}

  // The arguments go to snprintf as they are, so each must have exactly the type its format names.
  // That is why callers cast sizes to int for %d and 64-bit lengths to long long for %lld.
  template <class... Args>
  void Add(const char* format, Args... args) {
    // snprintf never writes past the buffer: a message longer than 319 characters is cut short,
    // not overrun.
    char buffer[320];
    std::snprintf(buffer, sizeof buffer, format, args...);
    out_.emplace_back(buffer);
  }

 private:
  std::vector<std::string>& out_;
};

// An index must lie below both the declared count and the real size of the vector, so a count
// larger than the list cannot lead to a read past its end.
bool ValidPiece(const TSegraInput& engine, int32_t index) {
  return index >= 0 && index < engine.parts.count && index < static_cast<int32_t>(engine.parts.items.size());
}

bool ValidStock(const TSegraInput& engine, int32_t index) {
  return index >= 0 && index < engine.stock.count && index < static_cast<int32_t>(engine.stock.items.size());
}

// The tolerance is a fixed 1e-5 degrees, not the engine's own setting. It decides which of the two
// length calculations in CheckBars a bar goes through.
bool SquarePiece(const part1d& piece) {
  return SameValue(piece.angle1, 90.0, 1e-5) && SameValue(piece.angle2, 90.0, 1e-5);
}

// Sums of doubles are compared at a relative 1e-9 (at least 1e-6): the
// builders add the same terms in other orders, but a whole unit is an error.
bool SameSum(double a, double b) {
  // The two limits meet at sums of 1000, where 1000 * 1e-9 is 1e-6. Smaller sums may differ by
  // 1e-6, and sums near 1,000,000 by 0.001.
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(1e-6, scale * 1e-9);
}

// Length of the bar consumed by the pieces from the start of the bar to the
// end of the last piece: piece lengths, the saw cut before every piece but the
// first (measured along the bar), minus the overlap of nesting mitre cuts
// through the profile height, plus the allowance at joints whose angles do not
// match. Recomputed here from the placements' orientations alone.
double MitredConsumption(const TSegraInput& engine, const std::vector<PartPlacement>& placements) {
  const double tol = engine.tolerance;
  const double h = engine.profile_height;
  const double saw = engine.saw_width;
  // With all three orientations allowed, or with mirroring allowed, the fill
  // always turns a piece so that its leading cut nests into the previous
  // trailing cut and prices every joint that way. Otherwise the orientation is
  // fixed up to an end swap and a joint may not nest.
  const bool nesting_geometry = engine.allow_mirrored != 0 ||
                                (engine.allow_reversed != 0 && engine.allow_swapped != 0);
  double used = 0.0;
  double previous_trailing = 90.0;
  for (size_t i = 0; i < placements.size(); ++i) {
    const part1d& piece = engine.parts[placements[i].part];
    double leading = 0.0;
    double trailing = 0.0;
    EffectiveAngles(piece, placements[i], leading, trailing);
    const double len = piece.length;
    // The first piece starts the bar, so it has no joint in front of it and adds its bare length.
    // Only its trailing angle matters to the next piece.
    if (i == 0) {
      used += len;
      previous_trailing = trailing;
      continue;
    }
    // l keeps the angle as cut, because the branch with fixed orientation needs to know on which
    // side of 90 it lies. t and g are the acute forms used for the trigonometry.
    const double l = previous_trailing;
    const double t = AcuteAngle(l);
    const double g = AcuteAngle(leading);
    double cut = 0.0;
    double overlap = 0.0;
    double allowance = 0.0;
    if (nesting_geometry) {
      // A slanted cut takes more of the bar than the blade is wide. With a saw of 4 and t = 30,
      // cos(60) is 0.5 and the cut takes 8; at t = 90 the cosine is 1 and it takes just 4.
      cut = saw / std::cos(DegToRad(90.0 - t));
      allowance = (SameValue(g, t, tol) || SameValue(g, 90.0 - t, tol)) ? 0.0 : engine.joint_allowance;
      // The larger acute angle is the steeper cut, and it limits how far the pieces slide into
      // each other. With h = 50 and angles 45 and 60, m is 60 and the overlap is 50 / 1.732, about
      // 28.9; with two 45s it is the full 50.
      const double m = std::max(g, t);
      overlap = SameValue(m, 90.0, tol) ? 0.0 : h / std::tan(DegToRad(m));
    } else {
      const double j = leading;
      // Two cuts are parallel when their angles add up to 180, such as 45 followed by 135, and
      // then no allowance is due.
      allowance = SameValue(l + j, 180.0, tol) ? 0.0 : engine.joint_allowance;
      // Cuts nest only when they lean to opposite sides of 90. Two angles of 60 do not, nor does a
      // pair with an exact 90 in it; such a joint costs the plain saw width, has no overlap, and
      // pays the allowance unless the angles sum to 180.
      const bool nest = (l > 90.0 && j < 90.0) || (l < 90.0 && j > 90.0);
      if (nest) {
        const double m = std::max(g, t);
        overlap = SameValue(m, 90.0, tol) ? 0.0 : h / std::tan(DegToRad(m));
        cut = saw / std::cos(DegToRad(90.0 - t));
      } else {
        cut = saw;
      }
    }
    used += len + cut - overlap + allowance;
    previous_trailing = trailing;
  }
  return used;
}

// Checks every bar on its own and records where each piece and stock bar is.
// piece_bar / stock_bar receive the first bar holding each piece / stock bar.
void CheckBars(const TSegraInput& engine, const std::vector<CheckedBar>& bars, std::vector<int32_t>& piece_bar,
               std::vector<int32_t>& stock_bar, Messages& messages) {
  // Both maps start at -1, meaning held by no bar. A negative count is raised to 0 first, since
  // casting it to size_t would ask for an enormous vector.
  piece_bar.assign(static_cast<size_t>(std::max(engine.parts.count, 0)), -1);
  stock_bar.assign(static_cast<size_t>(std::max(engine.stock.count, 0)), -1);

  for (size_t k = 0; k < bars.size(); ++k) {
    const CheckedBar& bar = bars[k];
    const int b = static_cast<int>(k);
    // Turns false when a stock or piece index is invalid, because the length checks below look
    // records up by these indices. A stock bar or piece used twice is reported but leaves it true,
    // as its lengths can still be worked out.
    bool sound = true;

    if (!ValidStock(engine, bar.stock_index)) {
      messages.Add("bar %d: stock index %d is not in the stock list", b, bar.stock_index);
      sound = false;
    } else if (stock_bar[static_cast<size_t>(bar.stock_index)] != -1) {
      messages.Add("bar %d: stock bar %d is already used by bar %d", b, bar.stock_index,
                   stock_bar[static_cast<size_t>(bar.stock_index)]);
    } else {
      stock_bar[static_cast<size_t>(bar.stock_index)] = b;
    }

    if (bar.placements.empty()) messages.Add("bar %d holds no pieces", b);
    // A limit of zero or less means no limit.
    if (engine.max_parts_per_bar > 0 && static_cast<int32_t>(bar.placements.size()) > engine.max_parts_per_bar)
      messages.Add("bar %d holds %d pieces, more than the limit of %d", b,
                   static_cast<int>(bar.placements.size()), engine.max_parts_per_bar);

    for (size_t j = 0; j < bar.placements.size(); ++j) {
      const PartPlacement& p = bar.placements[j];
      if (!ValidPiece(engine, p.part)) {
        messages.Add("bar %d, position %d: piece index %d is not in the piece list", b, static_cast<int>(j), p.part);
        sound = false;
        continue;
      }
      // A reference into the map, so the assignment below records the piece. Only its first bar is
      // stored: a piece on bars 1 and 4 stays mapped to 1, and the message for bar 4 names bar 1.
      int32_t& where = piece_bar[static_cast<size_t>(p.part)];
      if (where == -1) {
        where = b;
      } else if (where == b) {
        messages.Add("bar %d: piece %d is on the bar twice", b, p.part);
      } else {
        messages.Add("bar %d: piece %d is also on bar %d", b, p.part, where);
      }
      if ((p.mirrored && !engine.allow_mirrored) || (p.reversed && !engine.allow_reversed) ||
          (p.swapped && !engine.allow_swapped))
        messages.Add("bar %d: piece %d is cut in an orientation the settings do not allow", b, p.part);
    }
    // An empty bar stops here too, since the messages below name its first piece.
    if (!sound || bar.placements.empty()) continue;

    const int32_t stock_length = engine.stock[bar.stock_index].length;
    // A single mitred piece sends the whole bar through the mitred calculation. The sum of the
    // pieces is 64 bits wide, so many long pieces cannot overflow it.
    bool square = true;
    int64_t pieces = 0;
    for (const PartPlacement& p : bar.placements) {
      square = square && SquarePiece(engine.parts[p.part]);
      pieces += engine.parts[p.part].length;
    }
    const int64_t n = static_cast<int64_t>(bar.placements.size());
    const double saw = engine.saw_width;
    if (square) {
      // n pieces need n - 1 cuts between them. Lengths 1000 and 1500 with a saw of 4 use 2504, and
      // exactly filling the stock length is allowed.
      const int64_t used = pieces + (n - 1) * engine.saw_width;
      if (used > stock_length) {
        messages.Add("bar %d: pieces and saw cuts take %lld, more than the stock length %d (first piece %d)", b,
                     static_cast<long long>(used), stock_length, bar.placements[0].part);
        // A bar that is too full has no meaningful leftover, so its waste is not compared and it
        // gives one message, not two.
        continue;
      }
      const double room = static_cast<double>(stock_length - used);
      // The cut that frees the leftover is taken off as well. On a stock length of 3000 with 2504
      // used, room is 496 and the waste 492; with room 2 and a saw of 4, nothing is left and the
      // waste is 0. For square bars the recorded waste must match in both directions.
      const double expected = std::max(0.0, room - saw);
      if (!SameValue(bar.waste, expected, 1e-6))
        messages.Add("bar %d: waste %.6g, but its pieces (first piece %d) leave %.6g", b, bar.waste,
                     bar.placements[0].part, expected);
      // A leftover inside the forbidden window is no violation: the fills
      // avoid the window where they can (the greedy fill gives back at most
      // one piece, the order search of angled pieces does not look at it), so
      // the window is a preference, not a promise.
    } else {
      const double used = MitredConsumption(engine, bar.placements);
      if (CompareValue(used, stock_length, engine.tolerance) > 0) {
        messages.Add("bar %d: pieces, cuts, overlaps and allowances take %.6f, more than the stock length %d "
                     "(first piece %d)",
                     b, used, stock_length, bar.placements[0].part);
        continue;
      }
      // With a stock length of 3000, 2500.5 used and a saw of 4, the bar leaves 495.5. A recorded
      // waste of 490 passes, while 500 is reported under a tolerance below 4.5.
      const double expected = std::max(0.0, stock_length - used - saw);
      // Re-sequencing a finished bar may free length without touching its
      // recorded waste, so only a waste larger than the bar leaves is wrong.
      if (CompareValue(bar.waste, expected, engine.tolerance) > 0)
        messages.Add("bar %d: waste %.6f, but its pieces (first piece %d) leave only %.6f", b, bar.waste,
                     bar.placements[0].part, expected);
    }
  }
}

// Each piece must be reported either placed, where the bars put it, or
// unplaced when no bar holds it.
void CheckPieceReports(const TSegraInput& engine, const std::vector<CheckedBar>& bars,
                       const std::vector<PieceReport>& reports, const std::vector<int32_t>& piece_bar,
                       Messages& messages) {
  for (int32_t i = 0; i < engine.parts.count; ++i) {
    const int32_t actual = piece_bar[static_cast<size_t>(i)];
    // The report list may be shorter than the piece list, and it is indexed by piece. Entries
    // beyond the piece count are not visited here; the callers compare the sizes themselves.
    if (static_cast<size_t>(i) >= reports.size()) {
      messages.Add("piece %d is reported neither placed nor unplaced", i);
      continue;
    }
    const PieceReport& r = reports[static_cast<size_t>(i)];
    // This has to come before the general test below, which would also catch the case but with a
    // less exact message. It arises when a piece names a valid stock bar that the stock map leaves
    // at -1.
    if (r.bar == -1 && ValidStock(engine, r.stock_index)) {
      messages.Add("piece %d is reported cut from stock bar %d, but that stock bar has no bar", i, r.stock_index);
      continue;
    }
    const bool unplaced = r.stock_index == -1 && r.bar == -1;
    // Both halves must agree. Stock 3 with bar 2 out of 5 counts as placed, while stock -1 with
    // bar 2 is neither placed nor unplaced and is reported as such.
    const bool placed = ValidStock(engine, r.stock_index) && r.bar >= 0 &&
                        r.bar < static_cast<int32_t>(bars.size());
    if (!unplaced && !placed) {
      messages.Add("piece %d is reported neither placed nor unplaced (bar %d, stock %d)", i, r.bar,
                   r.stock_index);
      continue;
    }
    if (actual == -1) {
      if (placed) messages.Add("piece %d is reported on bar %d, but no bar holds it", i, r.bar);
      continue;
    }
    if (unplaced) {
      messages.Add("piece %d is on bar %d, but reported unplaced", i, actual);
      continue;
    }
    // actual came from CheckBars, so it is a valid position in bars. For a piece held by several
    // bars it is the first one, and a report naming a later bar counts as a mismatch.
    const int32_t actual_stock = bars[static_cast<size_t>(actual)].stock_index;
    if (r.bar != actual || r.stock_index != actual_stock)
      messages.Add("piece %d is on bar %d (stock %d), but reported on bar %d (stock %d)", i, actual, actual_stock,
                   r.bar, r.stock_index);
  }
}

// The plan's own record has no direct map from piece to bar, so the bar is found through the
// stock: with part_stock[4] = 2 and stock_bar[2] = 0, piece 4 is reported on stock bar 2, bar 0.
std::vector<PieceReport> ReportsFromMaps(const SolutionSegra& plan) {
  std::vector<PieceReport> reports(plan.part_stock.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    const int32_t s = plan.part_stock[i];
    reports[i].stock_index = s;
    // A stock index outside the map leaves bar at -1. For -1 that reads as unplaced; another bad
    // index is kept and reported by CheckPieceReports.
    if (s >= 0 && static_cast<size_t>(s) < plan.stock_bar.size()) reports[i].bar = plan.stock_bar[static_cast<size_t>(s)];
  }
  return reports;
}

}  // namespace

std::vector<std::string> CheckSolution(const TSegraInput& engine, const SolutionSegra& plan) {
  std::vector<std::string> out;
  Messages messages(out);

  std::vector<CheckedBar> bars;
  bars.reserve(static_cast<size_t>(plan.bars.count()));
  for (const auto& bar : plan.bars) {
    CheckedBar c;
    c.stock_index = bar->stock_index;
    c.waste = bar->waste;
    // A negative count becomes 0, and the copy below takes the smaller of count and list size, so
    // it never runs past the list. A count of 3 with 2 placements gives a message and copies 2.
    const size_t count = static_cast<size_t>(std::max(bar->count, 0));
    if (count != bar->placements.size())
      messages.Add("bar %d: count %d but %d placements", static_cast<int>(bars.size()), bar->count,
                   static_cast<int>(bar->placements.size()));
    c.placements.assign(bar->placements.begin(),
                        bar->placements.begin() + static_cast<std::ptrdiff_t>(std::min(count, bar->placements.size())));
    bars.push_back(std::move(c));
  }

  std::vector<int32_t> piece_bar;
  std::vector<int32_t> stock_bar;
  CheckBars(engine, bars, piece_bar, stock_bar, messages);

  // Per-bar records that must agree with the input.
  int k = 0;
  // Walks the plan in the same order as the copying loop above, so k picks the copy that belongs
  // to this bar.
  for (const auto& bar : plan.bars) {
    const CheckedBar& c = bars[static_cast<size_t>(k)];
    if (ValidStock(engine, bar->stock_index) && bar->stock_length != engine.stock[bar->stock_index].length)
      messages.Add("bar %d: stock length %d, but stock bar %d is %d long", k, bar->stock_length, bar->stock_index,
                   engine.stock[bar->stock_index].length);
    int64_t length = 0;
    double value = 0.0;
    // With an invalid piece the sums are incomplete, and CheckBars has already reported that
    // piece, so both comparisons are skipped to avoid follow-on messages.
    bool all_valid = true;
    for (const PartPlacement& p : c.placements) {
      if (!ValidPiece(engine, p.part)) {
        all_valid = false;
        continue;
      }
      length += engine.parts[p.part].length;
      value += engine.parts[p.part].value;
    }
    if (all_valid && length != bar->parts_length)
      messages.Add("bar %d: parts length %lld, but its pieces add up to %lld", k,
                   static_cast<long long>(bar->parts_length),
                   static_cast<long long>(length));
    if (all_valid && !SameSum(value, bar->value))
      messages.Add("bar %d: value %.6g, but its pieces add up to %.6g", k, bar->value, value);
    ++k;
  }

  // Maps.
  if (static_cast<int32_t>(plan.part_stock.size()) != engine.parts.count)
    messages.Add("the piece map has %d entries for %d pieces", static_cast<int>(plan.part_stock.size()),
                 engine.parts.count);
  if (static_cast<int32_t>(plan.stock_bar.size()) != engine.stock.count)
    messages.Add("the stock map has %d entries for %d stock bars", static_cast<int>(plan.stock_bar.size()),
                 engine.stock.count);
  CheckPieceReports(engine, bars, ReportsFromMaps(plan), piece_bar, messages);
  // Stops at the shorter of the two maps, because a size mismatch is reported just above but does
  // not end the check.
  const int32_t stock_entries = std::min(static_cast<int32_t>(plan.stock_bar.size()), engine.stock.count);
  for (int32_t s = 0; s < stock_entries; ++s) {
    const int32_t reported = plan.stock_bar[static_cast<size_t>(s)];
    // Taken from the bars themselves by CheckBars, while reported is the plan's own map. If two
    // bars use one stock bar, the first is expected here.
    const int32_t actual = stock_bar[static_cast<size_t>(s)];
    if (reported != actual) {
      if (actual == -1)
        messages.Add("stock bar %d is mapped to bar %d, but no bar uses it", s, reported);
      else
        messages.Add("bar %d uses stock bar %d, but the stock map gives bar %d", actual, s, reported);
    }
  }

  // Totals.
  int64_t placed = 0;
  int64_t used = 0;
  double waste = 0.0;
  double cost = 0.0;
  double value = 0.0;
  double gross = 0.0;
  int32_t with_waste = 0;
  int32_t faint_waste = 0;  // waste in (0, 1e-6]: builders count these either way
  for (const auto& bar : plan.bars) {
    // Sums the figures recorded in the bars, not recomputed ones. Lengths are integers and must
    // match the totals exactly; the floating-point sums go through SameSum.
    placed += bar->parts_length;
    used += bar->stock_length;
    waste += bar->waste;
    cost += bar->cost;
    value += bar->value;
    gross += bar->gross_remainder;
    if (bar->waste > 1e-6)
      ++with_waste;
    else if (bar->waste > 0)
      ++faint_waste;
  }
  if (placed != plan.placed_length)
    messages.Add("placed length %lld, but the bars hold %lld", static_cast<long long>(plan.placed_length),
                 static_cast<long long>(placed));
  if (used != plan.used_length)
    messages.Add("used length %lld, but the bars are %lld long", static_cast<long long>(plan.used_length),
                 static_cast<long long>(used));
  if (!SameSum(waste, plan.total_waste))
    messages.Add("total waste %.6f, but the bars' wastes add up to %.6f", plan.total_waste, waste);
  if (!SameSum(cost, plan.total_cost))
    messages.Add("total cost %.6f, but the bars' costs add up to %.6f", plan.total_cost, cost);
  if (!SameSum(value, plan.total_value))
    messages.Add("total value %.6f, but the bars' values add up to %.6f", plan.total_value, value);
  if (!SameSum(gross, plan.total_gross_remainder))
    messages.Add("total gross remainder %.6f, but the bars' add up to %.6f", plan.total_gross_remainder, gross);
  // Accepts a range because of the faint wastes: with 3 clear wastes and 1 faint one, a reported 3
  // or 4 is right, and 2 or 5 is not.
  if (plan.bars_with_waste < with_waste || plan.bars_with_waste > with_waste + faint_waste)
    messages.Add("%d bars with waste reported, but %d bars have waste", plan.bars_with_waste, with_waste);
  return out;
}

// Bars read back carry only a stock index, pieces and waste, so after the shared checks just the
// total waste is left to compare.
std::vector<std::string> CheckReadBack(const TSegraInput& engine_input, const ReadBack& plan) {
  std::vector<std::string> out;
  Messages messages(out);

  std::vector<CheckedBar> bars;
  bars.reserve(plan.bars.size());
  for (size_t k = 0; k < plan.bars.size(); ++k) {
    const ReadBackBar& r = plan.bars[k];
    CheckedBar c;
    c.stock_index = r.stock_index;
    c.waste = r.waste;
    for (const ReadBackPiece& p : r.pieces) {
      // Turns a flag read as an integer into 0 or 1. A value such as 2 is reported, then treated
      // as set, so the orientation and length checks can still run.
      auto flag = [&](int32_t v, const char* name) -> uint8_t {
        if (v != 0 && v != 1)
          messages.Add("bar %d: piece %d has %s flag %d", static_cast<int>(k), p.piece_index, name, v);
        return v != 0 ? 1 : 0;
      };
      PartPlacement placement;
      placement.part = p.piece_index;
      placement.mirrored = flag(p.mirrored, "mirrored");
      placement.reversed = flag(p.reversed, "reversed");
      placement.swapped = flag(p.swapped, "swapped");
      c.placements.push_back(placement);
    }
    bars.push_back(std::move(c));
  }

  std::vector<int32_t> piece_bar;
  std::vector<int32_t> stock_bar;
  CheckBars(engine_input, bars, piece_bar, stock_bar, messages);

  // Catches too many placements only; a piece without one is reported by CheckPieceReports.
  if (static_cast<int32_t>(plan.placements.size()) > engine_input.parts.count)
    messages.Add("%d piece placements reported for %d pieces", static_cast<int>(plan.placements.size()),
                 engine_input.parts.count);
  std::vector<PieceReport> reports(plan.placements.size());
  for (size_t i = 0; i < reports.size(); ++i) {
    reports[i].bar = plan.placements[i].bar;
    reports[i].stock_index = plan.placements[i].stock_index;
  }
  CheckPieceReports(engine_input, bars, reports, piece_bar, messages);

  double waste = 0.0;
  for (const ReadBackBar& r : plan.bars) waste += r.waste;
  if (!SameSum(waste, plan.total_waste))
    messages.Add("total waste %.6f, but the bars' wastes add up to %.6f", plan.total_waste, waste);
  return out;
}

// Copies the plan out through output parameters, starting from counts of 0 and indices of -1. Bars
// and pieces keep the getters' numbering, which the messages then use.
ReadBack ReadPlanBack(TSegra& engine) {
  ReadBack plan;
  engine.GetTotalWaste(plan.total_waste);
  int bar_count = 0;
  engine.GetBarCount(bar_count);
  for (int b = 0; b < bar_count; ++b) {
    ReadBackBar bar;
    int count = 0;
    int stock_index = -1;
    int stock_id = 0;
    engine.GetBarPartCount(b, count, stock_index, stock_id);
    // Stored before the next call, which is handed the same local variable again.
    bar.stock_index = stock_index;
    engine.GetBarWaste(b, bar.waste, stock_index, stock_id);
    for (int position = 0; position < count; ++position) {
      ReadBackPiece piece;
      // The stock index and the ids in this loop only fill the getter's parameter list; the bar's
      // stock index was already stored above.
      int s = -1;
      int piece_id = 0;
      engine.GetBarPart(b, position, s, piece.piece_index, piece.mirrored, piece.reversed, piece.swapped, stock_id,
                        piece_id);
      bar.pieces.push_back(piece);
    }
    plan.bars.push_back(std::move(bar));
  }
  int part_count = 0;
  engine.GetPartCount(part_count);
  // A negative count gives an empty list, and the loop below then does not run. Entry i belongs to
  // piece i, as CheckReadBack expects.
  plan.placements.resize(static_cast<size_t>(std::max(part_count, 0)));
  for (int i = 0; i < part_count; ++i) {
    int id = 0;
    int stock_id = 0;
    ReadBackPlacement& p = plan.placements[static_cast<size_t>(i)];
    engine.GetPartPlacement(i, p.bar, id, p.stock_index, stock_id);
  }
  return plan;
}

}  // namespace segra
