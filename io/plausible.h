#pragma once
// Jobs the engine can take but that are most likely mistakes: a setting typed
// in the wrong unit or into the wrong field.

#include <vector>

#include "plan.h"

namespace segra::io {

// Refuses (false, `error` set with the file and the field) what cannot be
// meant and adds to `warnings` what could be:
//   - a kerf as long as the shortest bar less the trim: refused, no cut fits
//     (a trim as long as a bar is refused by ValidateProblem already);
//   - a profile height above the longest piece: refused when a piece is
//     mitred (the overlap of its cuts would pass its length), warned when
//     every piece is square (the height then changes nothing).
// Call on a problem that passed ValidateProblem.
bool CheckPlausible(const Problem& problem, std::vector<InputError>& warnings, InputError& error);

}  // namespace segra::io
