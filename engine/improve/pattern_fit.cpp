#include "improve/pattern_fit.h"

#include <algorithm>

#include "angles.h"
#include "compare.h"
#include "run_state.h"
#include "improve/leftover_window.h"
#include "engine.h"
#include "singlebar/fill_in_order.h"
#include "singlebar/resequence.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

constexpr int32_t kFactorial[6] = {1, 1, 2, 6, 24, 120};
// Orders tried for a pattern of more than five pieces beyond the two sorted
// ones: a fixed sequence of shuffles, so the answer never depends on chance.
constexpr int32_t kShuffles = 40;

}  // namespace

PatternFit::PatternFit(Engine& engine, const CuttingJob& job, const part1d_array& P)
    : engine_(engine), job_(job), P_(P), refused_(job.kinds.size()) {
  TSingleBarOptimization& o = *engine.State().single_bar;
  o.allow_mirrored = engine.allow_mirrored;
  o.allow_reversed = engine.allow_reversed;
  o.allow_swapped = engine.allow_swapped;
}

bool PatternFit::Allows(const PatternPool& pool, int32_t id, int32_t kind) {
  const auto [it, added] = known_.emplace(std::make_pair(id, kind), false);
  if (!added) return it->second;
  std::vector<PartPlacement> laid;
  it->second = Check(pool[id], kind, laid);
  if (it->second && job_.mitred) layouts_.emplace(std::make_pair(id, kind), std::move(laid));
  if (!it->second && pool[id].kind == kind) refused_[static_cast<size_t>(kind)].push_back(id);
  return it->second;
}

bool PatternFit::Check(const Pattern& pattern, int32_t kind, std::vector<PartPlacement>& laid) {
  const StockKind& k = job_.kinds[static_cast<size_t>(kind)];
  int64_t count = 0, size = 0;
  for (const auto& [t, copies] : pattern.counts) {
    count += copies;
    size += job_.types[static_cast<size_t>(t)].size * copies;
  }
  if (size > k.capacity) return false;
  if (job_.rules.max_count > 0 && count > job_.rules.max_count) return false;
  if (!job_.mitred) return job_.rules.AllowsLeftover(k.capacity - size);
  double used = 0.0;
  if (!Lay(pattern, kind, laid, used)) return false;
  // The bar's waste as the plan will give it: the bar less what the pieces,
  // the cuts between them, their overlaps and the cut after the last take.
  const double leftover = std::max(0.0, static_cast<double>(k.length) - used - engine_.saw_width);
  return !InForbiddenWindow(engine_, leftover);
}

bool PatternFit::Lay(const Pattern& pattern, int32_t kind, std::vector<PartPlacement>& laid, double& used) {
  const StockKind& k = job_.kinds[static_cast<size_t>(kind)];
  // One representative piece per copy (pieces of a type are alike); the
  // order lists them by falling size.
  std::vector<int32_t> pieces;
  for (const auto& [t, copies] : pattern.counts) {
    const PieceType& type = job_.types[static_cast<size_t>(t)];
    for (int32_t c = 0; c < copies; ++c) pieces.push_back(type.pieces[static_cast<size_t>(c)]);
  }
  const int32_t n = static_cast<int32_t>(pieces.size());
  if (n == 0) return false;
  std::vector<int32_t> type_at(static_cast<size_t>(P_.count), -1);
  for (const auto& [t, copies] : pattern.counts)
    for (int32_t c = 0; c < copies; ++c)
      type_at[static_cast<size_t>(job_.types[static_cast<size_t>(t)].pieces[static_cast<size_t>(c)])] = t;

  const TSingleBarOptimization& o = *engine_.State().single_bar;
  Chromosome1D chromosome;
  chromosome.order.assign(static_cast<size_t>(n) + 1, -1);
  placements_.assign(static_cast<size_t>(n), PartPlacement{});
  bool found = false;
  double best = 0.0;
  auto attempt = [&](const std::vector<int32_t>& order) {
    std::copy(order.begin(), order.end(), chromosome.order.begin());
    chromosome.order[static_cast<size_t>(n)] = -1;
    const int32_t laid_count =
        FillInOrder(o, n, P_.items.data(), chromosome, placements_.data(), engine_.max_parts_per_bar,
                    engine_.joint_allowance, engine_.saw_width, k.length, engine_.profile_height, engine_.tolerance);
    // The fill lays its first piece without a fit test (its callers give
    // only pieces that fit), and the search's pieces are priced by their
    // least length: a mitred piece whose length exceeds the bar may still be
    // first. The bar's start is square, so that piece takes its whole length.
    if (laid_count != n || chromosome.used_length > static_cast<double>(k.length)) return;
    if (found && CompareValue(chromosome.used_length, best, engine_.tolerance) != -1) return;
    found = true;
    best = chromosome.used_length;
    laid.assign(placements_.begin(), placements_.end());
    for (PartPlacement& p : laid) p.part = type_at[static_cast<size_t>(p.part)];
  };
  order_.resize(static_cast<size_t>(n));
  if (n <= 5) {
    const auto& orders = ResequenceOrders();
    for (int32_t r = 0; r < kFactorial[n]; ++r) {
      for (int32_t i = 0; i < n; ++i)
        order_[static_cast<size_t>(i)] = pieces[static_cast<size_t>(orders[static_cast<size_t>(r)][static_cast<size_t>(i)])];
      attempt(order_);
    }
  } else {
    order_ = pieces;
    attempt(order_);
    std::reverse(order_.begin(), order_.end());
    attempt(order_);
    // Square pieces first: the cut into the first mitre is then square and
    // every mitred joint after it nests (window frames with mullions).
    order_ = pieces;
    std::stable_partition(order_.begin(), order_.end(), [&](int32_t i) {
      return AcuteAngle(P_[i].angle1) == 90.0 && AcuteAngle(P_[i].angle2) == 90.0;
    });
    if (order_ != pieces) attempt(order_);
    uint32_t state = 2463534242u;
    for (int32_t s = 0; s < kShuffles; ++s) {
      order_ = pieces;
      for (int32_t i = n - 1; i > 0; --i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::swap(order_[static_cast<size_t>(i)], order_[state % static_cast<uint32_t>(i + 1)]);
      }
      attempt(order_);
    }
  }
  used = best;
  return found;
}

}  // namespace segra
