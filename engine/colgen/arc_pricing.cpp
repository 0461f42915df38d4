/*
 * Finds the most valuable patterns of one stock kind by a dynamic programme over rows and bar
 * positions. Price spreads the query's extra values and closed arcs into tables by row, fills
 * `table_` from the last row back, then ranks the rows a pattern can start with and has Trace read
 * their copies off the table. ArcValue serves all three passes, so they add the same values.
 * `query_` and the tables are members set by Price, which Trace and ArcValue rely on.
 */
#include "colgen/arc_pricing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace segra {

namespace {

constexpr double kClosed = -HUGE_VAL;

}  // namespace

bool ArcPricing::Fits(const CuttingJob& job, size_t rows, int32_t kind) {
  const double width = static_cast<double>(job.kinds[static_cast<size_t>(kind)].capacity) + 1.0;
  return static_cast<double>(rows + 1) * width <= kMaxCells;
}

double ArcPricing::ArcValue(size_t row, int64_t position) const {
  const double base = (*query_->values)[row];
  const int32_t special = adjusted_[row];
  if (special < 0) return base;
  const double extra = adjust_[static_cast<size_t>(special)][static_cast<size_t>(position)];
  return extra == kClosed ? kClosed : base + extra;
}

// The table, from the last row back: a row's entry at x is the better of
// skipping the row and laying 1, 2, ... copies from x (each copy on its own
// arc) before the next rows.
void ArcPricing::Price(const ArcPricingQuery& query, double wanted, size_t most, ArcPriced& out, double& work) {
  query_ = &query;
  const CuttingJob& job = *query.job;
  const std::vector<int32_t>& rows = *query.rows;
  const size_t n = rows.size();
  const int64_t capacity = job.kinds[static_cast<size_t>(query.kind)].capacity;
  width_ = capacity + 1;
  const size_t w = static_cast<size_t>(width_);

  // Rows with special arcs of this kind get a table of extras by position.
  std::vector<int32_t> row_of(job.types.size(), -1);
  for (size_t r = 0; r < n; ++r) row_of[static_cast<size_t>(rows[r])] = static_cast<int32_t>(r);
  adjusted_.assign(n, -1);
  size_t specials = 0;
  auto extras = [&](const Arc& arc) -> std::vector<double>* {
    // A KindBars key carries type -1 and position -1, which must not index a table, so it is
    // dropped here before `row_of` is read.
    if (arc.kind != query.kind || arc.position > capacity || IsKindBars(arc)) return nullptr;
    const int32_t r = row_of[static_cast<size_t>(arc.type)];
    if (r < 0) return nullptr;
    if (adjusted_[static_cast<size_t>(r)] < 0) {
      // Tables of earlier calls are refilled rather than freed, so `adjust_` may hold more than
      // `specials`; `adjusted_` alone tells which are in use.
      if (adjust_.size() <= specials) adjust_.emplace_back();
      adjust_[specials].assign(w, 0.0);
      adjusted_[static_cast<size_t>(r)] = static_cast<int32_t>(specials++);
    }
    return &adjust_[static_cast<size_t>(adjusted_[static_cast<size_t>(r)])];
  };
  if (query.arc_values)
    for (const auto& [arc, v] : *query.arc_values)
      if (std::vector<double>* e = extras(arc)) (*e)[static_cast<size_t>(arc.position)] += v;
  if (query.closed)
    for (const auto& [arc, shut] : *query.closed)
      if (std::vector<double>* e = extras(arc); e && shut) (*e)[static_cast<size_t>(arc.position)] = kClosed;

  // The extra row past the last stays zero: with no rows left, nothing more is gained.
  table_.assign((n + 1) * w, 0.0);
  double cells = 0.0;
  for (size_t r = n; r-- > 0;) {
    const int64_t size = job.types[static_cast<size_t>(rows[r])].size;
    const int64_t limit = (*query.limits)[r];
    const double* next = &table_[(r + 1) * w];
    double* here = &table_[r * w];
    for (int64_t x = 0; x <= capacity; ++x) {
      double best = next[x];
      double sum = 0.0;
      int64_t at = x;
      // With capacity 10 and sizes 5 and 3 worth 5 and 3.5, two copies each, the first row at x =
      // 0 compares skipping (7), one copy (5 + 3.5) and two (10).
      for (int64_t k = 1; k <= limit && at + size <= capacity; ++k, at += size) {
        const double v = ArcValue(r, at);
        // Copies lie back to back, so a closed arc also rules out the larger counts from x: with
        // size 3 and x = 2, closing position 5 leaves one copy.
        if (v == kClosed) break;
        sum += v;
        best = std::max(best, sum + next[at + size]);
        cells += 1.0;
      }
      here[x] = best;
      cells += 1.0;
    }
  }
  work += cells;

  // The best pattern, then the best starting with each row.
  out.best = table_[0];
  out.patterns.clear();
  out.worth.clear();
  std::vector<std::pair<double, size_t>> starts;  // (value, row)
  for (size_t r = 0; r < n; ++r) {
    const int64_t size = job.types[static_cast<size_t>(rows[r])].size;
    // Starts at -inf, not 0, so a row whose first copy is closed or does not fit offers no
    // pattern, even when `wanted` is negative.
    double sum = 0.0, best = kClosed;
    int64_t at = 0;
    for (int64_t k = 1; k <= (*query.limits)[r] && at + size <= capacity; ++k, at += size) {
      const double v = ArcValue(r, at);
      if (v == kClosed) break;
      sum += v;
      best = std::max(best, sum + table_[(r + 1) * w + static_cast<size_t>(at + size)]);
    }
    if (best > wanted) starts.push_back({best, r});
  }
  // Falling value, ties by row: deterministic.
  std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int64_t> counts;
  for (const auto& [value, r] : starts) {
    if (out.patterns.size() >= most) break;
    counts.assign(n, 0);
    Trace(r, 0, counts);
    if (std::find(out.patterns.begin(), out.patterns.end(), counts) != out.patterns.end()) continue;
    out.patterns.push_back(counts);
    out.worth.push_back(value);
  }
}

// Follows the table from (row, position): the first row lays its best
// number of copies, at least one, the later rows their best number.
void ArcPricing::Trace(size_t row, int64_t position, std::vector<int64_t>& counts) const {
  const CuttingJob& job = *query_->job;
  const size_t n = query_->rows->size();
  const size_t w = static_cast<size_t>(width_);
  const int64_t capacity = width_ - 1;
  bool first = true;
  for (size_t r = row; r < n; ++r) {
    const int64_t size = job.types[static_cast<size_t>((*query_->rows)[r])].size;
    const double* next = &table_[(r + 1) * w];
    // Starting from -inf rules out skipping the first row: its first copy beats that, as Price
    // lists only rows where one can be laid.
    double best = first ? kClosed : next[position];
    int64_t take = 0;
    double sum = 0.0;
    int64_t at = position;
    for (int64_t k = 1; k <= (*query_->limits)[r] && at + size <= capacity; ++k, at += size) {
      const double v = ArcValue(r, at);
      if (v == kClosed) break;
      sum += v;
      // Strictly greater, so equal values keep the fewest copies.
      if (sum + next[at + size] > best) {
        best = sum + next[at + size];
        take = k;
      }
    }
    first = false;
    counts[r] = take;
    position += take * size;
  }
}

}  // namespace segra
