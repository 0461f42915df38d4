#include "pattern_repeat.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "materials.h"
#include "saw_sequence.h"

namespace segra::io {

namespace {

// Cut-list lines whose pieces can stand for each other on a bar: the same
// material, length, raw angles, group and value.
std::vector<int> LineClasses(const Problem& job) {
  using Key = std::tuple<std::string, int32_t, int64_t, int64_t, int32_t, double>;
  std::map<Key, int> index;
  std::vector<int> out;
  for (const PieceSpec& p : job.pieces) {
    Key key{p.material, p.length, std::llround(p.angle1 * 1e6), std::llround(p.angle2 * 1e6), p.group, p.value};
    out.push_back(index.emplace(std::move(key), static_cast<int>(index.size())).first->second);
  }
  return out;
}

struct Totals {
  size_t bars = 0;
  double cost = 0.0;
  double waste = 0.0;
};

Totals TotalsOf(const std::vector<PlanBar>& bars) {
  Totals t;
  t.bars = bars.size();
  for (const PlanBar& bar : bars) t.cost += bar.cost, t.waste += bar.waste;
  return t;
}

class Repeater {
 public:
  Repeater(const Plan& plan, const Problem& job)
      : job_(job), classes_(LineClasses(job)), first_(FirstRecords(job.pieces)),
        stock_first_(FirstRecords(job.stock)), limit_(TotalsOf(plan.bars)), rest_(plan.bars) {
    used_.assign(job.pieces.size(), 0);
    stock_used_.assign(job.stock.size(), 0);
  }

  // One more pattern repeated, the engine planning the rest; false when no
  // candidate worked or the runs are spent.
  bool Step(int& runs) {
    // As many bars as the pieces allow, else half as many more.
    for (const Candidate& c : Candidates()) {
      const int half = (c.most + c.count + 1) / 2;
      for (int k : {c.most, half}) {
        if (runs <= 0) return false;
        if (k <= c.count || (k == half && half == c.most)) continue;
        --runs;
        if (Try(c.bar, k)) return true;
      }
    }
    return false;
  }

  std::vector<PlanBar> Bars() const {
    std::vector<PlanBar> out = fixed_;
    out.insert(out.end(), rest_.begin(), rest_.end());
    return out;
  }

 private:
  struct Candidate {
    int bar = 0;    // in rest_: a bar of the pattern
    int count = 0;  // its bars in rest_
    int most = 0;   // bars of it the pieces and stock left allow
  };

  // Pieces of each class not yet on a repeated bar.
  std::map<int, int32_t> Available() const {
    std::map<int, int32_t> out;
    for (size_t l = 0; l < job_.pieces.size(); ++l)
      out[classes_[l]] += std::max(job_.pieces[l].quantity, 0) - used_[l];
    return out;
  }

  // The patterns of the rest that more bars could cut, most bars gained
  // first (ties: first met).
  std::vector<Candidate> Candidates() const {
    const std::map<int, int32_t> available = Available();
    std::map<CuttingPattern, size_t> index;
    std::vector<Candidate> out;
    for (size_t b = 0; b < rest_.size(); ++b) {
      if (rest_[b].spec < 0) continue;
      const auto [it, fresh] = index.emplace(PatternOf(rest_[b]), out.size());
      if (fresh) out.push_back({static_cast<int>(b), 0, 0});
      ++out[it->second].count;
    }
    for (Candidate& c : out) {
      const PlanBar& bar = rest_[static_cast<size_t>(c.bar)];
      std::map<int, int32_t> need;
      for (const PlacedPiece& p : bar.pieces) ++need[classes_[static_cast<size_t>(p.spec)]];
      int32_t most = std::max(job_.stock[static_cast<size_t>(bar.spec)].quantity, 0) -
                     stock_used_[static_cast<size_t>(bar.spec)];
      for (const auto& [cls, n] : need) most = std::min(most, available.at(cls) / n);
      c.most = most;
    }
    std::erase_if(out, [](const Candidate& c) { return c.most <= c.count; });
    std::stable_sort(out.begin(), out.end(),
                     [](const Candidate& x, const Candidate& y) { return x.most - x.count > y.most - y.count; });
    if (out.size() > 4) out.resize(4);
    return out;
  }

  // k bars cut as rest_[bar], the rest planned again; kept when the whole
  // stays within the plan's bars, cost and leftover.
  bool Try(int bar, int k) {
    std::vector<int32_t> used = used_, stock_used = stock_used_;
    std::vector<PlanBar> fixed = fixed_;
    const PlanBar& model = rest_[static_cast<size_t>(bar)];
    for (int copy = 0; copy < k; ++copy) {
      PlanBar b = model;
      const size_t s = static_cast<size_t>(b.spec);
      b.record = stock_first_[s] + stock_used[s]++;
      for (PlacedPiece& p : b.pieces) {
        const int32_t line = LineFor(p.spec, used);
        if (line < 0) return false;  // cannot happen: Candidates counted the pieces
        const PieceSpec& spec = job_.pieces[static_cast<size_t>(line)];
        p.spec = line;
        p.record = first_[static_cast<size_t>(line)] + used[static_cast<size_t>(line)]++;
        p.label = spec.label;
        p.order = spec.order;
      }
      fixed.push_back(std::move(b));
    }
    std::vector<PlanBar> rest;
    if (!PlanRest(used, stock_used, rest)) return false;
    const Totals a = TotalsOf(fixed), b = TotalsOf(rest);
    if (a.bars + b.bars > limit_.bars || a.cost + b.cost > limit_.cost + 1e-9 ||
        a.waste + b.waste > limit_.waste + 1e-6)
      return false;
    used_ = std::move(used);
    stock_used_ = std::move(stock_used);
    fixed_ = std::move(fixed);
    rest_ = std::move(rest);
    return true;
  }

