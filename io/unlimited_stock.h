#pragma once
// Stock lines without a count: "as many bars as the job needs".

#include <cstdint>
#include <string_view>
#include <vector>

#include "plan.h"

namespace segra::io {

// The words a stock quantity may be written as for such a line (besides a
// blank CSV cell or a JSON null): "*" and "unlimited", in any case.
bool IsUnlimitedQuantity(std::string_view text);

// Bars of one stock length that any plan of these pieces can use: every cut
// bar holds at least one piece, and only pieces no longer than the bar less
// the trim go on it, so a plan never cuts more bars of the length than there
// are such pieces (counted with their quantities). At least 1, and at most
// kMaxRecords.
int32_t BarsAnyPlanCanUse(const std::vector<PieceSpec>& pieces, int32_t stock_length, int32_t trim);

// Sets the quantity of every unlimited stock line to BarsAnyPlanCanUse.
// Readers of whole jobs call it; after reading a stock CSV on its own, or
// after changing the pieces or the trim, call it again.
void ResolveUnlimitedStock(Problem& problem);

}  // namespace segra::io
