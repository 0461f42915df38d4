/*
 * Looks for jobs that could run but are probably typing mistakes, comparing in engine units and
 * wording its messages in the job's own unit. CheckPlausible tests the kerf first, then calls
 * CheckPieceShapes, which can also be called alone, and only then adds warnings. The first refusal
 * fills `error` and ends the checks; a warning does not stop the job.
 */
#include "plausible.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "materials.h"

namespace segra::io {

namespace {

// A length with its unit, for messages.
std::string WithUnit(int64_t v, const Settings& s) {
  return FormatLength(static_cast<double>(v), s.decimals) + " " + UnitName(s.unit);
}

std::string Degrees(double a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", a);
  return buf;
}

// How far a cut at `degrees` to the bar's axis runs along the bar per unit of
// profile height, signed by the way it slants; 0 for a square cut.
double Slant(double degrees) {
  // Returned exactly, because the computed cosine of a right angle is not quite 0. Angles of 0 and
  // 180 must not come in: the sine there is 0.
  if (degrees == 90.0) return 0.0;
  const double r = degrees * (3.141592653589793 / 180.0);
  return std::cos(r) / std::sin(r);
}

struct LongestPiece {
  int64_t length = 0;
  bool mitred = false;
};

// `mitred` is set when any piece has an angled end, which need not be the longest one.
LongestPiece Longest(const Problem& problem) {
  LongestPiece out;
  for (const PieceSpec& p : problem.pieces) {
    out.length = std::max<int64_t>(out.length, p.length);
    out.mitred = out.mitred || p.angle1 != 90.0 || p.angle2 != 90.0;
  }
  return out;
}

std::string HigherThanLongest(const Settings& s, int64_t longest) {
  return WithUnit(s.profile_height, s) + " is more than the longest piece (" + WithUnit(longest, s) + ")";
}

}  // namespace

bool CheckPieceShapes(const Problem& problem, InputError& error) {
  const Settings& s = problem.settings;
  if (s.profile_height <= 0) return true;
  const LongestPiece longest = Longest(problem);
  if (longest.mitred && s.profile_height > longest.length) {
    error = {problem.settings_file, 0, "profile_height",
             HigherThanLongest(s, longest.length) + ": the mitre cuts would overlap past the pieces; a typo?"};
    return false;
  }
  for (const PieceSpec& p : problem.pieces) {
    // Example: 60 and 60 degrees on a height of 60 need 60 * (0.577 + 0.577) = 69.28, so a piece
    // of 69 is refused and one of 70 passes.
    const double needed = s.profile_height * std::fabs(Slant(p.angle1) + Slant(p.angle2));
    // A side of exactly 0 is a pointed piece, which can be cut.
    if (static_cast<double>(p.length) >= needed * (1.0 - 1e-12)) continue;
    // The need is rounded up to a whole engine unit after the same tolerance, so a need of 120
    // computed a hair too high is not reported as 121.
    error = {problem.pieces_file, p.line, "length",
             WithUnit(p.length, s) + " is too short for end cuts at " + Degrees(p.angle1) + " and " +
                 Degrees(p.angle2) + " degrees on a profile " + WithUnit(s.profile_height, s) +
                 " high: the cuts would cross inside the profile (it needs at least " +
                 WithUnit(static_cast<int64_t>(std::ceil(needed * (1.0 - 1e-12))), s) + "); an angle or a length mistyped?"};
    return false;
  }
  return true;
}

bool CheckPlausible(const Problem& problem, std::vector<InputError>& warnings, InputError& error) {
  const Settings& s = problem.settings;
  const std::string& file = problem.settings_file;

  int64_t shortest = std::numeric_limits<int64_t>::max();
  if (s.length_search_min > 0) shortest = s.length_search_min;
  else
    for (const StockSpec& t : problem.stock) shortest = std::min<int64_t>(shortest, t.length);
  // The maximum still standing means there was no bar to compare. With a bar of 1000 and a trim of
  // 20, a kerf of 980 is refused and 979 passes.
  if (shortest != std::numeric_limits<int64_t>::max() && s.kerf > 0 && s.kerf >= shortest - s.trim) {
    error = {file, 0, "kerf",
             WithUnit(s.kerf, s) + " is as long as the shortest bar less the trim (" + WithUnit(shortest - s.trim, s) +
                 "): no cut fits; a length typed into the wrong field or unit?"};
    return false;
  }
  if (!CheckPieceShapes(problem, error)) return false;
  const LongestPiece longest = Longest(problem);
  // A mitred job with such a height was refused just above, so only square pieces are left here.
  if (s.profile_height > longest.length)
    warnings.push_back({file, 0, "profile_height",
                        HigherThanLongest(s, longest.length) + "; every piece is square-cut, so it changes nothing"});
  WarnMaterials(problem, warnings);
  return true;
}

}  // namespace segra::io
