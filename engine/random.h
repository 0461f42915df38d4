#pragma once
#include <cstdint>

namespace segra {

// The engine's one pseudo-random generator: a 32-bit linear congruential
// generator whose draws are 15-bit values. It is fixed bit for bit so that
// equal input and seed give equal plans on every compiler and platform.
struct TRandom {
  uint32_t state = 0;

  // Sets the state to x and discards one draw.
  void Seed(int32_t x) {
    state = static_cast<uint32_t>(x);
    Draw();
  }

  // A value from 0 to 32767.
  int Draw() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};

}  // namespace segra
