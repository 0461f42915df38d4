#pragma once
// Repeated patterns where bars are full to the last millimetre or nearly:
// there, moving a piece between two bars rarely works, as the pieces it
// would swap with must have its length. Instead, a pattern is cut twice or
// more from the pieces left, and a search packs all the other pieces anew
// into the bins left, each bin leaving at most the room the others can
// spare. Pattern after pattern, as long as a packing of the rest is found;
// each packing found is a complete layout. For layouts of few bins of one
// stock.

#include <cstdint>
#include <vector>

#include "laid_bins.h"

namespace segra::io {

// `known`: patterns of the stock's other bins, which these bins may take at
// no cost, one bin of them or more. True when `bins` changed, with fewer
// patterns not among `known`. `work` grows by the searches' nodes; no new
// pattern is tried once it reaches `budget`.
bool RepeatByRepacking(std::vector<Bin>& bins, const BinRoom& room, const std::vector<Items>& known, int64_t budget,
                       int64_t& work);

}  // namespace segra::io
