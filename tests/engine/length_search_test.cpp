#include <gtest/gtest.h>

#include <vector>

#include "segra.h"

namespace segra {
namespace {

struct Seen {
  TSegra* engine = nullptr;
  std::vector<int> lengths;
  std::vector<int> done;
  int total = -1;
  bool consistent = true;  // the stock list holds the candidate being reported
};

// Each candidate length is reported as it is searched: its length, how many
// are done and how many there will be; a step that would try more than
// kMaxLengthSearchCandidates lengths is widened to the smallest that does not.
TEST(LengthSearch, ReportsEveryCandidateAndWidensAStepThatTriesTooMany) {
  const struct {
    const char* what;
    int min, max, step, piece;
    int first, every, count;
  } cases[] = {
      {"from the longest piece", 100, 130, 10, 115, 115, 10, 2},
      {"exactly the cap", 1, 1000, 1, 1, 1, 1, 1000},
      {"one past the cap", 1, 1001, 1, 1, 1, 2, 501},
      {"a span of 99900 by 1", 100, 100000, 1, 100, 100, 100, 1000},
      {"a span of 99901 by 1", 100, 100001, 1, 100, 100, 101, 990},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSegra engine;
    engine.SetStockCount(1);
    engine.SetStock(0, 10, 0);
    engine.SetPartCount(1);
    engine.SetPart(0, c.piece, 90, 90, 0);
    engine.SetLengthSearch(c.min, c.max, c.step);
    Seen seen;
    seen.engine = &engine;
    engine.OnAfterLengthSearched = {[](void* d) {
                                      auto* s = static_cast<Seen*>(d);
                                      int length = 0, done = 0, total = 0, stock_length = 0, id = 0;
                                      s->engine->GetLengthSearchProgress(length, done, total);
                                      s->engine->GetStock(0, stock_length, id);
                                      s->lengths.push_back(length);
                                      s->done.push_back(done);
                                      s->total = total;
                                      s->consistent = s->consistent && stock_length == length;
                                    },
                                    &seen};
    engine.Optimize();
    ASSERT_EQ(static_cast<int>(seen.lengths.size()), c.count);
    EXPECT_EQ(seen.total, c.count);
    EXPECT_TRUE(seen.consistent);
    for (int k = 0; k < c.count; ++k) {
      EXPECT_EQ(seen.lengths[k], c.first + k * c.every) << k;
      EXPECT_EQ(seen.done[k], k + 1);
    }
    EXPECT_LE(seen.lengths.back(), c.max);
    int length = -1, done = -1, total = -1;
    engine.GetLengthSearchProgress(length, done, total);  // outside the event
    EXPECT_EQ(length + done + total, 0);
  }
}

}  // namespace
}  // namespace segra
