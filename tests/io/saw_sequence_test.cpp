// The bars' order for the saw: set-ups, orders open at once, the pattern
// sequence and the order sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "check.h"
#include "jobs.h"
#include "materials.h"
#include "saw_sequence.h"

namespace segra::io {
namespace {

// A plan written as "AB:12 A:- ...": one word per bar, a letter per piece
// (A = 1000, B = 700, C = 450 long, square) and its order after the colon
// ('-' = none). Bars are 3000 long; a piece's record is its place in the plan.
struct Written {
  Problem job;
  Plan plan;
};

Written Write(const std::string& text) {
  Written w;
  w.job.pieces = {Piece(1000, 1, 90, 90, "A"), Piece(700, 1, 90, 90, "B"), Piece(450, 1, 90, 90, "C")};
  int32_t record = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const size_t colon = word.find(':');
    PlanBar bar;
    bar.stock_length = 3000;
    for (size_t k = 0; k < colon; ++k) {
      PlacedPiece p;
      p.spec = word[k] - 'A';
      p.record = record++;
      p.length = w.job.pieces[static_cast<size_t>(p.spec)].length;
      p.label = w.job.pieces[static_cast<size_t>(p.spec)].label;
      p.order = word[colon + 1 + k] == '-' ? "" : std::string(1, word[colon + 1 + k]);
      bar.pieces.push_back(p);
    }
    w.plan.bars.push_back(bar);
    at = end + 1;
  }
  return w;
}

std::string Read(const Plan& plan) {
  std::string out;
  for (const PlanBar& bar : plan.bars) {
    std::string letters, orders;
    for (const PlacedPiece& p : bar.pieces) letters += p.label, orders += p.order.empty() ? "-" : p.order;
    if (!out.empty()) out += ' ';
    out += letters;
    out += ':';
    out += orders;
  }
  return out;
}

TEST(SawSequence, CountsPatternsSetUpsAndOpenOrders) {
  struct Case {
    const char* plan;
    int patterns, setups, open;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"A:1 A:2 B:1 A:3", 2, 3, 2},
      {"AB:12 AB:21 C:3", 2, 2, 2},  // same cuts, other orders: one pattern
      {"AB:1- BA:-1", 2, 2, 1},      // the same pieces in another order: another set-up
      {"A:1 B:2 C:3 A:1", 3, 4, 2},  // order 1 waits from the first bar to the last
      {"A:- B:- C:-", 3, 3, 0},
  };
  for (const Case& c : cases) {
    const Plan plan = Write(c.plan).plan;
    EXPECT_EQ(CountPatterns(plan), c.patterns) << c.plan;
    EXPECT_EQ(CountSetups(plan), c.setups) << c.plan;
    EXPECT_EQ(MostOrdersOpen(plan), c.open) << c.plan;
  }
}

TEST(SawSequence, PatternSequenceGroupsMaterialStockAndIdenticalBars) {
  Written w = Write("A:- B:- A:- C:- B:- A:-");
  const int32_t stock[] = {3000, 6000, 3000, 3000, 6000, 3000};
  const char* material[] = {"frame", "frame", "sash", "frame", "frame", "frame"};
  for (size_t b = 0; b < w.plan.bars.size(); ++b) {
    w.plan.bars[b].stock_length = stock[b];
    w.plan.bars[b].material = material[b];
  }
  SequenceBars(w.plan, w.job, kPatternSequence);
  std::string got;
  for (const PlanBar& bar : w.plan.bars) {
    got += bar.material;
    got += std::to_string(bar.stock_length);
    got += bar.pieces[0].label;
    got += ' ';
  }
  EXPECT_EQ(got, "frame3000A frame3000A frame3000C frame6000B frame6000B sash3000A ");
  EXPECT_EQ(CountSetups(w.plan), CountPatterns(w.plan));
}

TEST(SawSequence, OrderSequenceClosesOrdersEarlyByTradingEqualPieces) {
  struct Case {
    const char* plan;
    int open_after;
  };
  const Case cases[] = {
      // Two pieces of each of four orders spread over four alike bars: each
      // bar can finish an order on its own.
      {"AA:12 AA:34 AA:12 AA:34", 1},
      // Orders wanting other lengths than the bars in between give.
      {"AB:12 C:3 AB:21 C:3 BB:44", 1},
      {"AC:1- AC:2- AC:-1 AC:-2", 1},
  };
  for (const Case& c : cases) {
    Written w = Write(c.plan);
    const Plan before = w.plan;
    SequenceBars(w.plan, w.job, kOrderSequence);
    EXPECT_EQ(MostOrdersOpen(w.plan), c.open_after) << c.plan << " -> " << Read(w.plan);
    // The same cuts, and every piece still once in the plan with its order.
    std::multiset<CuttingPattern> cuts_before, cuts_after;
    std::multiset<std::tuple<int32_t, int32_t, std::string>> pieces_before, pieces_after;
    for (const PlanBar& bar : before.bars) {
      cuts_before.insert(PatternOf(bar));
      for (const PlacedPiece& p : bar.pieces) pieces_before.insert({p.spec, p.record, p.order});
    }
    for (const PlanBar& bar : w.plan.bars) {
      cuts_after.insert(PatternOf(bar));
      for (const PlacedPiece& p : bar.pieces) {
        pieces_after.insert({p.spec, p.record, p.order});
        EXPECT_EQ(p.label, w.job.pieces[static_cast<size_t>(p.spec)].label) << c.plan;
      }
    }
    EXPECT_EQ(cuts_after, cuts_before) << c.plan;
    EXPECT_EQ(pieces_after, pieces_before) << c.plan;
  }
}

TEST(SawSequence, SolvedJobKeepsItsBarsAndPassesTheCheck) {
  // Twelve windows of one frame each on one profile: pieces of one length are
  // shared by every window, so the bars can serve the windows one by one.
  Problem job;
  job.settings.kerf = 3;
  job.settings.effort = 2;
  job.settings.improve = false;
  for (int w = 1; w <= 12; ++w) {
    PieceSpec top = Piece(1210, 2, 90, 90, "top"), side = Piece(1480, 2, 90, 90, "side");
    top.order = side.order = std::to_string(w);
    job.pieces.push_back(top);
    job.pieces.push_back(side);
  }
  job.stock = {Bar(6000, 20)};
  job.settings.sequence = kEngineSequence;
  const Plan as_planned = SolveJob(job);
  job.settings.sequence = kOrderSequence;
  const Plan sequenced = SolveJob(job);
  EXPECT_TRUE(CheckPlan(job, sequenced).empty()) << CheckPlan(job, sequenced).front();
  EXPECT_EQ(sequenced.bars.size(), as_planned.bars.size());
  EXPECT_EQ(sequenced.most_open_orders_before, MostOrdersOpen(as_planned));
  EXPECT_EQ(sequenced.most_open_orders, MostOrdersOpen(sequenced));
  EXPECT_LE(sequenced.most_open_orders * 2, sequenced.most_open_orders_before);
  EXPECT_EQ(sequenced.total_waste, as_planned.total_waste);
}

}  // namespace
}  // namespace segra::io
