/*
 * Turns weighted patterns into flows on arcs, and whole flows back into bars. ArcFlows lays out
 * each column's pattern with ArcsOf and adds its copies arc by arc; ChooseBranchArc picks a
 * fractional arc from such a map; DecomposeFlow takes a rounded flow apart path by path and
 * returns pool ids with their copies.
 */
#include "colgen/arc_flow.h"

#include <algorithm>
#include <cmath>

namespace segra {

void ArcsOf(const CuttingJob& job, const Pattern& p, std::vector<Arc>& arcs) {
  arcs.clear();
  int64_t position = 0;
  // Positions follow the order of `counts`: copies of sizes 5, 5 and 3 give arcs at 0, 5 and 10.
  for (const auto& [type, copies] : p.counts) {
    const int64_t size = job.types[static_cast<size_t>(type)].size;
    for (int32_t c = 0; c < copies; ++c) {
      arcs.push_back({p.kind, type, position});
      position += size;
    }
  }
}

std::map<Arc, double> ArcFlows(const CuttingJob& job, const PatternPool& pool,
                               const std::vector<std::pair<int32_t, double>>& columns) {
  std::map<Arc, double> flows;
  std::vector<Arc> arcs;
  for (const auto& [id, x] : columns) {
    ArcsOf(job, pool[id], arcs);
    for (const Arc& a : arcs) flows[a] += x;
  }
  return flows;
}

bool ChooseBranchArc(const std::map<Arc, double>& flows, double tolerance, Arc& chosen, double& flow) {
  bool found = false;
  double chosen_distance = 0.0;
  for (const auto& [arc, f] : flows) {
    // Distance to the nearest whole number: flows of 2.1 and 2.9 both count 0.1, so noise on
    // either side of a whole flow stays within the tolerance.
    const double fraction = f - std::floor(f);
    const double distance = std::min(fraction, 1.0 - fraction);
    if (distance <= tolerance) continue;
    // The map runs by rising kind, type and position, so a tie keeps the earlier arc; the 1e-9
    // margin stops rounding noise from breaking ties.
    const bool better = !found || arc.position < chosen.position ||
                        (arc.position == chosen.position && distance > chosen_distance + 1e-9);
    if (better) {
      found = true;
      chosen = arc;
      flow = f;
      chosen_distance = distance;
    }
  }
  return found;
}

std::vector<std::pair<int32_t, int32_t>> DecomposeFlow(const CuttingJob& job, const std::map<Arc, double>& flows,
                                                       PatternPool& pool) {
  // Flow left on the arcs leaving each (kind, position), by type.
  std::map<std::pair<int32_t, int64_t>, std::map<int32_t, int64_t>> out;
  for (const auto& [arc, f] : flows) {
    const int64_t whole = std::llround(f);
    if (whole > 0) out[{arc.kind, arc.position}][arc.type] = whole;
  }
  std::vector<std::pair<int32_t, int32_t>> bars;
  for (size_t kind = 0; kind < job.kinds.size(); ++kind) {
    const std::pair<int32_t, int64_t> start{static_cast<int32_t>(kind), 0};
    for (;;) {
      auto first = out.find(start);
      if (first == out.end() || first->second.empty()) break;
      Pattern p;
      p.kind = static_cast<int32_t>(kind);
      std::pair<int32_t, int64_t> at = start;
      for (;;) {
        auto it = out.find(at);
        if (it == out.end() || it->second.empty()) break;
        auto arc = it->second.begin();
        const int32_t type = arc->first;
        // Each step uses up one unit of flow, so the loops end. A type with none left must be
        // erased, because the emptiness tests above take any entry as flow still to follow.
        if (--arc->second == 0) it->second.erase(arc);
        if (!p.counts.empty() && p.counts.back().first == type) ++p.counts.back().second;
        else p.counts.push_back({type, 1});
        at.second += job.types[static_cast<size_t>(type)].size;
      }
      std::sort(p.counts.begin(), p.counts.end());
      // Equal types laid apart by the path come together again.
      std::vector<std::pair<int32_t, int32_t>> merged;
      for (const auto& c : p.counts) {
        if (!merged.empty() && merged.back().first == c.first) merged.back().second += c.second;
        else merged.push_back(c);
      }
      p.counts = std::move(merged);
      const int32_t id = pool.Add(p);
      // Several paths can yield the same pattern id; they become one entry with more copies.
      auto known = std::find_if(bars.begin(), bars.end(), [&](const auto& b) { return b.first == id; });
      if (known != bars.end()) ++known->second;
      else bars.push_back({id, 1});
    }
  }
  return bars;
}

}  // namespace segra
