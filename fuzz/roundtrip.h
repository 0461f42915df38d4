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
#include "unlimited_stock.h"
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
    Expect(s.unlimited == t.unlimited, "stock unlimited changed");
  }
}

// One list CSV reader (cut list or stock). The first byte picks how it is
// read: its low three bits the decimals (7: as many as the file uses), then
// --strict and inch fractions; the rest is the file. `List` picks the
// problem's list the reader fills, `complete` adds a minimal other list so
// the problem can validate. The list is written back and read again with the
// decimals the first read settled on.
template <class Read, class Write, class List, class Complete, class Same>
int FuzzListCsv(const uint8_t* data, size_t size, const char* name, Read read, Write write,
                List list, Complete complete, Same same) {
  if (size == 0) return 0;
  io::ReadOptions options;
  options.decimals = data[0] % 8 == 7 ? -1 : data[0] % 8;
  options.strict = (data[0] & 8) != 0;
  options.fractions = (data[0] & 16) != 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  io::Problem problem;
  io::ReadNotes notes;
  io::InputError error;
  if (!read(in, name, options, list(problem), notes, error)) {
    Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  Expect(notes.decimals >= 0 && notes.decimals <= 6, "decimals out of range");
  Expect(options.decimals < 0 || notes.decimals == options.decimals, "decimals given were not used");
  for (const io::InputError& w : notes.warnings) Expect(!w.message.empty(), "a warning without a message");
  problem.settings.decimals = notes.decimals;
  complete(problem);
  io::ResolveUnlimitedStock(problem);
  if (!io::ValidateProblem(problem, error)) return 0;
  std::ostringstream out;
  write(out, problem);
  Expect(io::IsUtf8(out.str()), std::string("written ") + name + " is not UTF-8");
  std::istringstream back(out.str());
  io::Problem again;
  io::ReadOptions exact;
  exact.decimals = notes.decimals;
  if (!read(back, "written.csv", exact, list(again), notes, error))
    Fail(std::string("written ") + name + " refused: " + error.Describe() + "\n" + out.str());
  complete(again);
  io::ResolveUnlimitedStock(again);
  same(problem, again);
  return 0;
}

}  // namespace segra::fuzz
