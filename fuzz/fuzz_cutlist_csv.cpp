// The cut-list CSV reader. The first byte picks the number of decimals.
#include <cstdint>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  return fuzz::FuzzListCsv(
      data, size, "cuts.csv", io::ReadCutListCsv, io::WriteCutListCsv,
      [](io::Problem& p) -> std::vector<io::PieceSpec>& { return p.pieces; },
      [](io::Problem& p) {
        p.stock.push_back(io::StockSpec{});
        p.stock[0].length = 1000;
      },
      fuzz::SamePieces);
}
