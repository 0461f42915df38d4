#include "segra.h"

namespace segra {

// Interim run: plans nothing yet. Every piece is reported unplaced and
// OnFinish is raised, as for a problem with no usable stock.
void TSegra::Optimize() {
  idle = false;
  solution.SetCounts(stock.count, parts.count, stock.count, parts.count);
  solution.Reset();
  idle = true;
  Raise(OnFinish);
  solution.Clear();
  length_search_min = 0;
  length_search_max = 0;
  length_search_step = 1;
}

}  // namespace segra
