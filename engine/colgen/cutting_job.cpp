#include "colgen/cutting_job.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

#include "bounds/least_size.h"
#include "bounds/overlap_levels.h"
#include "segra_input.h"
#include "strategies/run_strategies.h"

namespace segra {

namespace {

// Mitred sizes in sixteenths of the unit: a mitred joint rarely saves a whole
// number of units (60 - 4 / sin 45 = 54.34 at a profile of 60 and a saw of
// 4), and rounding every piece down a whole unit lets the pricing offer many
// patterns a hair too long to cut. Sixteenths leave 0.03 a joint there.
constexpr int32_t kMitreScale = 16;

}  // namespace

bool BuildCuttingJob(const TSegraInput& engine, const part1d_array& P, const stock1d_array& K, CuttingJob& job) {
  job = CuttingJob{};
  const bool by_cost = engine.objective == 1;
  // Kinds keyed by (length, cost): under least waste every bar costs its length.
  std::map<std::pair<int32_t, double>, int32_t> kind_of;
  int32_t longest = 0;
  for (int32_t k = 0; k < K.count; ++k) {
    const stock1d& s = K[k];
    if (s.length < 1) continue;
    longest = std::max(longest, s.length);
    kind_of.emplace(std::make_pair(s.length, by_cost ? s.cost : static_cast<double>(s.length)), 0);
  }
  job.mitred = !AllSquareCut(P);
  // Mitred pieces: the kinds are split by overlap level as the bound's are
  // (bounds/overlap_levels.h), so that a bar of square pieces keeps its
  // whole capacity while a pattern with a mitred piece gets the capacity its
  // largest overlap leaves; the copies of a kind share its bars.
  std::vector<double> overlaps;
  if (job.mitred)
    for (int32_t i = 0; i < P.count; ++i)
      if (P[i].length >= 1 && P[i].length <= longest) overlaps.push_back(PieceOverlap(engine, P[i]));
  OverlapLevels levels;
  if (job.mitred) levels = LevelsOf(overlaps);
  for (auto& [key, k] : kind_of) {
    k = static_cast<int32_t>(job.kinds.size());
    StockKind kind;
    kind.length = key.first;
    kind.capacity = job.mitred ? Capacity(engine, key.first, kMitreScale) : int64_t{key.first} + engine.saw_width;
    kind.cost = key.second;
    if (levels.overlaps.size() <= 1) {
      if (levels.overlaps.size() == 1) kind.capacity = CapacityBelowOverlap(engine, key.first, levels.overlaps[0], kMitreScale);
      job.kinds.push_back(kind);
      continue;
    }
    for (size_t l = 0; l < levels.overlaps.size(); ++l) {
      kind.capacity = CapacityBelowOverlap(engine, key.first, levels.overlaps[l], kMitreScale);
      kind.max_level = static_cast<int32_t>(l);
      kind.share = l == 0 ? -1 : k;
      job.kinds.push_back(kind);
    }
  }
  for (int32_t k = 0; k < K.count; ++k) {
    const stock1d& s = K[k];
    if (s.length < 1) continue;
    const int32_t root = kind_of[{s.length, by_cost ? s.cost : static_cast<double>(s.length)}];
    for (size_t j = static_cast<size_t>(root); j < job.kinds.size(); ++j) {
      if (j > static_cast<size_t>(root) && job.kinds[j].share != root) break;
      job.kinds[j].records.push_back(k);
    }
  }

  // Types by falling size, then length and angles; pieces of a type are
  // alike in everything a bar sees.
  using TypeKey = std::tuple<int64_t, int32_t, double, double>;
  std::map<TypeKey, int32_t, std::greater<TypeKey>> type_of;
  std::vector<TypeKey> key_of(static_cast<size_t>(std::max(P.count, 0)));
  for (int32_t i = 0; i < P.count; ++i) {
    const part1d& piece = P[i];
    if (piece.length < 1 || piece.length > longest) continue;
    int64_t size = int64_t{piece.length} + engine.saw_width;
    if (job.mitred && !PieceSize(engine, piece, size, kMitreScale)) return false;
    const TypeKey key = job.mitred ? TypeKey{size, piece.length, piece.angle1, piece.angle2}
                                   : TypeKey{size, piece.length, 90.0, 90.0};
    key_of[static_cast<size_t>(i)] = key;
    type_of.emplace(key, 0);
  }
  for (auto& [key, t] : type_of) {
    t = static_cast<int32_t>(job.types.size());
    PieceType type;
    type.size = std::get<0>(key);
    type.length = std::get<1>(key);
    type.angle1 = std::get<2>(key);
    type.angle2 = std::get<3>(key);
    if (job.mitred) {
      part1d like;
      like.angle1 = type.angle1;
      like.angle2 = type.angle2;
      type.level = levels.Of(PieceOverlap(engine, like));
    }
    job.types.push_back(type);
  }
  for (int32_t i = 0; i < P.count; ++i) {
    if (P[i].length < 1 || P[i].length > longest) continue;
    job.types[static_cast<size_t>(type_of[key_of[static_cast<size_t>(i)]])].pieces.push_back(i);
    job.total_length += P[i].length;
  }
  job.rules.max_count = std::max(engine.max_parts_per_bar, 0);
  if (!job.mitred && (engine.forbidden_leftover_min != 0 || engine.forbidden_leftover_max != 0)) {
    // capacity - size is the room after the last piece, one cut more than
    // the bar's waste once it holds a cut (room r >= w: waste r - w), and
    // waste 0 below that. Shifting the window by a cut makes room r allowed
    // exactly when waste is: r <= min + w <=> waste <= min (r < w gives
    // waste 0, allowed as min >= 0), r >= max + w <=> waste >= max.
    job.rules.window_min = int64_t{engine.forbidden_leftover_min} + engine.saw_width;
    job.rules.window_max = int64_t{engine.forbidden_leftover_max} + engine.saw_width;
  }

  job.cost_unit = CostUnit(job.kinds);
  return !job.types.empty() && !job.kinds.empty();
}

// Costs with few decimals (every length, and stock costs such as 24.5)
// round bounds up: every plan's cost is a whole number of 10^-k and of their
// common divisor. Free bars add nothing to a plan's cost and leave the unit
// as it is.
double CostUnit(const std::vector<StockKind>& kinds) {
  for (double scale = 1.0; scale <= 1e4; scale *= 10.0) {
    int64_t unit = 0;
    bool whole = true;
    for (const StockKind& kind : kinds) {
      const double c = kind.cost * scale;
      if (!(c >= 0.0) || c > 1e15 || std::fabs(c - std::round(c)) > 1e-9 * std::max(1.0, c)) {
        whole = false;
        break;
      }
      unit = std::gcd(unit, static_cast<int64_t>(std::round(c)));
    }
    if (whole) return static_cast<double>(unit) / scale;
  }
  return 0.0;
}

}  // namespace segra
