#pragma once
// The angle-adjusted copy of a piece list: square-cut pieces whose lengths
// carry what their oblique saw cuts and joints consume along the bar.

#include "records.h"

namespace segra {

class TSegraInput;

// The smallest cut angle of a piece in (0, 90], compared with tolerance eps;
// 90 when both ends are square.
double SmallestCutAngle(const part1d& piece, double eps);

// A = one square-cut record per record of P, in order, each lengthened by the
// extra material of its most oblique saw cut (rounded up to a whole unit) and
// by the joint allowance. The square-cut strategies can then plan A; its bars
// are re-evaluated with the true angles afterwards.
void BuildAdjustedCopy(const TSegraInput& engine, const part1d_array& P, part1d_array& A);

}  // namespace segra
