// The benchmark readers: the first byte picks the one-piece-a-line form or
// the length-and-demand form.
#include <cstdint>
#include <sstream>
#include <string>

#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  if (size == 0) return 0;
  // Only the lowest bit decides: an odd first byte goes to ReadCspInstance, an even one to
  // ReadBppInstance. The byte is not part of the text read.
  const bool csp = data[0] & 1;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  io::Problem problem;
  io::InputError error;
  const bool ok = csp ? io::ReadCspInstance(in, "instance.txt", problem, error)
                      : io::ReadBppInstance(in, "instance.txt", problem, error);
  if (!ok) {
    fuzz::Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  fuzz::Expect(!problem.pieces.empty() && problem.stock.size() == 1, "an accepted instance has pieces and stock");
  // Summed in 64 bits so that many large quantities do not overflow before the comparison with the
  // stock.
  int64_t pieces = 0;
  for (const io::PieceSpec& p : problem.pieces) {
    fuzz::Expect(p.length >= 1 && p.quantity >= 1, "an accepted piece is not positive");
    pieces += p.quantity;
  }
  fuzz::Expect(problem.stock[0].quantity == pieces, "one bar per piece");
  // The result is ignored on purpose: an instance may be read and still fail validation.
  io::ValidateProblem(problem, error);
  return 0;
}
