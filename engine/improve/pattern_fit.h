#pragma once
// Whether a pattern can be cut from a bar of a stock kind as it stands: the
// piece limit, the forbidden leftover window and, for mitred pieces, an order
// and orientations in which the angle-aware fill of the single-bar optimiser
// lays every piece with the true geometry. The pricing sees mitred pieces only
// at the least length they can take, so its patterns are checked here before
// they become columns.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"
#include "records.h"

namespace segra {

class Engine;

class PatternFit {
 public:
  PatternFit(Engine& engine, const CuttingJob& job, const part1d_array& P);

  // Pattern `id` of `pool` on a bar of kind `kind`. Remembered.
  bool Allows(const PatternPool& pool, int32_t id, int32_t kind);
  // Pool numbers of the patterns priced for `kind` that Allows refused on it.
  const std::vector<int32_t>& Refused(int32_t kind) const { return refused_[static_cast<size_t>(kind)]; }

  // Mitred pieces: for a pattern Allows accepted on `kind`, the cutting
  // order and orientations that consume least among those tried, one
  // placement per piece with `part` = its type.
  const std::vector<PartPlacement>& Layout(int32_t id, int32_t kind) const {
    return layouts_.at(std::make_pair(id, kind));
  }

 private:
  bool Check(const Pattern& pattern, int32_t kind, std::vector<PartPlacement>& laid);
  bool Lay(const Pattern& pattern, int32_t kind, std::vector<PartPlacement>& laid, double& used);

  Engine& engine_;
  const CuttingJob& job_;
  const part1d_array& P_;
  std::map<std::pair<int32_t, int32_t>, bool> known_;  // (pattern, kind)
  std::vector<std::vector<int32_t>> refused_;           // by kind
  std::map<std::pair<int32_t, int32_t>, std::vector<PartPlacement>> layouts_;
  std::vector<int32_t> order_;
  std::vector<PartPlacement> placements_;
};

}  // namespace segra
