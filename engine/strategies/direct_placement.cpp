#include "direct_placement.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine.h"

namespace segra {

namespace {

// The bars of one run, one per record of K, by stock position. They join the
// plan's list only when the plan is closed, so removing the empty ones costs
// nothing.
using OpenBars = std::vector<std::unique_ptr<BarUtilization>>;

// While pieces are being placed a bar's waste is its remaining room.
OpenBars OpenTheBars(SolutionSegra& plan, const stock1d_array& K) {
  OpenBars bars;
  bars.reserve(static_cast<size_t>(std::max(K.count, 0)));
  for (int32_t k = 0; k < K.count; ++k) {
    auto bar = std::make_unique<BarUtilization>();
    bar->stock_index = K[k].index;
    bar->stock_length = K[k].length;
    bar->waste = K[k].length;
    bar->cost = K[k].cost;
    plan.total_waste += K[k].length;
    plan.total_cost += K[k].cost;
    plan.bars_with_waste += 1;
    bars.push_back(std::move(bar));
  }
  plan.total_value = 0.0;
  return bars;
}

// A piece shorter than 1 never fits: it could not be cut.
bool Fits(const BarUtilization& bar, int32_t length, int32_t max_parts) {
  return length >= 1 && length <= bar.waste && (max_parts == 0 || bar.count < max_parts);
}

void Place(SolutionSegra& plan, BarUtilization& bar, const part1d& p, int32_t w) {
  const int32_t l = p.length;
  const bool had_room = bar.waste > 0;
  // In doubles: a length near the int32 limit plus a saw width must not wrap.
  const double with_cut = static_cast<double>(l) + w;
  if (with_cut <= bar.waste) {
    bar.waste -= with_cut;
    plan.total_waste -= with_cut;
    bar.end_cut = w;
  } else {
    // The piece fits, but no saw cut after it: the room it leaves counts as cut.
    bar.end_cut = bar.waste - l;
    plan.total_waste -= bar.waste;
    bar.waste = 0;
  }
  bar.value += p.value;
  plan.total_value += p.value;
  bar.parts_length += l;
  if (had_room && bar.waste == 0) plan.bars_with_waste -= 1;
  plan.part_stock[static_cast<size_t>(p.index)] = bar.stock_index;
  PartPlacement placement;
  placement.part = p.index;
  bar.placements.push_back(placement);
  bar.count += 1;
}

// The bars' room for one more piece in a tree of maxima (room -1 for a bar
// holding the most pieces allowed), so that the first bar a piece fits on is
// found by one descent instead of a scan of every bar.
class RoomTree {
 public:
  RoomTree(const OpenBars& bars, int32_t max_parts) : max_parts_(max_parts) {
    while (leaves_ < bars.size()) leaves_ *= 2;
    room_.assign(2 * leaves_, -1.0);
    for (size_t b = 0; b < bars.size(); ++b) room_[leaves_ + b] = Room(*bars[b]);
    for (size_t k = leaves_ - 1; k >= 1; --k) room_[k] = std::max(room_[2 * k], room_[2 * k + 1]);
  }

  // The first bar whose room is at least `length`, -1 when none.
  int32_t First(double length) const {
    if (room_[1] < length) return -1;
    size_t k = 1;
    while (k < leaves_) k = room_[2 * k] >= length ? 2 * k : 2 * k + 1;
    return static_cast<int32_t>(k - leaves_);
  }

  void Update(size_t b, const BarUtilization& bar) {
    size_t k = leaves_ + b;
    room_[k] = Room(bar);
    for (k /= 2; k >= 1; k /= 2) room_[k] = std::max(room_[2 * k], room_[2 * k + 1]);
  }

