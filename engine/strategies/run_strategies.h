#pragma once
// The strategy driver: runs the heuristics that suit one input, one after
// another on a trial plan, and keeps the best plan.

#include <cstdint>

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// Numbers of the strategies (they index Engine::strategy_stats and name
// Engine::best_strategy).
enum StrategyNumber : int32_t {
  kFillSingleLengthLimited = 0,
  kFillSingleLengthGreedy = 2,
  kFillSingleLengthQuick = 4,
  kFillBestLengthShortest = 7,
  kFillBestLengthLongest = 8,
  kFillBestLengthGreedy = 10,
  kFillStockShortest = 11,
  kFillStockLongest = 12,
  kFillStockCheapest = 13,
  kFillStockCheapestRate = 14,
  kLinearProgram = 16,
  kPermutationSearch = 17,
  kImprovementSearch = 20,  // the improvement search after the strategies
  kFirstFitShortest = 18,
  kFirstFitLongest = 19,
  kBestFitWindow = 22,
  kFirstFitConsolidate = 23,
  kResequenceBars = 25,
};

// StrategyName (segra.h) gives each number a short human name.

// Fills `kept` (counts set and Reset) with the best plan the applicable
// strategies find for the pieces P on the stock orderings K0..K3 (P and K0 not
// empty). Raises OnNewStrategy before each strategy, accumulates
// strategy_stats, sets best_strategy, and finally orders the pieces of every
// square-cut bar longest first.
void RunStrategies(Engine& engine, SolutionSegra& kept, const part1d_array& P,
                   const stock1d_array& K0, const stock1d_array& K1, const stock1d_array& K2,
                   const stock1d_array& K3);

// The LP strategy: raises OnNewStrategy once more, then plans P on K0 by
// column generation and rounding.
void RunLPStrategy(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                   const stock1d_array& K0);

// The progress (Engine::progress): SetBestProgress makes `best` the best plan
// so far; RaiseProgress tells OnProgress that strategy k starts. A step after
// the passes (the improvement search) sets strategy_position and
// strategy_count to 0 first.
void SetBestProgress(Engine& engine, const SolutionSegra& best);
// A pass starts: its best is the floor's until it keeps a plan of its own.
void ResetBestProgress(Engine& engine);
// The plan the next passes must beat to show (a floor); HoldBestProgress
// again replaces it, ReleaseBestProgress drops it.
void HoldBestProgress(Engine& engine, const SolutionSegra& best);
void ReleaseBestProgress(Engine& engine);
void RaiseProgress(Engine& engine, int32_t k);

// The number of maximal runs of equal length in an ordering; true when it is 1.
bool CountStockLengths(const stock1d_array& ordering, int32_t& runs);

// Adds a strategy's plan totals and elapsed seconds to its statistics slot (a
// slot still at -1 takes the values instead).
void RecordStrategyStats(Engine& engine, int32_t k, const SolutionSegra& plan, int64_t start_ms);

// Puts the pieces of every bar whose pieces are all exactly square-cut into
// decreasing length; bars with an angled piece keep their cutting order.
void OrderSquareBars(SolutionSegra& plan, const part1d_array& pieces);

// True when every piece has both angles within 1e-5 of 90 (an empty list is).
bool AllSquareCut(const part1d_array& pieces);

}  // namespace segra
