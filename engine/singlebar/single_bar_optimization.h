#pragma once
// The single-bar optimiser: fills one bar from a list of candidate pieces.

namespace segra {

class TSingleBarOptimization {
 public:
};

}  // namespace segra
