// A shared benchmark instance whose total length passes 32 bits runs through
// the reader, the job checks and the engine with exact totals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formats.h"
#include "plan.h"

namespace segra::io {
namespace {

TEST(LongInstance, GiInstanceBeyond32BitsSolvesWithExactTotals) {
  const char* dir = std::getenv("SEGRA_SHARED_DIR");
  const std::filesystem::path file =
      std::filesystem::path(dir ? dir : "") / "bench/instances/gi_csp/csBA500_1.txt";
  if (!dir || !std::filesystem::exists(file)) GTEST_SKIP() << "shared benchmark instances not available";
  std::ifstream in(file);
  Problem problem;
  InputError error;
  ASSERT_TRUE(ReadCspInstance(in, file.string(), problem, error)) << error.Describe();
  int64_t total = 0;
  for (const PieceSpec& p : problem.pieces) total += int64_t{p.length} * p.quantity;
  ASSERT_GT(total, int64_t{INT32_MAX});  // the case this test is about
  ASSERT_TRUE(ValidateProblem(problem, error)) << error.Describe();

  const Plan plan = Solve(problem);
  EXPECT_TRUE(plan.unplaced.empty());
  EXPECT_EQ(plan.parts_length, total);
  const int64_t capacity = problem.stock[0].length;
  EXPECT_EQ(plan.stock_used, static_cast<int64_t>(plan.bars.size()) * capacity);
  EXPECT_GE(plan.bars.size(), 2118u);  // the published optimum
}

}  // namespace
}  // namespace segra::io
