#pragma once
// The fixed orders in which the strategies walk the stock and the pieces, and
// the record sorts that make them.

#include <cstdint>
#include <vector>

#include "records.h"

namespace segra {

class Engine;

// Fills the working stock orderings from the engine's stock list S and puts the
// working piece list P in the order the strategies expect:
//   K0: group ascending, length ascending, cost ascending;
//   K1: group ascending, length descending, cost ascending;
//   K2: group ascending, cost ascending, length ascending (objective 1 only);
//   K3: group ascending, cost per unit of length ascending, length ascending
//       (objective 1 only);
//   P:  group ascending, length descending (objective 2: value descending).
// Under objectives 0 and 2 the costs in K0 and K1 are the bar lengths.
//
// P must arrive sorted by length ascending. Stock bars shorter than every piece
// are dropped, and so are pieces longer than every bar and pieces shorter than
// 1 (they can never be cut); at most count(P) bars of one kind are kept. Dropped
// records stay in the arrays' storage behind `count`. K0 and K1 (and K2, K3
// under objective 1) must hold at least count(S) records; K2 and K3 are left
// untouched otherwise. Sets engine.State().same_group, same_stock_cost and same_value.
void BuildOrderings(Engine& engine, const stock1d_array& S, stock1d_array& K0, stock1d_array& K1,
                    stock1d_array& K2, stock1d_array& K3, part1d_array& P, double eps);

// The record sorts. Each sorts items[lo..hi] (inclusive) with the engine's
// Hoare-partition quicksort, so records equal in every key end in the order that
// procedure gives; later steps rely on exactly that order. Stock costs are
// compared with CompareValue(a, b, eps); piece values exactly.

// group ascending, length descending.
void SortPartsByGroupLength(std::vector<part1d>& items, int32_t lo, int32_t hi);
// group ascending, value descending.
void SortPartsByGroupValue(std::vector<part1d>& items, int32_t lo, int32_t hi);
// length descending, cost ascending.
void SortStockByLengthDesc(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps);
// group ascending, length ascending, cost ascending.
void SortStockByGroupLength(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps);
// group ascending, length descending, cost ascending.
void SortStockByGroupLengthDesc(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps);
// group ascending, cost ascending, length ascending.
void SortStockByGroupCost(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps);
// group ascending, cost / length ascending, length ascending.
void SortStockByGroupCostRate(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps);

}  // namespace segra
