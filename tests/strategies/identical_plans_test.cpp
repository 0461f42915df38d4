// Work done to make the strategies faster must leave every plan as it was:
// a fixed corpus of problems is solved through the public interface and each
// plan, bar by bar, is set against a fingerprint recorded from the engine
// before that work (identical_plans.txt beside this file).
//
// The corpus: random problems of every kind (several stock lengths, costs,
// values, forbidden leftover windows, piece limits, piece and stock groups,
// mitres, many equal pieces), and instances of the shared benchmark sets read
// from $SEGRA_SHARED_DIR when it is there.
//
// To record the fingerprints again (only when a plan is meant to change):
//   SEGRA_RECORD_PLANS=<file> test_strategies --gtest_filter='IdenticalPlans.*'
// writes every problem's fingerprint to <file>; problems that take a second or
// more are left out of the record, and so out of the test.
// SEGRA_PLAN_ONLY=<number> runs only that random problem (to look at one).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "segra.h"

namespace segra {
namespace {

namespace fs = std::filesystem;

struct Piece {
  int length = 0;
  double angle1 = 90, angle2 = 90;
  int group = 0;
  double value = 1;
};

struct Bar {
  int length = 0;
  int group = 0;
  double cost = 0;
};

struct Problem {
  std::vector<Bar> stock;
  std::vector<Piece> pieces;
  int saw = 0, profile = 0, effort = 1, objective = 0, max_parts = 0, seed = 0;
  int window_min = 0, window_max = 0;
  double allowance = 0;
  int search_min = 0, search_max = 0, search_step = 1;
};

// FNV-1a over 64-bit words.
struct Fingerprint {
  uint64_t h = 1469598103934665603ull;
  void Add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  }
};

struct Finish {
  TSegra* engine;
  Fingerprint* print;
};

// Every bar of the plan in order: its stock index, its pieces in cutting order
// with their orientation, and its waste (to a thousandth of a unit, so that a
// sum taken in another order cannot count as a different plan).
void AddPlan(TSegra& engine, Fingerprint& print) {
  int bars = 0;
  engine.GetBarCount(bars);
  print.Add(bars);
  for (int b = 0; b < bars; ++b) {
    int count = 0, stock_index = 0, stock_id = 0;
    engine.GetBarPartCount(b, count, stock_index, stock_id);
    print.Add(stock_index);
    print.Add(count);
    for (int k = 0; k < count; ++k) {
      int si = 0, piece = 0, mirrored = 0, reversed = 0, swapped = 0, sid = 0, pid = 0;
      engine.GetBarPart(b, k, si, piece, mirrored, reversed, swapped, sid, pid);
      print.Add(piece);
      print.Add(mirrored * 4 + reversed * 2 + swapped);
    }
    double waste = 0;
    engine.GetBarWaste(b, waste, stock_index, stock_id);
    print.Add(std::llround(waste * 1000.0));
  }
}

uint64_t Solve(const Problem& p) {
  TSegra engine;
  engine.SetStockCount(static_cast<int>(p.stock.size()));
  for (size_t i = 0; i < p.stock.size(); ++i) {
    const int k = static_cast<int>(i);
    engine.SetStock(k, p.stock[i].length, k);
    engine.SetStockGroup(k, p.stock[i].group);
    engine.SetStockCost(k, p.stock[i].cost);
  }
  engine.SetPartCount(static_cast<int>(p.pieces.size()));
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    const int k = static_cast<int>(i);
    const Piece& piece = p.pieces[i];
    engine.SetPart(k, piece.length, piece.angle1, piece.angle2, k);
    engine.SetPartGroup(k, piece.group);
    engine.SetPartValue(k, piece.value);
  }
  engine.SetSawWidth(p.saw);
  engine.SetProfileHeight(p.profile);
  engine.SetEffortLevel(p.effort);
  engine.SetObjective(p.objective);
  engine.SetMaxPartsPerBar(p.max_parts);
  engine.SetSeed(p.seed);
  engine.SetForbiddenLeftover(p.window_min, p.window_max);
  engine.SetJointAllowance(p.allowance);
  if (p.search_min > 0) engine.SetLengthSearch(p.search_min, p.search_max, p.search_step);
  Fingerprint print;
  Finish finish{&engine, &print};
  // A length search shows each candidate's plan as well as the final one.
  const TSegraEvent add = {[](void* d) {
                             auto* f = static_cast<Finish*>(d);
                             AddPlan(*f->engine, *f->print);
                           },
                           &finish};
  engine.OnFinish = add;
  engine.OnAfterLengthSearched = add;
  engine.Optimize();
  return print.h;
}

