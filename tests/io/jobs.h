/*
 * Builds one cut-list or stock line from positional arguments, so a test spells out only the
 * values it depends on and gets 90-degree ends, quantity 1 and group 0 otherwise.
 */
#pragma once
// Short constructors for cut-list and stock lines in tests.

#include <string>

#include "plan.h"

namespace segra::io {

inline PieceSpec Piece(int32_t length, int32_t quantity = 1, double angle1 = 90, double angle2 = 90,
                       std::string label = "", int32_t group = 0, double value = 0) {
  PieceSpec p;
  p.length = length;
  p.quantity = quantity;
  p.angle1 = angle1;
  p.angle2 = angle2;
  p.label = std::move(label);
  p.group = group;
  p.value = value;
  return p;
}

// The cost stays 0 unless given; it is not derived from the length.
inline StockSpec Bar(int32_t length, int32_t quantity = 1, double cost = 0, int32_t group = 0,
                     std::string label = "") {
  StockSpec s;
  s.length = length;
  s.quantity = quantity;
  s.cost = cost;
  s.group = group;
  s.label = std::move(label);
  return s;
}

}  // namespace segra::io
