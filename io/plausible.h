#pragma once
// Jobs the engine can take but that are most likely mistakes: a setting typed
// in the wrong unit or into the wrong field, a piece that cannot be cut.

#include <vector>

#include "plan.h"

namespace segra::io {

// Refuses (false, `error` set with the file, the line and the field) a piece
// no saw can cut from the profile:
//   - a profile height above the longest piece when a piece is mitred (the
//     overlap of its cuts would pass its length): said of the setting;
//   - a piece whose two end cuts cross inside the profile height. Both angles
//     are measured on the piece's long side, so the opposite side is
//     length - height * |cot(angle1) + cot(angle2)| long; below 0 the cuts
//     cross (1000 long at 1 and 1 degrees on a profile of 60 needs 6875).
//     Cuts that slant the same way (45 and 135) stay parallel and never cross.
// ValidateProblem words the engine's refusal of such a job with it (the
// angles and lengths in the job's unit), so every reader of a job (the tool,
// the page, the Python module) refuses it alike.
bool CheckPieceShapes(const Problem& problem, InputError& error);

// Refuses what cannot be meant and adds to `warnings` what could be:
//   - a kerf as long as the shortest bar less the trim: refused, no cut fits
//     (a trim as long as a bar is refused by ValidateProblem already);
//   - a profile height above the longest piece when every piece is square:
//     warned (the height then changes nothing).
// Call on a problem that passed ValidateProblem.
bool CheckPlausible(const Problem& problem, std::vector<InputError>& warnings, InputError& error);

}  // namespace segra::io