  // A line of `line`'s class with a piece left, `line` itself first.
  int32_t LineFor(int32_t line, const std::vector<int32_t>& used) const {
    const auto left = [&](size_t l) { return std::max(job_.pieces[l].quantity, 0) - used[l] > 0; };
    if (left(static_cast<size_t>(line))) return line;
    for (size_t l = 0; l < job_.pieces.size(); ++l)
      if (classes_[l] == classes_[static_cast<size_t>(line)] && left(l)) return static_cast<int32_t>(l);
    return -1;
  }

  // The engine's plan of the pieces and stock left, in the job's lines and
  // records; false when it leaves a piece out.
  bool PlanRest(const std::vector<int32_t>& used, const std::vector<int32_t>& stock_used,
                std::vector<PlanBar>& out) const {
    Problem rest = job_;
    rest.pieces.clear();
    rest.stock.clear();
    std::vector<int32_t> lines, stock_lines;
    for (size_t l = 0; l < job_.pieces.size(); ++l) {
      PieceSpec p = job_.pieces[l];
      p.quantity = std::max(p.quantity, 0) - used[l];
      if (p.quantity <= 0) continue;
      rest.pieces.push_back(std::move(p));
      lines.push_back(static_cast<int32_t>(l));
    }
    for (size_t s = 0; s < job_.stock.size(); ++s) {
      StockSpec t = job_.stock[s];
      t.quantity = std::max(t.quantity, 0) - stock_used[s];
      if (t.quantity <= 0) continue;
      t.unlimited = false;  // what is left of the line, not what its pieces could use
      rest.stock.push_back(std::move(t));
      stock_lines.push_back(static_cast<int32_t>(s));
    }
    out.clear();
    if (rest.pieces.empty()) return true;
    if (rest.stock.empty()) return false;
    Plan plan = Solve(rest);
    if (!plan.unplaced.empty() || !plan.faults.empty()) return false;
    const std::vector<int32_t> first = FirstRecords(rest.pieces), stock_first = FirstRecords(rest.stock);
    for (PlanBar& bar : plan.bars) {
      const size_t s = static_cast<size_t>(bar.spec);
      const int32_t line = stock_lines[s];
      bar.record = stock_first_[static_cast<size_t>(line)] + stock_used[static_cast<size_t>(line)] +
                   (bar.record - stock_first[s]);
      bar.spec = line;
      for (PlacedPiece& p : bar.pieces) {
        const size_t r = static_cast<size_t>(p.spec);
        const int32_t job_line = lines[r];
        p.record = first_[static_cast<size_t>(job_line)] + used[static_cast<size_t>(job_line)] + (p.record - first[r]);
        p.spec = job_line;
      }
      out.push_back(std::move(bar));
    }
    return true;
  }

  const Problem& job_;
  const std::vector<int> classes_;          // by cut-list line
  const std::vector<int32_t> first_;        // by cut-list line: its first record
  const std::vector<int32_t> stock_first_;  // by stock line: its first record
  const Totals limit_;                      // the plan's
  std::vector<int32_t> used_;               // by cut-list line: its pieces on repeated bars
  std::vector<int32_t> stock_used_;         // by stock line: its repeated bars
  std::vector<PlanBar> fixed_;              // the repeated bars
  std::vector<PlanBar> rest_;               // the plan of everything else
};

}  // namespace

bool RepeatPatterns(Plan& plan, const Problem& job, int runs) {
  if (plan.bars.empty() || !plan.unplaced.empty() || job.settings.length_search_min > 0) return false;
  for (const PlanBar& bar : plan.bars)
    for (const PlacedPiece& p : bar.pieces)
      if (p.spec < 0 || p.spec >= static_cast<int32_t>(job.pieces.size())) return false;
  const int before = CountPatterns(plan);
  Repeater repeater(plan, job);
  while (repeater.Step(runs)) {
  }
  Plan out = plan;
  out.bars = repeater.Bars();
  if (CountPatterns(out) >= before) return false;
  out.stock_used = out.parts_length = 0;
  out.total_cost = out.total_value = 0.0;
  out.pieces_placed = 0;
  for (const PlanBar& bar : out.bars) {
    out.stock_used += bar.stock_length;
    out.parts_length += bar.parts_length;
    out.total_cost += bar.cost;
    out.pieces_placed += static_cast<int32_t>(bar.pieces.size());
    for (const PlacedPiece& p : bar.pieces) out.total_value += job.pieces[static_cast<size_t>(p.spec)].value;
  }
  out.trim_length = double(job.settings.trim) * double(out.bars.size());
  plan = std::move(out);
  return true;
}

}  // namespace segra::io
