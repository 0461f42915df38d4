#include "unplaced.h"

#include "number_style.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "utf8.h"

namespace segra::io {

namespace {

// The longest length a piece may have to fit a bar: the longest stock bar,
// or the longest searched length, less the trim.
int64_t LongestRoom(const Problem& problem) {
  const Settings& s = problem.settings;
  if (s.length_search_min > 0) return int64_t{s.length_search_max} - s.trim;
  int64_t longest = 0;
  for (const StockSpec& t : problem.stock) longest = std::max<int64_t>(longest, int64_t{t.length} - s.trim);
  return longest;
}

// The most a piece can take of a bar beyond its own length: the saw cut
// before it, slanted by the sharpest angle of any piece that may precede it
// (width / sin of the acute angle, as the engine measures it along the bar),
// and the joint allowance. Mitre overlaps only give length back.
double MostAddedPerPiece(const Settings& s, const std::vector<const PieceSpec*>& pieces) {
  double sharpest = 90.0;
  for (const PieceSpec* p : pieces)
    for (double a : {p->angle1, p->angle2}) sharpest = std::min(sharpest, a <= 90.0 ? a : 180.0 - a);
  const double saw = sharpest == 90.0 ? s.kerf : s.kerf / std::sin(sharpest * 3.141592653589793 / 180.0);
  return saw + std::max(s.joint_allowance, 0.0);
}

}  // namespace

int64_t BarsToHold(std::vector<double> footprints, double capacity, int32_t max_per_bar) {
  std::sort(footprints.begin(), footprints.end(), std::greater<>());
  // Open bars by room left; a bar with its last allowed piece is closed.
  std::multiset<std::pair<double, int32_t>> open;
  int64_t bars = 0;
  for (double f : footprints) {
    auto it = open.lower_bound({f, 0});
    std::pair<double, int32_t> bar{capacity, 0};
    if (it == open.end()) {
      ++bars;
    } else {
      bar = *it;
      open.erase(it);
    }
    bar.first -= f;
    bar.second += 1;
    if (max_per_bar <= 0 || bar.second < max_per_bar) open.insert(bar);
  }
  return bars;
}

std::vector<UnplacedRun> UnplacedRuns(const Plan& plan) {
  std::vector<UnplacedRun> out;
  for (size_t k = 0; k < plan.unplaced.size();) {
    const UnplacedPiece& u = plan.unplaced[k];
    size_t n = 1;
    while (k + n < plan.unplaced.size() && u.spec >= 0 && plan.unplaced[k + n].spec == u.spec) ++n;
    out.push_back({&u, n});
    k += n;
  }
  return out;
}

UnplacedSummary SummarizeUnplaced(const Problem& problem, const Plan& plan) {
  UnplacedSummary out;
  if (plan.unplaced.empty()) return out;
  const Settings& s = problem.settings;
  const int64_t room = LongestRoom(problem);
  // Bars of each stock line the plan leaves unused.
  std::vector<int64_t> unused;
  for (const StockSpec& t : problem.stock) unused.push_back(t.quantity);
  for (const PlanBar& bar : plan.bars)
    if (bar.spec >= 0 && static_cast<size_t>(bar.spec) < unused.size()) --unused[static_cast<size_t>(bar.spec)];
  const auto stock_left_for = [&](int32_t length) {
    if (s.length_search_min > 0) return true;  // searched lengths never run out
    for (size_t k = 0; k < problem.stock.size(); ++k)
      if (unused[k] > 0 && int64_t{problem.stock[k].length} - s.trim >= length) return true;
    return false;
  };

  std::map<int32_t, size_t> line_of;  // spec -> index into out.lines
  std::vector<const PieceSpec*> fitting;
  std::vector<int32_t> fitting_lengths;
  for (const UnplacedPiece& u : plan.unplaced) {
    ++out.pieces;
    auto [it, fresh] = line_of.emplace(u.spec, out.lines.size());
    if (fresh || u.spec < 0) {
      UnplacedLine line;
      line.spec = u.spec;
      line.length = u.length;
      line.label = u.label;
      line.too_long = u.length > room;
      line.stock_left = !line.too_long && stock_left_for(u.length);
      it->second = out.lines.size();
      out.lines.push_back(line);
    }
    UnplacedLine& line = out.lines[it->second];
    ++line.count;
    if (!line.too_long) {
      const bool known = u.spec >= 0 && static_cast<size_t>(u.spec) < problem.pieces.size();
      static const PieceSpec square;
      fitting.push_back(known ? &problem.pieces[static_cast<size_t>(u.spec)] : &square);
      fitting_lengths.push_back(u.length);
    }
  }
  std::sort(out.lines.begin(), out.lines.end(),
            [](const UnplacedLine& a, const UnplacedLine& b) { return a.spec < b.spec; });

  // The estimate: every fitting piece charged its length and the most a
  // piece can add, on bars of the longest length, packed best fit. Such a
  // packing is a plan the engine's rules allow, so that many bars suffice.
  const bool windowed = s.forbidden_leftover_min != s.forbidden_leftover_max;
  if (fitting.empty() || windowed || s.length_search_min > 0 || room <= 0) return out;
  const double added = MostAddedPerPiece(s, fitting);
  // Whole lengths add up exactly; anything slanted gets a hair for rounding.
  const double margin = added == std::floor(added) ? 0.0 : 1e-9 * static_cast<double>(room) + 1e-9;
  std::vector<double> footprints;
  for (int32_t length : fitting_lengths) {
    const double f = std::min<double>(length + added + margin, static_cast<double>(room));
    footprints.push_back(f);
  }
  // A piece charged more than a whole bar still goes alone on one: the
  // first piece on a bar has no saw cut or allowance before it.
  out.more_bars = BarsToHold(std::move(footprints), static_cast<double>(room), s.max_pieces_per_bar);
  out.more_bar_length = static_cast<int32_t>(room + s.trim);
  return out;
}

std::vector<std::string> DescribeUnplaced(const Problem& problem, const Plan& plan) {
  const UnplacedSummary summary = SummarizeUnplaced(problem, plan);
  std::vector<std::string> out;
  if (summary.pieces == 0) return out;
  const NumberStyle style = StyleOf(plan);
  out.push_back(std::to_string(summary.pieces) + (summary.pieces == 1 ? " piece" : " pieces") +
                " could not be cut:");
  bool all_too_long = true;
  for (const UnplacedLine& line : summary.lines) {
    std::string text = "  " + std::to_string(line.count) + " x ";
    if (!line.label.empty()) text += AsUtf8(line.label) + " ";
    text += PrintLength(style, line.length);
    if (line.too_long)
      text += problem.settings.length_search_min > 0 ? " (longer than the longest searched length)"
                                                      : " (longer than every stock bar)";
    else if (line.stock_left)
      text += " (stock is left: the settings kept it off, see the forbidden leftover and the piece limit)";
    else
      text += " (too little stock)";
    all_too_long = all_too_long && line.too_long;
    out.push_back(text);
  }
  if (summary.more_bars > 0)
    out.push_back("  " + std::to_string(summary.more_bars) + " more " + (summary.more_bars == 1 ? "bar" : "bars") +
                  " of " + PrintLength(style, summary.more_bar_length) + " would cut the rest");
  if (all_too_long && plan.pieces_placed == 0 && problem.settings.length_search_min == 0)
    out.push_back("  no piece fits any stock bar: are the cut list and the stock list given in the wrong order?");
  return out;
}

}  // namespace segra::io
