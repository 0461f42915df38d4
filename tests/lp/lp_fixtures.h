/*
 * Builds the pattern lists and merged groups that the LP tests feed to the solver, and reads
 * quantities and counts back as plain vectors that can be compared with expected values. Patterns
 * and groups are matched by position, so counts must follow the order of the piece groups.
 */
#pragma once
// Small builders for the LP strategy's tests.

#include <memory>
#include <vector>

#include "lp/merged.h"
#include "records.h"

namespace segra::lptest {

// A list of patterns, each given by its counts per piece group (and
// optionally its stock group).
inline TActivityList Patterns(const std::vector<std::vector<int>>& counts,
                              const std::vector<int>& stock = {}) {
  TActivityList list;
  for (size_t j = 0; j < counts.size(); ++j) {
    auto a = std::make_unique<TActivity>(static_cast<int32_t>(counts[j].size()));
    for (size_t k = 0; k < counts[j].size(); ++k) a->counts[k] = counts[j][k];
    // A stock list shorter than the patterns is allowed; the patterns past its end use stock group
    // 0.
    a->stock = j < stock.size() ? stock[j] : 0;
    // The list takes ownership, so the pointer is empty after this.
    list.Append(std::move(a));
  }
  return list;
}

inline std::vector<double> Quantities(const TActivityList& list) {
  std::vector<double> q;
  for (const auto& a : list) q.push_back(a->quantity);
  return q;
}

inline std::vector<std::vector<int>> CountsOf(const TActivityList& list) {
  std::vector<std::vector<int>> out;
  for (const auto& a : list) out.emplace_back(a->counts.begin(), a->counts.end());
  return out;
}

// Merged piece groups {length, count} with consecutive firsts.
inline part1d_array_merged PieceGroups(const std::vector<std::pair<int, int>>& groups) {
  part1d_array_merged m;
  m.Allocate(static_cast<int32_t>(groups.size()));
  // Running total of the counts before each group: {7, 5}, {2, 5} get firsts 0 and 5.
  int first = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    m[static_cast<int32_t>(i)] = part1d_group{groups[i].first, groups[i].second, first};
    first += groups[i].second;
  }
  return m;
}

struct StockRow {
  int length;
  int count;
  double cost;
};

inline stock1d_array_merged StockGroups(const std::vector<StockRow>& groups) {
  stock1d_array_merged k;
  k.Allocate(static_cast<int32_t>(groups.size()));
  int first = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    k[static_cast<int32_t>(i)] =
        stock1d_group{groups[i].length, groups[i].count, groups[i].cost, first};
    first += groups[i].count;
  }
  return k;
}

}  // namespace segra::lptest
