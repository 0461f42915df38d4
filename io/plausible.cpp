#include "plausible.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace segra::io {

bool CheckPlausible(const Problem& problem, std::vector<InputError>& warnings, InputError& error) {
  const Settings& s = problem.settings;
  const int d = s.decimals;
  const std::string& file = problem.settings_file;
  const auto L = [d, &s](int64_t v) { return FormatLength(static_cast<double>(v), d) + " " + UnitName(s.unit); };

  int64_t shortest = std::numeric_limits<int64_t>::max();
  if (s.length_search_min > 0) shortest = s.length_search_min;
  else
    for (const StockSpec& t : problem.stock) shortest = std::min<int64_t>(shortest, t.length);
  if (shortest != std::numeric_limits<int64_t>::max() && s.kerf > 0 && s.kerf >= shortest - s.trim) {
    error = {file, 0, "kerf",
             L(s.kerf) + " is as long as the shortest bar less the trim (" + L(shortest - s.trim) +
                 "): no cut fits; a length typed into the wrong field or unit?"};
    return false;
  }

  int64_t longest = 0;
  bool mitred = false;
  for (const PieceSpec& p : problem.pieces) {
    longest = std::max<int64_t>(longest, p.length);
    mitred = mitred || p.angle1 != 90.0 || p.angle2 != 90.0;
  }
  if (s.profile_height > longest) {
    const std::string why = L(s.profile_height) + " is more than the longest piece (" + L(longest) + ")";
    if (mitred) {
      error = {file, 0, "profile_height", why + ": the mitre cuts would overlap past the pieces; a typo?"};
      return false;
    }
    warnings.push_back({file, 0, "profile_height", why + "; every piece is square-cut, so it changes nothing"});
  }
  return true;
}

}  // namespace segra::io