int Draw(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

// Random problem `number`; its kind follows from the number so that every
// kind comes up, and its sizes from the draw.
Problem RandomProblem(int number) {
  std::mt19937 rng(static_cast<unsigned>(7919 * number + 17));
  Problem p;
  p.seed = number;
  p.effort = (number % 3 == 0) ? 50 : Draw(rng, 1, 5);
  p.objective = number % 3;
  p.saw = Draw(rng, 0, 5);

  // Stock: one to four lengths, often several bars of each.
  const int lengths = Draw(rng, 1, 4);
  const int base = (number % 11 == 5) ? Draw(rng, 2000000, 3000000) : Draw(rng, 800, 7000);
  std::vector<int> stock_lengths;
  for (int i = 0; i < lengths; ++i) stock_lengths.push_back(base + 250 * Draw(rng, 0, 8));
  const bool stock_groups = number % 7 == 3;
  const int bars = Draw(rng, 1, 60);
  for (int i = 0; i < bars; ++i) {
    Bar bar;
    bar.length = stock_lengths[static_cast<size_t>(Draw(rng, 0, lengths - 1))];
    bar.group = stock_groups ? Draw(rng, 0, 2) : 0;
    bar.cost = (number % 5 == 4) ? 10.0 : Draw(rng, 1, 40) + 0.5 * Draw(rng, 0, 1);
    p.stock.push_back(bar);
  }

  const bool mitred = number % 4 == 3 && base < 1000000;
  // Pieces: a few distinct lengths repeated many times, or all different.
  const int distinct = (number % 2 == 0 || base >= 1000000) ? Draw(rng, 1, 6) : Draw(rng, 5, 40);
  // Mitred bars run the genetic search per bar, so their jobs stay small; a
  // long stock takes enough pieces to put its bars past the exact fill's limit.
  const bool long_stock = base >= 1000000;
  int count = Draw(rng, 1, mitred ? 25 : 60);
  if (number % 9 == 0 && !mitred) count = Draw(rng, 150, 300);
  if (long_stock) count = Draw(rng, 450, 600);
  const int longest = std::max(20, base * 9 / 10);
  std::vector<int> piece_lengths;
  for (int i = 0; i < distinct; ++i) piece_lengths.push_back(Draw(rng, longest / 12 + 1, longest));
  const bool piece_groups = number % 6 == 2;
  for (int i = 0; i < count; ++i) {
    Piece piece;
    piece.length = piece_lengths[static_cast<size_t>(Draw(rng, 0, distinct - 1))];
    if (mitred) {
      const double angles[] = {90.0, 45.0, 135.0, 60.0, 30.0};
      piece.angle1 = angles[Draw(rng, 0, 4)];
      piece.angle2 = angles[Draw(rng, 0, 4)];
    }
    piece.group = piece_groups ? Draw(rng, 0, 1) : 0;
    piece.value = Draw(rng, 1, 9);
    p.pieces.push_back(piece);
  }
  if (mitred) {
    p.profile = Draw(rng, 20, 120);
    p.allowance = Draw(rng, 0, 3);
  }
  if (number % 5 == 1) p.max_parts = Draw(rng, 1, 4);
  if (number % 8 == 6) {
    p.window_min = Draw(rng, 1, 200);
    p.window_max = p.window_min + Draw(rng, 1, 400);
  }
  if (number % 13 == 12 && base < 100000) {
    p.search_min = base;
    p.search_max = base + 600;
    p.search_step = 200;
  }
  return p;
}

constexpr int kRandomProblems = 160;

// Benchmark instances: the first, the middle and the last file of every set, in the
// order of optima.csv; a plain stock of as many bars as pieces.
std::vector<std::pair<std::string, Problem>> BenchmarkProblems() {
  std::vector<std::pair<std::string, Problem>> out;
  const char* dir = std::getenv("SEGRA_SHARED_DIR");
  if (!dir) return out;
  const fs::path bench = fs::path(dir) / "bench";
  std::ifstream csv(bench / "optima.csv");
  if (!csv) return out;
  std::map<std::string, std::vector<std::pair<std::string, bool>>> sets;
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) {
    std::vector<std::string> f;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) f.push_back(cell);
    if (f.size() >= 7) sets[f[0]].push_back({f[1], f[6].rfind("csp", 0) == 0});
  }
  for (const auto& [set, files] : sets) {
    for (const auto& [name, csp] : {files.front(), files[files.size() / 2], files.back()}) {
      std::ifstream in(bench / "instances" / set / (name + ".txt"));
      int lines = 0, capacity = 0;
      if (!(in >> lines >> capacity)) continue;
      Problem p;
      for (int i = 0; i < lines; ++i) {
        int length = 0, demand = 1;
        if (!(in >> length) || (csp && !(in >> demand))) break;
        for (int d = 0; d < demand; ++d) p.pieces.push_back(Piece{length});
      }
      p.stock.assign(p.pieces.size(), Bar{capacity});
      out.push_back({set + "/" + name, std::move(p)});
    }
  }
  return out;
}

