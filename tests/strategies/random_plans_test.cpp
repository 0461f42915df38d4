// Every heuristic, on many small random problems, leaves a plan the
// independent checker finds sound.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "strategies/bar_by_bar.h"
#include "strategies/direct_placement.h"
#include "strategies/permutation_search.h"
#include "strategy_fixture.h"

namespace segra {
namespace {

using testing::Job;

// One row of the table the test loops over. The common signature lets one call drive heuristics
// with different parameters: each lambda picks the ordering it needs from the job, and only the
// two single-length fills read one_length.
struct Heuristic {
  const char* name;
  bool square_only;  // direct placement and the value search ignore mitres
  void (*run)(Job& job, const stock1d_array& one_length);
};

const Heuristic kHeuristics[] = {
    {"FirstFit K0", true,
     [](Job& j, const stock1d_array&) {
       // The piece limit and saw width are passed by hand here, straight from the engine, so the
       // heuristic packs by the same rules the engine carries.
       FirstFit(j.engine, j.plan, j.P, j.K0, j.engine.max_parts_per_bar, j.engine.saw_width);
     }},
    {"FirstFit K1", true,
     [](Job& j, const stock1d_array&) {
       FirstFit(j.engine, j.plan, j.P, j.K1, j.engine.max_parts_per_bar, j.engine.saw_width);
     }},
    {"BestFitWindow", true,
     [](Job& j, const stock1d_array&) { BestFitWindow(j.engine, j.plan, j.P, j.K0); }},
    {"FirstFitConsolidate", true,
     [](Job& j, const stock1d_array&) { FirstFitConsolidate(j.engine, j.plan, j.P, j.K0); }},
    {"PermutationSearch", true,
     [](Job& j, const stock1d_array&) { PermutationSearch(j.engine, j.plan, j.P, j.K0); }},
    {"FillSingleLength", false,
     [](Job& j, const stock1d_array& K) { FillSingleLength(j.engine, j.plan, K, j.P); }},
    {"FillSingleLengthQuick", false,
     [](Job& j, const stock1d_array& K) { FillSingleLengthQuick(j.engine, j.plan, K, j.P); }},
    {"FillBestLength K0 exact", false,
     [](Job& j, const stock1d_array&) { FillBestLength(j.engine, j.plan, j.P, j.K0, 1000000); }},
    {"FillBestLength K1 greedy", false,
     [](Job& j, const stock1d_array&) { FillBestLength(j.engine, j.plan, j.P, j.K1, 0); }},
    {"FillStockInOrder K0", false,
     [](Job& j, const stock1d_array&) { FillStockInOrder(j.engine, j.plan, j.P, j.K0); }},
    {"FillStockInOrder K1", false,
     [](Job& j, const stock1d_array&) { FillStockInOrder(j.engine, j.plan, j.P, j.K1); }},
    {"FillStockInOrder K3", false,
     [](Job& j, const stock1d_array&) {
       // Prepare allocates K3 only for objective 1. For the other objectives this row does
       // nothing, and the check then sees the freshly reset plan.
       if (j.engine.objective == 1) FillStockInOrder(j.engine, j.plan, j.P, j.K3);
     }},
};

// Both ends are included: Draw(rng, 0, 4) takes the remainder by 5 and gives 0 to 4. hi must not
// be below lo, since hi = lo - 1 would divide by zero.
int Draw(std::mt19937& rng, int lo, int hi) {
  return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
}

// A random problem: one to three stock lengths, kerf, piece groups, a piece
// limit, stock groups, costs and values, and in every fourth case mitred pieces.
void MakeProblem(Job& job, std::mt19937& rng, int case_number, bool& mitred) {
  std::vector<int> lengths(static_cast<size_t>(Draw(rng, 1, 3)));
  // Bars pick from at most three lengths, so among up to seven bars equal lengths are common and
  // the orderings get runs of duplicates.
  for (int& l : lengths) l = Draw(rng, 40, 200);
  std::vector<int> stock(static_cast<size_t>(Draw(rng, 1, 7)));
  for (int& s : stock) s = lengths[static_cast<size_t>(Draw(rng, 0, static_cast<int>(lengths.size()) - 1))];
  std::vector<int> pieces(static_cast<size_t>(Draw(rng, 1, 16)));
  // Pieces reach 120 while a bar may be as short as 40, so some problems hold pieces that fit no
  // bar and have to stay unplaced.
  for (int& p : pieces) p = Draw(rng, 5, 120);
  job.Load(stock, pieces);
  // The moduli decide which features meet. Case 3 is mitred, has objective 0 and has stock groups.
  // Piece groups need an even case number and mitres an odd one, so those two never occur
  // together.
  mitred = case_number % 4 == 3;
  if (mitred) {
    job.engine.SetProfileHeight(Draw(rng, 5, 30));
    const double angles[] = {90.0, 45.0, 135.0, 60.0};
    // Load has already entered these pieces with square ends; setting them again keeps length and
    // id and replaces only the angles.
    for (size_t i = 0; i < pieces.size(); ++i)
      job.engine.SetPart(static_cast<int>(i), pieces[i], angles[rng() % 4], angles[rng() % 4],
                         static_cast<int>(i));
  }
  job.engine.SetSawWidth(Draw(rng, 0, 4));
  job.engine.SetObjective(case_number % 3);
  if (case_number % 5 == 1) job.engine.SetMaxPartsPerBar(Draw(rng, 1, 3));
  const bool piece_groups = case_number % 6 == 2;
  for (size_t i = 0; i < pieces.size(); ++i) {
    job.engine.SetPartValue(static_cast<int>(i), Draw(rng, 1, 9));
    if (piece_groups) job.engine.SetPartGroup(static_cast<int>(i), Draw(rng, 0, 1));
  }
  const bool stock_groups = case_number % 7 == 3;
  for (size_t i = 0; i < stock.size(); ++i) {
    job.engine.SetStockCost(static_cast<int>(i), Draw(rng, 1, 20));
    if (stock_groups) job.engine.SetStockGroup(static_cast<int>(i), Draw(rng, 0, 1));
  }
}

// The records of K0 that share its first record's length and group: what a
// single-length fill is handed.
stock1d_array FirstLength(const stock1d_array& K0) {
  stock1d_array K;
  // Counts the leading run only: lengths {10, 10, 12} in one group give 2. The bound is tested
  // first, so an empty K0 is never indexed and yields an empty list.
  int n = 0;
  while (n < K0.count && K0[n].length == K0[0].length && K0[n].group == K0[0].group) ++n;
  K.Allocate(n);
  for (int i = 0; i < n; ++i) K[i] = K0[i];
  return K;
}

TEST(RandomPlans, EveryHeuristicLeavesASoundPlan) {
  // One generator runs through all cases, so an added, removed or reordered draw in MakeProblem
  // changes every later problem too.
  std::mt19937 rng(424242);
  for (int c = 0; c < 120; ++c) {
    Job job;
    bool mitred = false;
    MakeProblem(job, rng, c, mitred);
    job.Prepare();
    // MakeProblem makes at least one bar and one piece, so an empty list here means the
    // preparation dropped them all. There is nothing to place then.
    if (job.K0.count == 0 || job.P.count == 0) continue;
    const stock1d_array one_length = FirstLength(job.K0);
    for (const Heuristic& h : kHeuristics) {
      if (mitred && h.square_only) continue;
      // All heuristics share one job, so each must start from an empty plan; otherwise it would
      // build on the bars of the one before.
      job.ResetPlan();
      job.engine.idle = false;
      job.engine.seed = c;
      h.run(job, one_length);
      job.engine.idle = true;
      std::ostringstream where;
      where << "case " << c << ", " << h.name;
      // ADD_FAILURE does not end the test, so one unsound plan still lets the remaining heuristics
      // and cases report theirs.
      for (const std::string& problem : job.Check()) ADD_FAILURE() << where.str() << ": " << problem;
      // Only pieces of the working list are ever placed.
      std::vector<int> in_list(static_cast<size_t>(job.engine.parts.count), 0);
      // P is sorted by length, so a record's index, not its place in P, leads back to the engine's
      // piece.
      for (int i = 0; i < job.P.count; ++i) in_list[static_cast<size_t>(job.P[i].index)] = 1;
      for (int i = 0; i < job.engine.parts.count; ++i) {
        // A part_stock of -1 marks an unplaced piece. The check goes one way: a listed piece may
        // stay unplaced, but an unlisted one must not be placed.
        if (job.plan.part_stock[static_cast<size_t>(i)] != -1) {
          EXPECT_EQ(in_list[static_cast<size_t>(i)], 1) << where.str() << ": piece " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace segra
