#pragma once
// What every reader target asserts on input it accepted: a problem that
// passes validation is written back and read again to the same problem, and
// the writers never throw. A difference aborts, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formats.h"
#include "plan.h"

namespace segra::fuzz {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

inline void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

// Doubles must come back bit for bit; NaN is refused by the readers.
inline void SamePieces(const io::Problem& a, const io::Problem& b) {
  Expect(a.pieces.size() == b.pieces.size(), "piece lines differ in number");
  for (size_t k = 0; k < a.pieces.size(); ++k) {
    const io::PieceSpec &p = a.pieces[k], &q = b.pieces[k];
    Expect(p.length == q.length, "piece length changed");
    Expect(p.quantity == q.quantity, "piece quantity changed");
    Expect(p.angle1 == q.angle1 && p.angle2 == q.angle2, "piece angle changed");
    Expect(p.label == q.label, "piece label changed");
    Expect(p.group == q.group, "piece group changed");
    Expect(p.value == q.value, "piece value changed");
  }
}

inline void SameStock(const io::Problem& a, const io::Problem& b) {
  Expect(a.stock.size() == b.stock.size(), "stock lines differ in number");
  for (size_t k = 0; k < a.stock.size(); ++k) {
    const io::StockSpec &s = a.stock[k], &t = b.stock[k];
    Expect(s.length == t.length, "stock length changed");
    Expect(s.quantity == t.quantity, "stock quantity changed");
    Expect(s.cost == t.cost, "stock cost changed");
    Expect(s.group == t.group, "stock group changed");
    Expect(s.label == t.label, "stock label changed");
  }
}

}  // namespace segra::fuzz
