#pragma once
// What every reader target asserts on input it accepted: a problem that
// passes validation is written back and read again to the same problem, and
// the writers never throw. A difference aborts, so libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formats.h"
#include "plan.h"
#include "utf8.h"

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

// One list CSV reader (cut list or stock): the first byte picks the number of
// decimals, the rest is the file. `List` picks the problem's list the reader
// fills, `complete` adds a minimal other list so the problem can validate.
template <class Read, class Write, class List, class Complete, class Same>
int FuzzListCsv(const uint8_t* data, size_t size, const char* name, Read read, Write write,
                List list, Complete complete, Same same) {
  if (size == 0) return 0;
  const int decimals = data[0] % 7;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  io::Problem problem;
  problem.settings.decimals = decimals;
  io::InputError error;
  if (!read(in, name, decimals, list(problem), error)) {
    Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  complete(problem);
  if (!io::ValidateProblem(problem, error)) return 0;
  std::ostringstream out;
  write(out, problem);
  Expect(io::IsUtf8(out.str()), std::string("written ") + name + " is not UTF-8");
  std::istringstream back(out.str());
  io::Problem again;
  if (!read(back, "written.csv", decimals, list(again), error))
    Fail(std::string("written ") + name + " refused: " + error.Describe() + "\n" + out.str());
  same(problem, again);
  return 0;
}

}  // namespace segra::fuzz
