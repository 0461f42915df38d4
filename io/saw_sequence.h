#pragma once
// The order the saw cuts a plan's bars in, and what it costs the workshop:
// set-ups (the saw's stops and angles change whenever the next bar has
// another cutting pattern) and orders open at once (an order is open from
// its first piece cut to its last, its pieces waiting on the trolley).
//
// Sequencing never changes which bars are cut or how. Pieces alike in every
// respect the saw and the engine see (material, length, angles, orientation,
// group, value) may swap which cut-list line they stand for, and so which
// order they are for: that moves no cut.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "plan.h"

namespace segra::io {

enum SawSequence : int32_t {
  kEngineSequence = 0,   // the bars as the engine gave them
  kPatternSequence = 1,  // by material, then stock length, identical bars together
  kOrderSequence = 2,    // each order finished as early as possible
};

// The cut as the saw is set for it: material, stock (length, label, group),
// and the pieces' lengths and effective angles in cutting order. Labels and
// orders are not part of it.
using PieceCut = std::tuple<int32_t, int64_t, int64_t>;
using CuttingPattern = std::tuple<std::string, int32_t, std::string, int32_t, std::vector<PieceCut>>;
CuttingPattern PatternOf(const PlanBar& bar);

// The stock a bar is cut from as the saw sees it: material, stock length,
// label and group.
using BarStock = std::tuple<std::string, int32_t, std::string, int32_t>;
BarStock StockOf(const PlanBar& bar);
// Every piece of the bar cut square at both ends.
bool SquareCut(const PlanBar& bar);

// The pattern of every bar as a number, 0, 1, ... in order of first appearance.
std::vector<int> PatternIds(const Plan& plan);
int CountPatterns(const Plan& plan);
int CountPatterns(const std::vector<PlanBar>& bars);
// Set-ups along the bars as they stand: the first bar, and each bar whose
// pattern differs from the bar before it.
int CountSetups(const Plan& plan);
// The most orders open at once along the bars as they stand, counting pieces
// cut (a blank order is none).
int MostOrdersOpen(const Plan& plan);

// Which cut-list line a placed piece stands for; the rest of the piece is its
// place on the bar, which trading equal pieces between bars leaves alone.
struct PieceIdentity {
  int32_t spec = -1;
  int32_t record = -1;
  std::string label;
  std::string order;
};

PieceIdentity IdentityOf(const PlacedPiece& p);
void SetIdentity(PlacedPiece& p, PieceIdentity id);

// Class of each placed piece, bar by bar: pieces of one class can stand for
// each other without moving a cut (see above). Needs the job the plan was
// made for (the cut list's raw angles, groups and values).
std::vector<std::vector<int>> PieceClasses(const Plan& plan, const Problem& job);

// Puts the bars in the order `sequence` asks for (a SawSequence).
void SequenceBars(Plan& plan, const Problem& job, int32_t sequence);

// Sets plan.patterns, plan.setups and plan.most_open_orders from the bars as
// they stand.
void CountSawFigures(Plan& plan);

}  // namespace segra::io
