#pragma once
// The pricing of a branch-and-price node: the most valuable pattern of a
// stock kind when each piece is worth its row's value plus the value of the
// arc it lies on (arc_flow.h), and arcs a branch has closed are never used.
// A dynamic programme over (row, position) in laying order: exact, so its
// best value is a proven bound for the node's Lagrangian bound.

#include <cstdint>
#include <map>
#include <vector>

#include "colgen/arc_flow.h"
#include "colgen/cutting_job.h"

namespace segra {

// What one node asks of the pricing for one kind.
struct ArcPricingQuery {
  const CuttingJob* job = nullptr;
  const std::vector<int32_t>* rows = nullptr;    // row -> type, falling size
  const std::vector<int64_t>* limits = nullptr;  // copies at most, by row
  const std::vector<double>* values = nullptr;   // by row
  // Extra value of single arcs of this kind (a branch row's dual), and the
  // arcs closed to this kind.
  const std::map<Arc, double>* arc_values = nullptr;
  const std::map<Arc, bool>* closed = nullptr;
  int32_t kind = 0;
};

struct ArcPriced {
  double best = 0.0;  // the value of the best pattern (0: the empty one)
  // Good patterns, copies by row, falling value: the best one and the best
  // starting with each row, those worth more than `wanted`.
  std::vector<std::vector<int64_t>> patterns;
  std::vector<double> worth;
};

class ArcPricing {
 public:
  // Cells (rows times positions) the table may have; larger jobs are not
  // priced (Fits false).
  static constexpr double kMaxCells = 4e6;
  static bool Fits(const CuttingJob& job, size_t rows, int32_t kind);

  // Prices the kind; patterns worth more than `wanted`, at most `most`.
  // `work` grows by the table's cells.
  void Price(const ArcPricingQuery& query, double wanted, size_t most, ArcPriced& out, double& work);

 private:
  double ArcValue(size_t row, int64_t position) const;
  void Trace(size_t row, int64_t position, std::vector<int64_t>& counts) const;

  const ArcPricingQuery* query_ = nullptr;
  int64_t width_ = 0;            // positions 0 .. capacity
  std::vector<double> table_;    // table_[row * width + x]: best completion from x with rows >= row
  std::vector<int32_t> adjusted_;  // by row: index into `adjust_`, -1 when no arc of the row is special
  std::vector<std::vector<double>> adjust_;  // per special row, by position: extra value, -inf when closed
};

}  // namespace segra
