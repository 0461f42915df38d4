// The progress event: each pass announces exactly the strategies its counting
// pass said it would run, in order, and the best plan of the run so far
// follows the keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "segra.h"

namespace segra {
namespace {

struct Input {
  const char* what;
  std::function<void(TSegra&)> load;
  int passes;  // passes the run plans
};

void Pieces(TSegra& e, const std::vector<int>& lengths, double angle = 90.0) {
  e.SetPartCount(static_cast<int>(lengths.size()));
  for (size_t i = 0; i < lengths.size(); ++i)
    e.SetPart(static_cast<int>(i), lengths[i], angle, angle, static_cast<int>(i));
}

void Stock(TSegra& e, const std::vector<int>& lengths) {
  e.SetStockCount(static_cast<int>(lengths.size()));
  for (size_t i = 0; i < lengths.size(); ++i) e.SetStock(static_cast<int>(i), lengths[i], static_cast<int>(i));
}

TEST(OnProgress, EveryPassAnnouncesTheStrategiesItCountedInOrder) {
  const std::vector<int> pieces = {7, 2, 7, 2, 7, 2, 5, 5, 3};
  const Input inputs[] = {
      {"one stock length", [&](TSegra& e) { Pieces(e, pieces), Stock(e, {10, 10, 10, 10, 10, 10}); }, 1},
      {"several lengths", [&](TSegra& e) { Pieces(e, pieces), Stock(e, {10, 12, 10, 12, 10, 12}); }, 1},
      {"forbidden leftover",
       [&](TSegra& e) {
         Pieces(e, pieces), Stock(e, {10, 12, 10, 12, 10, 12});
         e.SetForbiddenLeftover(1, 2);
       },
       1},
      {"most value",
       [&](TSegra& e) {
         Pieces(e, pieces), Stock(e, {10, 10});
         e.SetObjective(2);
       },
       1},
      {"angled pieces", [&](TSegra& e) { Pieces(e, pieces, 45), Stock(e, {12, 12, 12, 12, 12, 12}); }, 2},
      {"two stock groups",
       [&](TSegra& e) {
         // The one bar of group 0 cannot take every piece: group 1 gets a pass too.
         Pieces(e, pieces), Stock(e, {10, 10, 10, 10, 10, 12});
         for (int i = 0; i < 5; ++i) e.SetStockGroup(i, 1);
       },
       2},
      {"stock-length search",
       [&](TSegra& e) {
         Pieces(e, pieces), Stock(e, {10});
         e.SetLengthSearch(9, 13, 2);
       },
       3},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.what);
    TSegra engine;
    in.load(engine);
    std::vector<TSegraProgress> events;
    engine.OnProgress = {[](const TSegraProgress& p, void* d) {
                           static_cast<std::vector<TSegraProgress>*>(d)->push_back(p);
                         },
                         &events};
    struct Finish {
      TSegra* engine;
      int bars = -1;
      int unplaced = 0;
    } finish{&engine};
    engine.OnFinish = {[](void* d) {
                         auto* f = static_cast<Finish*>(d);
                         f->engine->GetBarCount(f->bars);
                         int count = 0;
                         f->engine->GetPartCount(count);
                         for (int i = 0; i < count; ++i) {
                           int bar = -1, id = 0, stock_index = 0, stock_id = 0;
                           f->engine->GetPartPlacement(i, bar, id, stock_index, stock_id);
                           f->unplaced += bar < 0;
                         }
                       },
                       &finish};
    engine.Optimize();
    ASSERT_FALSE(events.empty());
    for (size_t k = 0; k < events.size(); ++k) {
      const TSegraProgress& p = events[k];
      const bool first_of_pass = k == 0 || p.pass != events[k - 1].pass;
      if (first_of_pass) {
        EXPECT_EQ(p.pass, k == 0 ? 1 : events[k - 1].pass + 1) << k;
        // The pass before ran every strategy it counted.
        if (k > 0) {
          EXPECT_EQ(events[k - 1].strategy_position, events[k - 1].strategy_count) << k;
        }
      }
      EXPECT_EQ(p.strategy_position, first_of_pass ? 1 : events[k - 1].strategy_position + 1) << k;
      EXPECT_EQ(p.passes, in.passes);
      EXPECT_GE(p.elapsed_seconds, k == 0 ? 0.0 : events[k - 1].elapsed_seconds);
      // The best plan is the run's so far: a new pass does not forget it,
      // and a later stock group does not count what earlier groups cut.
      // (The most valuable plan may leave more pieces out.)
      if (k > 0 && events[k - 1].best_bars >= 0) {
        EXPECT_GE(p.best_bars, 0) << k;
        if (engine.objective != 2) {
          EXPECT_LE(p.best_unplaced, events[k - 1].best_unplaced) << k;
        }
      }
    }
    EXPECT_EQ(events.back().strategy_position, events.back().strategy_count);
    EXPECT_EQ(events.back().pass, in.passes);
    EXPECT_EQ(engine.Progress().best_bars, finish.bars);
    EXPECT_EQ(engine.Progress().best_unplaced, finish.unplaced);
  }
}

}  // namespace
}  // namespace segra
