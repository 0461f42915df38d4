#include "singlebar/single_bar_optimization.h"

namespace segra {

TSingleBarOptimization::TSingleBarOptimization(TRandom* random)
    : random_(random ? random : &own_random_) {}

}  // namespace segra