fs::path ReferenceFile() { return fs::path(SEGRA_TESTS_DIR) / "strategies" / "identical_plans.txt"; }

std::map<std::string, std::string> ReadReference() {
  std::map<std::string, std::string> out;
  std::ifstream in(ReferenceFile());
  std::string key, hash;
  while (in >> key >> hash) out[key] = hash;
  return out;
}

std::string Hex(uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// With SEGRA_RECORD_PLANS set, appends the fingerprints to that file instead.
class IdenticalPlans : public ::testing::Test {
 protected:
  void Check(const std::string& key, const Problem& p) {
    const auto start = std::chrono::steady_clock::now();
    const std::string got = Hex(Solve(p));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (const char* record = std::getenv("SEGRA_RECORD_PLANS")) {
      if (seconds >= 1.0) return;
      std::ofstream(record, std::ios::app) << key << ' ' << got << '\n';
      return;
    }
    const auto it = reference_.find(key);
    ASSERT_NE(it, reference_.end()) << key << " has no recorded plan";
    EXPECT_EQ(got, it->second) << key << ": the plan differs from the recorded one";
  }
  const std::map<std::string, std::string> reference_ = ReadReference();
  const bool recording_ = std::getenv("SEGRA_RECORD_PLANS") != nullptr;
};

TEST_F(IdenticalPlans, RandomProblemsOfEveryKind) {
  ASSERT_TRUE(recording_ || !reference_.empty()) << ReferenceFile() << " is missing";
  const char* only = std::getenv("SEGRA_PLAN_ONLY");
#ifdef NDEBUG
  const int stride = 1;
#else
  // The sanitizer build runs some twenty times slower: a sample of the corpus
  // (the optimised build checks all of it).
  const int stride = recording_ ? 1 : 16;
#endif
  for (int number = 0; number < kRandomProblems; number += stride)
    if (!only || std::atoi(only) == number) {
      const std::string key = "random/" + std::to_string(number);
      if (recording_ || reference_.count(key) != 0) Check(key, RandomProblem(number));
    }
}

TEST_F(IdenticalPlans, BenchmarkInstances) {
  const auto problems = BenchmarkProblems();
  if (problems.empty()) GTEST_SKIP() << "SEGRA_SHARED_DIR with bench/ not available";
  int checked = 0;
  for (const auto& [key, p] : problems) {
    // Only the instances recorded (those that ran in under a second).
    if (!recording_ && reference_.count(key) == 0) continue;
    Check(key, p);
    ++checked;
  }
  if (!recording_) {
    EXPECT_GT(checked, 0) << "no recorded instance found";
  }
}

}  // namespace
}  // namespace segra
