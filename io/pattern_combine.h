#pragma once
// Fewer patterns by combining them: the bins of k patterns (k = 2, 3, 4) of
// one stock give up their pieces, and a small exact search lays those pieces
// out again on as many bins with at most k - 1 patterns the other bins do
// not have already (the others' patterns come free). Every bin stays full of
// the same pieces in all, so the pieces and leftover in all are unchanged;
// only their split over the bins differs. The rebuild's repairs and chains
// move pieces one pattern at a time; this reaches splits in which every bin
// of several patterns changes at once.

#include <cstdint>
#include <vector>

#include "laid_bins.h"

namespace segra::io {

// Tries the bins of the rarest patterns together (those of one bin, of up to
// two, ... four), then pairs, triples and quadruples of patterns, the rarest
// first, again after each success; true when `bins` changed, with fewer
// patterns.
// `work` grows by the searches' nodes; no new combination is tried once it
// reaches `budget`.
bool CombinePatterns(std::vector<Bin>& bins, const BinRoom& room, int64_t budget, int64_t& work);

}  // namespace segra::io
