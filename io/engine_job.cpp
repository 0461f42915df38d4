#include "engine_job.h"

namespace segra::io {

segra::Job JobOf(const Problem& problem) {
  segra::Job job;
  for (const PieceSpec& p : problem.pieces)
    job.pieces.push_back({p.length, p.quantity, p.angle1, p.angle2, p.label, p.group, p.value, p.material, p.order});
  for (const StockSpec& t : problem.stock)
    job.stock.push_back({t.length, t.quantity, t.unlimited, t.cost, t.group, t.label, t.material});
  return job;
}

segra::Options OptionsOf(const Settings& s) {
  segra::Options o;
  o.kerf = s.kerf;
  o.profile_height = s.profile_height;
  o.trim = s.trim;
  o.min_remnant = s.min_remnant;
  o.joint_allowance = s.joint_allowance;
  o.objective = static_cast<segra::Objective>(s.objective);
  o.effort = s.effort;
  o.seed = s.seed;
  o.improve = s.improve;
  o.time_limit = s.time_limit;
  o.max_pieces_per_bar = s.max_pieces_per_bar;
  o.forbidden_leftover_min = s.forbidden_leftover_min;
  o.forbidden_leftover_max = s.forbidden_leftover_max;
  o.tolerance = s.tolerance;
  o.allow_mirrored = s.allow_mirrored;
  o.allow_reversed = s.allow_reversed;
  o.allow_swapped = s.allow_swapped;
  o.length_search_min = s.length_search_min;
  o.length_search_max = s.length_search_max;
  o.length_search_step = s.length_search_step;
  return o;
}

}  // namespace segra::io
