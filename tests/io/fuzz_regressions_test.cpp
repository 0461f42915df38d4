// Inputs the fuzzer found faults with, kept so that the faults stay fixed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "formats.h"

namespace segra::io {
namespace {

// A plan file whose objects lack a key the reader descends into must be
// refused with a message; the reader once read past the parsed object.
TEST(FuzzRegressions, PlanJsonWithAMissingObjectIsRefused) {
  struct Case {
    const char* json;
    const char* field;
  };
  const Case cases[] = {
      {R"({"format":"segra-plan","version":1,"name":"t","uNits":{"decimals":0},"settings":{},"bars":[],"unplaced":[]})",
       "units"},
      {R"({"format":"segra-plan","version":1,"name":"t","units":{"decimals":0},"bars":[],"unplaced":[]})",
       "settings"},
      {R"({"format":"segra-plan","version":1,"name":"t","units":{"decimals":0},
           "settings":{"kerf":0,"profile_height":0,"trim":0,"min_remnant":0},
           "bars":[{"pieces":[]}],"unplaced":[]})",
       "bars[0].stock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::istringstream in(c.json);
    Plan plan;
    InputError error;
    EXPECT_FALSE(ReadPlanJson(in, "plan.json", plan, error));
    EXPECT_EQ(error.field, c.field);
    EXPECT_EQ(error.message, "must be an object");
  }
}

}  // namespace
}  // namespace segra::io
