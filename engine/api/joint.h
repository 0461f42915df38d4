#pragma once
/// \file
/// What lies between two neighbouring pieces on a bar, as a plan reports it.

#include "api/options.h"

namespace segra {

/// The material between a piece and the next one on a bar, measured along
/// the bar: the piece after starts kerf - overlap + allowance after the one
/// before ends.
struct Joint {
  double kerf = 0.0;       ///< the saw cut, longer when slanted
  double overlap = 0.0;    ///< length the two pieces share where their mitre cuts nest
  double allowance = 0.0;  ///< Options::joint_allowance where the two cuts' angles differ
};

/// The joint between a piece whose trailing cut is at `trailing` degrees and
/// the next, whose leading cut is at `leading` degrees (effective angles, as
/// CutPiece holds them), the way the engine's fill measures it.
Joint JointBetween(double trailing, double leading, const Options& options);

}  // namespace segra
