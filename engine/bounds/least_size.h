#pragma once
// The least length of a bar a piece can ever take, and the capacity that
// goes with it: the sizes of pieces that fit a bar together add up to at most
// the bar's capacity, whatever their order and orientation. Valid for mitred
// pieces too, so the sizes serve every bound and every pricing relaxation.

#include <cstdint>

#include "records.h"

namespace segra {

class TSegraInput;

// False when overlaps might take the whole piece (size < 1). `scale` > 1
// counts sizes and capacities in 1/scale of the unit: rounding them then
// loosens the relaxation less.
bool PieceSize(const TSegraInput& engine, const part1d& piece, int64_t& size, int32_t scale = 1);

int64_t Capacity(const TSegraInput& engine, int32_t length, int32_t scale = 1);

// The overlap PieceSize takes off `piece` (0 for square pieces): no joint of
// the piece saves more bar length than this against a square cut, the
// overlap less the slanted cut's extra saw counted (see the .cpp).
double PieceOverlap(const TSegraInput& engine, const part1d& piece);

// The capacity of a bar of `length` for patterns none of whose pieces has an
// overlap above `overlap`, one of them exactly that: a bar's joints overlap
// at most the sum of its pieces' overlaps but the largest, so such pieces
// fit together only when their sizes add up to at most this.
int64_t CapacityBelowOverlap(const TSegraInput& engine, int32_t length, double overlap, int32_t scale = 1);

}  // namespace segra
