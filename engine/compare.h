#pragma once
// Tolerance comparison of doubles, shared by every part of the engine.

namespace segra {

// True when a and b differ by at most eps. An eps of exactly 0 means "relative":
// max(min(|a|, |b|) * 1e-12, 1e-12), so large lengths compare at their own scale
// and values near zero still get a floor.
bool SameValue(double a, double b, double eps);

// 0 when SameValue(a, b, eps), otherwise -1 (a < b) or +1 (a > b).
int CompareValue(double a, double b, double eps);

}  // namespace segra
