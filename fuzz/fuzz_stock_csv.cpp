// The stock CSV reader. The first byte picks how it is read (see FuzzListCsv).
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  return fuzz::FuzzListCsv(
      data, size, "stock.csv",
      [](std::istream& in, const std::string& name, const io::ReadOptions& o, std::vector<io::StockSpec>& l,
         io::ReadNotes& n, io::InputError& e) { return io::ReadStockCsv(in, name, o, l, n, e); },
      io::WriteStockCsv,
      [](io::Problem& p) -> std::vector<io::StockSpec>& { return p.stock; },
      [](io::Problem& p) {
        p.pieces.push_back(io::PieceSpec{});
        p.pieces[0].length = 1;
      },
      fuzz::SameStock);
}
