// The job JSON reader, and the writer on what it accepted.
#include <cstdint>
#include <sstream>
#include <string>

#include "roundtrip.h"

// Takes one input through reading, validation, writing and a second reading, then compares the two
// problems. From the writer on, any refusal or difference aborts, because the text is then the
// program's own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  io::Problem problem;
  io::InputError error;
  if (!io::ReadProblemJson(in, "job.json", problem, error)) {
    fuzz::Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  // A job can be well formed and still fail validation. That is no failure of the reader, and the
  // round trip is required of valid jobs only.
  if (!io::ValidateProblem(problem, error)) return 0;
  std::ostringstream out;
  io::WriteProblemJson(out, problem);
  fuzz::Expect(io::IsUtf8(out.str()), "written job is not UTF-8");
  std::istringstream back(out.str());
  io::Problem again;
  if (!io::ReadProblemJson(back, "written.json", again, error))
    fuzz::Fail("written job refused: " + error.Describe() + "\n" + out.str());
  fuzz::SamePieces(problem, again);
  fuzz::SameStock(problem, again);
  const io::Settings &s = problem.settings, &t = again.settings;
  // The length-search step is compared only when length_search_min is not 0; with the search off a
  // different step is accepted. The whole written job goes into the message, so a failure can be
  // read without running it again.
  fuzz::Expect(s.decimals == t.decimals && s.unit == t.unit && s.kerf == t.kerf && s.profile_height == t.profile_height &&
                   s.seed == t.seed && s.effort == t.effort && s.objective == t.objective &&
                   s.max_pieces_per_bar == t.max_pieces_per_bar && s.trim == t.trim &&
                   s.min_remnant == t.min_remnant && s.forbidden_leftover_min == t.forbidden_leftover_min &&
                   s.forbidden_leftover_max == t.forbidden_leftover_max &&
                   s.allow_mirrored == t.allow_mirrored && s.allow_reversed == t.allow_reversed &&
                   s.allow_swapped == t.allow_swapped && s.length_search_min == t.length_search_min &&
                   s.length_search_max == t.length_search_max &&
                   (s.length_search_min == 0 || s.length_search_step == t.length_search_step),
               "a setting changed\n" + out.str());
  return 0;
}
