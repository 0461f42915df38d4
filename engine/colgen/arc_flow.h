#pragma once
// Patterns seen as paths of the arc-flow model: the pieces of a pattern laid
// in rising type order (falling size) from the bar's start, each piece an
// arc (kind, type, position where it starts). Every pattern has exactly one
// such path and every path of the kind's positions is a pattern, so a
// fractional plan (copies by pattern) gives a flow on the arcs, and an
// integral flow gives a plan of as many bars (DecomposeFlow). Branching on an
// arc's flow therefore splits the plans without losing one, and the pricing
// can keep to the split by valuing (or forbidding) single arcs.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "colgen/cutting_job.h"
#include "colgen/pattern_pool.h"

namespace segra {

struct Arc {
  int32_t kind = 0;
  int32_t type = 0;
  int64_t position = 0;  // in the job's sizes, from the bar's start
  auto operator<=>(const Arc&) const = default;
};

// The bars of one stock kind as a branch sees them: every pattern of the
// kind starts with one of its arcs at position 0, so their flow is the
// kind's bar count. A key no pattern's arcs ever equal (type -1).
inline Arc KindBars(int32_t kind) { return Arc{kind, -1, -1}; }
inline bool IsKindBars(const Arc& arc) { return arc.type < 0; }

// A branching decision: the flow on `arc` lies in [low, high].
struct ArcBound {
  Arc arc;
  int64_t low = 0;
  int64_t high = INT64_MAX;
};

// The arcs of pattern `p`, in laying order.
void ArcsOf(const CuttingJob& job, const Pattern& p, std::vector<Arc>& arcs);

// The flow of (pattern number, copies) columns, by arc.
std::map<Arc, double> ArcFlows(const CuttingJob& job, const PatternPool& pool,
                               const std::vector<std::pair<int32_t, double>>& columns);

// The arc to branch on: a fractional flow nearest the bar's start (the
// first pieces decide most), then the most fractional, then the lowest
// kind and type. False when every flow is whole (within `tolerance`).
bool ChooseBranchArc(const std::map<Arc, double>& flows, double tolerance, Arc& chosen, double& flow);

// A whole flow (values rounded) as bars: (pattern, copies), patterns added
// to `pool`. Each path starts at position 0 and follows arcs with flow left,
// the lowest kind, type and position first; a path ends where no arc with
// flow leaves its position.
std::vector<std::pair<int32_t, int32_t>> DecomposeFlow(const CuttingJob& job, const std::map<Arc, double>& flows,
                                                       PatternPool& pool);

}  // namespace segra
