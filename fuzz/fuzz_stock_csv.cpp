// The stock CSV reader. The first byte picks the number of decimals.
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  return fuzz::FuzzListCsv(
      data, size, "stock.csv", io::ReadStockCsv, io::WriteStockCsv,
      [](io::Problem& p) -> std::vector<io::StockSpec>& { return p.stock; },
      [](io::Problem& p) {
        p.pieces.push_back(io::PieceSpec{});
        p.pieces[0].length = 1;
      },
      fuzz::SameStock);
}
