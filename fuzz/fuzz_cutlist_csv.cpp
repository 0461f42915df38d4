// The cut-list CSV reader. The first byte picks how it is read (see FuzzListCsv).
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  return fuzz::FuzzListCsv(
      data, size, "cuts.csv",
      [](std::istream& in, const std::string& name, const io::ReadOptions& o, std::vector<io::PieceSpec>& l,
         io::ReadNotes& n, io::InputError& e) { return io::ReadCutListCsv(in, name, o, l, n, e); },
      io::WriteCutListCsv,
      [](io::Problem& p) -> std::vector<io::PieceSpec>& { return p.pieces; },
      [](io::Problem& p) {
        p.stock.push_back(io::StockSpec{});
        p.stock[0].length = 1000;
      },
      fuzz::SamePieces);
}
