// The cut-list CSV reader. The first byte picks the number of decimals.
#include <cstdint>
#include <sstream>
#include <string>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  if (size == 0) return 0;
  const int decimals = data[0] % 7;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  io::Problem problem;
  problem.settings.decimals = decimals;
  io::InputError error;
  if (!io::ReadCutListCsv(in, "cuts.csv", decimals, problem.pieces, error)) {
    fuzz::Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  problem.stock.push_back(io::StockSpec{});
  problem.stock[0].length = 1000;
  if (!io::ValidateProblem(problem, error)) return 0;
  std::ostringstream out;
  io::WriteCutListCsv(out, problem);
  std::istringstream back(out.str());
  io::Problem again;
  if (!io::ReadCutListCsv(back, "written.csv", decimals, again.pieces, error))
    fuzz::Fail("written cut list refused: " + error.Describe() + "\n" + out.str());
  fuzz::SamePieces(problem, again);
  return 0;
}
