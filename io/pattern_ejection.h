#pragma once
// Fewer patterns by ejection chains: every bin of one pattern gives up its
// pieces, and each piece is placed in a pattern other bins have already. A
// pattern short of a piece takes over a bin that holds it; that bin's pieces
// join those still to place. The chain ends when every piece is placed on
// exactly the bins set free, the last of them possibly cut as one new pattern
// (once or more, the pieces left split evenly). It is kept when the layout
// then has fewer patterns: the pattern given up is gone, and so must be
// another when a new one is cut. The rebuild's steps move pieces for one
// pattern at a time; a chain reaches pieces two or more patterns away.

#include <cstdint>
#include <vector>

#include "laid_bins.h"

namespace segra::io {

// Tries every pattern, the rarest first, again after each success; true when
// `bins` changed, with fewer patterns. `work` grows by the search's nodes; no
// new chain starts once it reaches `budget`.
bool EjectPatterns(std::vector<Bin>& bins, const BinRoom& room, int64_t budget, int64_t& work);

}  // namespace segra::io
