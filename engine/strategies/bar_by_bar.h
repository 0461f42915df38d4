#pragma once
// Heuristics that build a plan one stock bar at a time: for each bar the still
// unplaced pieces that fit are handed to the engine's single-bar optimiser,
// whose result callback appends the bar(s) to the plan. They differ in which
// stock record is filled next.
//
// Each takes a plan with its counts set and Reset, the working piece list P and
// a stock ordering K, and leaves a complete plan (maps, totals, used_length,
// total_gross_remainder). Every appended bar records the cost of the stock
// record it is cut from. They stop early, keeping the bars built so far, when
// the engine becomes idle.

#include <cstdint>

#include "records.h"
#include "solution.h"

namespace segra {

class Engine;

// For a K of one stock length: fills bars from K's records in order; one
// optimiser run may yield several identical bars. Raises OnNewBar before every
// run. Stops when K is used up, nothing unplaced fits, a run yields no bar, or
// a run placed every candidate.
void FillSingleLength(Engine& engine, SolutionSegra& plan, const stock1d_array& K,
                      const part1d_array& P);

// FillSingleLength with the genetic search of angled pieces cut short (only its
// initial orders are evaluated); the appended waste is summed in
// engine.State().trial_waste. When stopped because the engine became idle it also
// clears engine.State().result_kept, so its partial plan is not compared.
void FillSingleLengthQuick(Engine& engine, SolutionSegra& plan, const stock1d_array& K,
                           const part1d_array& P);

// Before each bar, a trial fill of every stock length of K not yet cut (the
// first free record of each run of equal length); the length whose trial left
// the least waste (the earliest of equal ones, within the engine tolerance) is
// cut. `exact_fill_limit` is the longest bar the optimiser fills exactly. Does
// not raise OnNewBar.
void FillBestLength(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                    const stock1d_array& K, int32_t exact_fill_limit);

// Every record of K in turn, one bar each when an unplaced piece fits on it.
// Raises OnNewBar before every record; when stopped because the engine became
// idle it clears engine.State().result_kept.
void FillStockInOrder(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                      const stock1d_array& K);

}  // namespace segra
