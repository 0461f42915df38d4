#pragma once

namespace segra {

inline constexpr double kPi = 3.141592653589793;

// Degrees to radians, as a multiplication by 1/180 so that every build rounds
// the same way.
inline double DegToRad(double degrees) { return degrees * kPi * (1.0 / 180.0); }

// The acute form of a cut angle: a cut and its supplement are the same cut seen
// from the other side of the bar.
inline double AcuteAngle(double a) { return a <= 90.0 ? a : 180.0 - a; }

}  // namespace segra
