// Classic instances the search once missed at the tool's defaults: it must
// reach their published optimum and prove it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "formats.h"
#include "plan.h"

namespace segra::io {
namespace {

struct Case {
  const char* instance;
  size_t optimum;
};

TEST(ClassicInstances, ReachAndProveTheOptimumAtTheDefaults) {
  const char* dir = std::getenv("SEGRA_SHARED_DIR");
  const std::filesystem::path folder = std::filesystem::path(dir ? dir : "") / "bench/instances/gi_csp";
  if (!dir || !std::filesystem::exists(folder)) GTEST_SKIP() << "shared benchmark instances not available";
  const Case cases[] = {
      // 500 types: the root LP needs far more work than the budget's share
      // for so many rows. Small pieces fill the bars: the plan needs the
      // converged root.
      {"csAB500_2", 1731},
      {"csAA500_3", 2044},  // the proof needs the root's bound
      {"csBB500_8", 1722},  // the proof needs the best plan's bars among the root's columns
      // The bound is the optimum and leaves next to no waste: the dives
      // must fix full patterns first.
      {"csAB125_7", 419},
      {"csBA500_10", 2196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    const std::filesystem::path file = folder / (std::string(c.instance) + ".txt");
    std::ifstream in(file);
    Problem problem;
    InputError error;
    ASSERT_TRUE(ReadCspInstance(in, file.string(), problem, error)) << error.Describe();
    ASSERT_TRUE(ValidateProblem(problem, error)) << error.Describe();
    const Plan plan = Solve(problem);
    EXPECT_TRUE(plan.faults.empty());
    EXPECT_EQ(plan.bars.size(), c.optimum);
    EXPECT_TRUE(ProvenOptimal(plan));
  }
}

}  // namespace
}  // namespace segra::io
