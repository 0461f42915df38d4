#pragma once
// An independent check of a cutting plan against the engine's input and
// settings. It recomputes every bar from the pieces on it (lengths, saw cuts,
// mitre overlaps, joint allowances) without calling the code that built the
// plan, so a fault in the builders shows up here as a message.
//
// Each message names the bar (by its number in the plan) and, where one is
// involved, the piece (by its index in the input list).

#include <cstdint>
#include <string>
#include <vector>

#include "segra.h"

namespace segra {

struct SolutionSegra;

// Every violation of the plan's invariants against `engine.parts`,
// `engine.stock` and the engine's settings; empty when the plan is sound.
// The plan is the engine's own record (solution.h, not installed), as
// the engine's Solution() gives it; callers check a plan read back instead.
std::vector<std::string> CheckSolution(const TSegraInput& engine, const SolutionSegra& plan);

// A plan as the public getters give it back (GetBarCount, GetBarPartCount,
// GetBarPart, GetBarWaste, GetTotalWaste, GetPartPlacement).
struct ReadBackPiece {
  int32_t piece_index = -1;
  int32_t mirrored = 0;
  int32_t reversed = 0;
  int32_t swapped = 0;
};

struct ReadBackBar {
  int32_t stock_index = -1;
  std::vector<ReadBackPiece> pieces;  // in cutting order
  double waste = 0.0;
};

// Where GetPartPlacement puts one piece: bar -1 when it is not placed.
struct ReadBackPlacement {
  int32_t bar = -1;
  int32_t stock_index = -1;
};

struct ReadBack {
  std::vector<ReadBackBar> bars;
  std::vector<ReadBackPlacement> placements;  // one per input piece, by index
  double total_waste = 0.0;
};

// The same checks on a plan read back through the public interface;
// `engine_input` supplies the pieces, the stock and the settings.
std::vector<std::string> CheckReadBack(const TSegraInput& engine_input, const ReadBack& plan);

// Reads the engine's current plan through its getters. Meaningful only while
// the plan exists (inside OnFinish or OnAfterLengthSearched).
ReadBack ReadPlanBack(TSegra& engine);

}  // namespace segra
