#pragma once
// The least length of a bar a piece can ever take, and the capacity that
// goes with it: the sizes of pieces that fit a bar together add up to at most
// the bar's capacity, whatever their order and orientation. Valid for mitred
// pieces too, so the sizes serve every bound and every pricing relaxation.

#include <cstdint>

#include "records.h"

namespace segra {

class TSegra;

// False when overlaps might take the whole piece (size < 1).
bool PieceSize(const TSegra& engine, const part1d& piece, int64_t& size);

int64_t Capacity(const TSegra& engine, int32_t length);

}  // namespace segra
