/*
 * Copies a problem's pieces and stock lines one by one, in order, into the engine's job, and
 * narrows settings to the engine's options by implicit conversion.
 */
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

segra::Options OptionsOf(const Settings& s) { return s; }

}  // namespace segra::io
