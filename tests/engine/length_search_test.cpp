#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "segra.h"

namespace segra {
namespace {

// One piece of `length` and one stock bar of 10: the length search replaces
// the bar with each candidate length.
void OnePieceOnOneBar(TSegra& engine, int length) {
  engine.SetStockCount(1);
  engine.SetStock(0, 10, 0);
  engine.SetPartCount(1);
  engine.SetPart(0, length, 90, 90, 0);
}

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
    OnePieceOnOneBar(engine, c.piece);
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

// TrySetLengthSearch takes exactly the ranges a run searches as asked and
// refuses the rest, where SetLengthSearch would store a range that searches
// nothing, ignore a bad step or let the run widen it. A refusal, and any call
// from inside a run (OnFinish and OnAfterLengthSearched included, where the
// engine reads as idle), leaves the previous setting in place.
TEST(LengthSearch, TrySetTakesOnlyRangesSearchedAsAskedAndARefusalKeepsThePreviousRange) {
  const struct {
    const char* what;
    int min, max, step;
    TSegraEvent TSegra::*from;  // the event the call is made from; none: before the run
    bool takes;
    int candidates;  // lengths the next run tries, when taken
  } cases[] = {
      {"one length", 1000, 1000, 1, nullptr, true, 1},
      {"three lengths", 100, 300, 100, nullptr, true, 3},
      {"a step past max", 100, 150, 100, nullptr, true, 1},
      {"exactly the cap by 1", 1, 1000, 1, nullptr, true, 1000},
      {"exactly the cap by 10", 5, 9995, 10, nullptr, true, 1000},
      {"the whole length range in one step", 1, INT_MAX, INT_MAX - 1, nullptr, true, 2},
      {"a step of 0", 100, 300, 0, nullptr, false, 0},
      {"a negative step", 100, 300, -100, nullptr, false, 0},
      {"min 0", 0, 300, 100, nullptr, false, 0},
      {"a negative min", -100, 300, 100, nullptr, false, 0},
      {"min above max", 300, 200, 100, nullptr, false, 0},
      {"one past the cap by 1", 1, 1001, 1, nullptr, false, 0},
      {"one past the cap by 10", 5, 10005, 10, nullptr, false, 0},
      {"the whole length range by 1", 1, INT_MAX, 1, nullptr, false, 0},
      {"from OnNewStrategy", 100, 300, 100, &TSegra::OnNewStrategy, false, 0},
      {"from OnAfterLengthSearched", 100, 300, 100, &TSegra::OnAfterLengthSearched, false, 0},
      {"from OnFinish", 100, 300, 100, &TSegra::OnFinish, false, 0},
  };
  struct Call {
    TSegra* engine = nullptr;
    int min = 0, max = 0, step = 0;
    bool made = false;
    bool took = false;
    int32_t kept_min = 0, kept_max = 0, kept_step = 0;  // the setting right after the call
    void Make() {
      made = true;
      took = engine->TrySetLengthSearch(min, max, step);
      kept_min = engine->length_search_min;
      kept_max = engine->length_search_max;
      kept_step = engine->length_search_step;
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSegra engine;
    OnePieceOnOneBar(engine, 1);  // no longer than any candidate: the search starts at min
    engine.SetLengthSearch(500, 700, 100);
    Call call{&engine, c.min, c.max, c.step};
    if (c.from) {
      engine.*c.from = {[](void* d) {
                          auto* call = static_cast<Call*>(d);
                          if (!call->made) call->Make();
                        },
                        &call};
      engine.Optimize();
    } else {
      call.Make();
    }
    EXPECT_TRUE(call.made);
    EXPECT_EQ(call.took, c.takes);
    if (!c.takes) {
      EXPECT_EQ(call.kept_min, 500);
      EXPECT_EQ(call.kept_max, 700);
      EXPECT_EQ(call.kept_step, 100);
      continue;
    }
    EXPECT_EQ(call.kept_min, c.min);
    EXPECT_EQ(call.kept_max, c.max);
    EXPECT_EQ(call.kept_step, c.step);
    // A range taken is never widened: the run tries every length from min by step.
    Seen seen;
    seen.engine = &engine;
    engine.OnAfterLengthSearched = {[](void* d) {
                                      auto* s = static_cast<Seen*>(d);
                                      int length = 0, done = 0, total = 0;
                                      s->engine->GetLengthSearchProgress(length, done, total);
                                      s->lengths.push_back(length);
                                    },
                                    &seen};
    engine.Optimize();
    EXPECT_EQ(static_cast<int>(seen.lengths.size()), c.candidates);
    for (size_t k = 0; k < seen.lengths.size(); ++k)
      EXPECT_EQ(seen.lengths[k], int64_t{c.min} + static_cast<int64_t>(k) * c.step) << k;
  }
}

}  // namespace
}  // namespace segra
