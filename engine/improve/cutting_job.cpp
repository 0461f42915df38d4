/*
 * Merges equal stock into kinds and equal pieces into types. Each side takes two passes over its
 * list: the first collects the distinct keys in a sorted map, whose order then gives the indices,
 * and the second files every position under its index. Stock goes first, because its longest bar
 * decides which pieces are kept.
 */
#include "improve/cutting_job.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "segra.h"

namespace segra {

bool BuildCuttingJob(const TSegra& engine, const part1d_array& P, const stock1d_array& K, CuttingJob& job) {
  job = CuttingJob{};
  const bool by_cost = engine.objective == 1;
  // Kinds keyed by (length, cost): under least waste every bar costs its length.
  std::map<std::pair<int32_t, double>, int32_t> kind_of;
  int32_t longest = 0;
  for (int32_t k = 0; k < K.count; ++k) {
    const stock1d& s = K[k];
    if (s.length < 1) continue;
    longest = std::max(longest, s.length);
    // The 0 is a placeholder until the loop below numbers the keys; a repeated key changes
    // nothing.
    kind_of.emplace(std::make_pair(s.length, by_cost ? s.cost : static_cast<double>(s.length)), 0);
  }
  for (auto& [key, k] : kind_of) {
    k = static_cast<int32_t>(job.kinds.size());
    StockKind kind;
    kind.length = key.first;
    // With saw width 3, a bar of 100 holds 103, which pieces of 47 and 50 fill exactly as 50 + 53.
    kind.capacity = int64_t{key.first} + engine.saw_width;
    kind.cost = key.second;
    job.kinds.push_back(kind);
  }
  for (int32_t k = 0; k < K.count; ++k) {
    const stock1d& s = K[k];
    if (s.length < 1) continue;
    job.kinds[static_cast<size_t>(kind_of[{s.length, by_cost ? s.cost : static_cast<double>(s.length)}])]
        .records.push_back(k);
  }

  std::map<int32_t, int32_t, std::greater<int32_t>> type_of;  // by length, longest first
  for (int32_t i = 0; i < P.count; ++i)
    if (P[i].length >= 1 && P[i].length <= longest) type_of.emplace(P[i].length, 0);
  for (auto& [length, t] : type_of) {
    t = static_cast<int32_t>(job.types.size());
    PieceType type;
    type.length = length;
    type.size = int64_t{length} + engine.saw_width;
    job.types.push_back(type);
  }
  for (int32_t i = 0; i < P.count; ++i) {
    if (P[i].length < 1 || P[i].length > longest) continue;
    job.types[static_cast<size_t>(type_of[P[i].length])].pieces.push_back(i);
    job.total_length += P[i].length;
  }

  // Whole costs (every length, and whole stock costs) round bounds up.
  int64_t unit = 0;
  // gcd(0, x) is x, so costs 400 and 600 give 400, then 200. One fractional cost, or one outside 1
  // to 1e15, resets the unit to 0.
  for (const StockKind& kind : job.kinds) {
    if (kind.cost != std::floor(kind.cost) || kind.cost < 1.0 || kind.cost > 1e15) {
      unit = 0;
      break;
    }
    unit = std::gcd(unit, static_cast<int64_t>(kind.cost));
  }
  job.cost_unit = static_cast<double>(unit);
  return !job.types.empty() && !job.kinds.empty();
}

}  // namespace segra