 private:
  double Room(const BarUtilization& bar) const {
    return max_parts_ == 0 || bar.count < max_parts_ ? bar.waste : -1.0;
  }
  int32_t max_parts_;
  size_t leaves_ = 1;
  std::vector<double> room_;
};

void PlaceFirstFit(SolutionSegra& plan, OpenBars& bars, const part1d_array& P, int32_t max_parts,
                   int32_t w) {
  RoomTree tree(bars, max_parts);
  for (int32_t i = 0; i < P.count; ++i) {
    const part1d& p = P[i];
    if (p.length < 1) continue;  // never fits (Fits)
    const int32_t b = tree.First(p.length);
    if (b < 0) continue;
    Place(plan, *bars[static_cast<size_t>(b)], p, w);
    tree.Update(static_cast<size_t>(b), *bars[static_cast<size_t>(b)]);
  }
}

void ClosePlan(SolutionSegra& plan, OpenBars& bars) {
  std::fill(plan.stock_bar.begin(), plan.stock_bar.end(), -1);
  plan.placed_length = 0;
  plan.used_length = 0;
  for (auto& bar : bars) {
    if (bar->count == 0) {
      plan.total_waste -= bar->waste;
      plan.total_cost -= bar->cost;
      plan.bars_with_waste -= 1;
      bar.reset();
      continue;
    }
    plan.stock_bar[static_cast<size_t>(bar->stock_index)] = plan.bars.count();
    plan.placed_length += bar->parts_length;
    plan.used_length += bar->stock_length;
    bar->gross_remainder = bar->stock_length - bar->parts_length;
    plan.bars.Append(std::move(bar));
  }
  bars.clear();
  plan.total_gross_remainder = plan.used_length - plan.placed_length;
}

bool PartlyUsed(const BarUtilization& bar) {
  return bar.waste > 0 && bar.waste < bar.stock_length;
}

// Moves the contents of two partly used bars A and B before an empty bar T onto
// T when they fit there with a saw cut between them and leave less room than
// the two bars have now. Walks T from the last bar back; a bar emptied by a move
// can take the contents of two earlier bars in turn.
void Consolidate(SolutionSegra& plan, OpenBars& bars, int32_t max_parts, int32_t w) {
  const int32_t n = static_cast<int32_t>(bars.size());
  for (int32_t ti = n - 1; ti >= 0; --ti) {
    BarUtilization& T = *bars[static_cast<size_t>(ti)];
    if (T.waste != T.stock_length) continue;
    bool moved = false;
    for (int32_t ai = ti - 1; ai >= 0 && !moved; --ai) {
      BarUtilization& A = *bars[static_cast<size_t>(ai)];
      for (int32_t bi = ai - 1; bi >= 0 && !moved; --bi) {
        BarUtilization& B = *bars[static_cast<size_t>(bi)];
        if (!PartlyUsed(A) || !PartlyUsed(B)) continue;
        const double t = (A.stock_length - A.waste - A.end_cut) +
                         (B.stock_length - B.waste - B.end_cut);
        if (!(w + t <= T.waste)) continue;
        if (max_parts != 0 && A.count + B.count > max_parts) continue;
        const double room = T.stock_length - w - t;
        if (!(A.waste + B.waste > room)) continue;
        if (2.0 * w + t <= T.waste) {
          T.waste = room - w;
          plan.total_waste -= 2.0 * w + t;
          T.end_cut = w;
          // A saw cut after the last piece can use up the bar exactly.
          if (T.waste == 0) plan.bars_with_waste -= 1;
        } else {
          T.end_cut = T.waste - t - w;
          plan.total_waste -= T.waste;
          T.waste = 0;
          plan.bars_with_waste -= 1;
        }
        plan.total_waste += (A.stock_length - A.waste) + (B.stock_length - B.waste);
        T.placements = std::move(A.placements);
        T.placements.insert(T.placements.end(), B.placements.begin(), B.placements.end());
        T.count = A.count + B.count;
        T.value = A.value + B.value;
        T.parts_length = A.parts_length + B.parts_length;
        for (BarUtilization* emptied : {&A, &B}) {
          emptied->count = 0;
          std::vector<PartPlacement>().swap(emptied->placements);
          emptied->waste = emptied->stock_length;
          emptied->value = 0.0;
          emptied->parts_length = 0;
          emptied->end_cut = 0.0;
        }
        moved = true;
      }
    }
  }
}

}  // namespace

void FirstFit(Engine& /*engine*/, SolutionSegra& plan, const part1d_array& P,
              const stock1d_array& K, int32_t max_parts, int32_t saw_width) {
  OpenBars bars = OpenTheBars(plan, K);
  PlaceFirstFit(plan, bars, P, max_parts, saw_width);
  ClosePlan(plan, bars);
}

void BestFitWindow(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                   const stock1d_array& K) {
  const int32_t max_parts = engine.max_parts_per_bar;
  const int32_t w = engine.saw_width;
  OpenBars bars = OpenTheBars(plan, K);
  const int32_t n = K.count;
  int32_t frontier = -1;
  for (int32_t i = 0; i < P.count && n > 0; ++i) {
    const part1d& p = P[i];
    const int32_t l = p.length;
    int32_t best = -1;
    double best_room = K[n - 1].length + 1.0;
    for (int32_t b = 0;; ++b) {
      const int32_t bound = frontier == -1 ? n : (frontier + 1 < n ? frontier + 2 : n);
      if (b >= bound) break;
      const BarUtilization& bar = *bars[static_cast<size_t>(b)];
      if (Fits(bar, l, max_parts) && bar.waste - l < best_room) {
        best = b;
        best_room = bar.waste - l;
        if (frontier == -1) {
          frontier = b;
          break;
        }
      }
    }
    if (best != -1) {
      frontier = std::max(frontier, best);
      Place(plan, *bars[static_cast<size_t>(best)], p, w);
    }
  }
  ClosePlan(plan, bars);
}

void FirstFitConsolidate(Engine& engine, SolutionSegra& plan, const part1d_array& P,
                         const stock1d_array& K) {
  const int32_t max_parts = engine.max_parts_per_bar;
  const int32_t w = engine.saw_width;
  OpenBars bars = OpenTheBars(plan, K);
  PlaceFirstFit(plan, bars, P, max_parts, w);
  Consolidate(plan, bars, max_parts, w);
  ClosePlan(plan, bars);
  // Pieces may have moved to another bar.
  std::fill(plan.part_stock.begin(), plan.part_stock.end(), -1);
  for (const auto& bar : plan.bars)
    for (int32_t k = 0; k < bar->count; ++k)
      plan.part_stock[static_cast<size_t>(bar->placements[static_cast<size_t>(k)].part)] =
          bar->stock_index;
}

}  // namespace segra
