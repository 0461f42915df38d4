#pragma once
// A workshop's job of many materials (profiles, colours): each material is
// planned alone on the stock of that material, one engine run each, and the
// plans are joined into one plan of the whole job, bars material by material.
// A job without materials is one material, "".
//
// Each material's part of the joined plan is the plan of that material run
// alone: the runs share nothing, so running them on several threads changes
// no plan.

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

namespace segra::io {

// The first record of each line once quantities are expanded: the engine
// numbers pieces and bars line by line.
template <class Spec>
std::vector<int32_t> FirstRecords(const std::vector<Spec>& specs) {
  std::vector<int32_t> first;
  int32_t at = 0;
  for (const Spec& s : specs) first.push_back(at), at += s.quantity > 0 ? s.quantity : 0;
  return first;
}

// One material's share of a job.
struct MaterialJob {
  std::string material;
  Problem problem;              // its pieces and stock, every setting of the job
  std::vector<int32_t> pieces;  // the job's cut-list line of each of problem.pieces
  std::vector<int32_t> stock;   // the job's stock line of each of problem.stock
};

// Some piece or stock line names a material.
bool HasMaterials(const Problem& job);

// The job's materials in order of first appearance in the cut list; stock of
// a material no piece has is left out.
std::vector<MaterialJob> SplitByMaterial(const Problem& job);

// Refuses, naming the cut-list line: a material without stock (unless the
// stock length is searched), and, in a job with materials, a piece longer
// than every bar of its material less the trim. Part of ValidateProblem.
bool CheckMaterials(const Problem& job, InputError& error);

// Two materials that differ only in case or spaces ("Frame 70", "frame70")
// are planned apart, which is seldom meant: one warning each.
void WarnMaterials(const Problem& job, std::vector<InputError>& warnings);

// Joins the plans of SplitByMaterial's parts (in its order) into the job's:
// lines and records renumbered to the job's lists, totals summed, the bound
// the sum of the materials' bounds when all have one of the same kind.
Plan JoinPlans(const Problem& job, const std::vector<MaterialJob>& parts, std::vector<Plan> plans);

// Sums the materials' bounds (the plans of SplitByMaterial's parts, in its
// order): the job's plan is the materials' plans side by side, so no plan of
// it can use less. Bounds on bars (a material with one stock length) and on
// stock length add up as stock length: b bars of length L take at least b * L.
PlanBound JoinedBound(const std::vector<MaterialJob>& parts, const std::vector<Plan>& plans);

// One material's totals in a joined plan.
struct MaterialTotals {
  std::string material;
  int32_t bars = 0;
  int32_t patterns = 0;  // distinct cutting patterns
  int32_t pieces = 0;    // pieces cut
  int32_t unplaced = 0;
  int64_t stock_used = 0;
  int64_t parts_length = 0;
  double waste = 0.0;
  double cost = 0.0;
};
// In order of first appearance among the bars, then the unplaced pieces.
std::vector<MaterialTotals> TotalsByMaterial(const Plan& plan);

// The whole run of a job: split by material, one engine run each (on up to
// `threads` threads, 0 = one per core; progress and stop are then called
// from those threads, one at a time), the fewest-patterns pass when the
// settings ask for it, joined, sequenced for the saw and counted (the saw
// figures before and after). The job must have passed ValidateProblem.
Plan SolveJob(const Problem& job, const ProgressCallback& progress = {}, const StopRequest& stop = {},
              int threads = 0);

}  // namespace segra::io
