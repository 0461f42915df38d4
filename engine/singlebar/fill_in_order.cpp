#include "singlebar/fill_in_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "angles.h"
#include "compare.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

// Which orientation flags the fill may use.
enum class Variant { kFull, kMR, kMS, kM, kRS, kR, kS, kNone };

Variant SelectVariant(const TSingleBarOptimization& o) {
  const bool m = o.allow_mirrored != 0;
  const bool r = o.allow_reversed != 0;
  const bool s = o.allow_swapped != 0;
  if (m && r && s) return Variant::kFull;
  if (m && r) return Variant::kMR;
  if (m && s) return Variant::kMS;
  if (m) return Variant::kM;
  if (r && s) return Variant::kRS;
  if (r) return Variant::kR;
  if (s) return Variant::kS;
  return Variant::kNone;
}

struct Flags {
  uint8_t mirrored, reversed, swapped;
};

// The variants that may turn a piece either way judge a joint by acute angles
// only; the others keep the cuts as they are and judge the raw angles.
bool FreeTurning(Variant v) { return v != Variant::kR && v != Variant::kS && v != Variant::kNone; }

Flags FirstFlags(Variant v, double g, double k, uint8_t first_flag) {
  switch (v) {
    case Variant::kFull:
      return {0, static_cast<uint8_t>(g < k), 0};
    case Variant::kMR:
    case Variant::kRS:
      return {0, static_cast<uint8_t>(g <= k), 0};
    case Variant::kMS: {
      const uint8_t turn = g <= k;
      return {turn, 0, turn};
    }
    case Variant::kM:
      return {first_flag, 0, 0};
    case Variant::kR:
      return {0, first_flag, 0};
    case Variant::kS:
      return {0, 0, first_flag};
    case Variant::kNone:
      break;
  }
  return {0, 0, 0};
}

// Flags of a free-turning orientation: `second` = the piece's second end leads;
// `across` = that end, uncut, already lies on the other side of 90 degrees from
// the previous trailing cut, so the piece needs no turning to nest.
Flags TurnFlags(Variant v, bool second, bool across) {
  if (!second) {
    if (across) return {0, 0, 0};
    return v == Variant::kRS ? Flags{0, 1, 1} : Flags{1, 0, 0};
  }
  switch (v) {
    case Variant::kMR:
      return across ? Flags{1, 1, 0} : Flags{0, 1, 0};
    case Variant::kMS:
      return across ? Flags{0, 0, 1} : Flags{1, 0, 1};
    default:
      return across ? Flags{0, 0, 1} : Flags{0, 1, 0};
  }
}

bool Across(double l, double j) { return (l > 90.0 && j < 90.0) || (l < 90.0 && j > 90.0); }

// One candidate orientation: the bar length it consumes (-1 when it does not
// fit) and its net length.
struct Trial {
  double consumed = -1.0;
  double net = 0.0;
};

Trial Try(double used, double saw_cut, double len, double overlap, double allowance, double bar) {
  Trial trial;
  if (bar >= used + saw_cut + len - overlap + allowance) {
    trial.consumed = len + saw_cut - overlap + allowance;
    trial.net = len - overlap;
  }
  return trial;
}

double Overlap(double m, double h, double tolerance) {
  return SameValue(m, 90.0, tolerance) ? 0.0 : h / std::tan(DegToRad(m));
}

// A fill meets the same few angles over and over: the last values of a
// function of one angle, so that a repeat costs a comparison, not a tangent or
// a cosine. The same argument gives the same bits, so results are unchanged.
template <class F>
class AngleMemo {
 public:
  explicit AngleMemo(F f) : f_(f) {}
  double operator()(double a) {
    for (int i = 0; i < used_; ++i)
      if (key_[i] == a) return value_[i];
    const double v = f_(a);
    const int slot = used_ < kSlots ? used_++ : next_;
    if (used_ == kSlots) next_ = (slot + 1) % kSlots;
    key_[slot] = a;
    value_[slot] = v;
    return v;
  }

 private:
  static constexpr int kSlots = 6;
  F f_;
  double key_[kSlots] = {};
  double value_[kSlots] = {};
  int used_ = 0;
  int next_ = 0;
};

}  // namespace

double LeastConsumption(const part1d* candidates, int32_t n, int32_t profile_height) {
  double least = std::numeric_limits<double>::infinity();
  const double h = profile_height;
  for (int32_t i = 0; i < n; ++i) {
    const double g = std::min(AcuteAngle(candidates[i].angle1), AcuteAngle(candidates[i].angle2));
    // The overlap at either end is h / tan of an angle no smaller than g.
    const double overlap = g >= 90.0 ? 0.0 : h / std::tan(DegToRad(g));
    least = std::min(least, candidates[i].length - overlap);
  }
  return least;
}

double TrailingAngle(uint8_t mirrored, uint8_t reversed, uint8_t swapped, const part1d& piece) {
  double a1 = piece.angle1;
  double a2 = piece.angle2;
  if (mirrored) {
    a1 = 180.0 - a1;
    a2 = 180.0 - a2;
  }
  if (reversed) {
    const double first = 180.0 - a2;
    a2 = 180.0 - a1;
    a1 = first;
  }
  return swapped ? a1 : a2;
}

void BarLeftover(int32_t bar_length, int32_t saw_width, const Chromosome1D& chromosome,
                 double& leftover, double& gross_remainder) {
  leftover = static_cast<double>(bar_length) - chromosome.used_length - saw_width;
  if (leftover < 0.0) leftover = 0.0;
  gross_remainder = static_cast<double>(bar_length) - chromosome.net_length;
}

int32_t FillInOrder(const TSingleBarOptimization& optimiser, int32_t n, const part1d* candidates,
                    Chromosome1D& chromosome, PartPlacement* placements,
                    int32_t max_parts_per_bar, double joint_allowance, int32_t saw_width,
                    int32_t bar_length, int32_t profile_height, double tolerance,
                    double least_consumption) {
  const Variant variant = SelectVariant(optimiser);
  const bool free_turning = FreeTurning(variant);
  const double bar = bar_length;
  const double saw = saw_width;
  const double h = profile_height;
  double used = 0.0;
  double net = 0.0;
  int64_t parts_length = 0;
  int32_t count = 0;
  double l = 90.0;  // trailing angle of the previous piece
  auto overlap_of = AngleMemo([&](double m) { return Overlap(m, h, tolerance); });
  // The slanted saw cut after a trailing cut of acute angle t.
  auto saw_cut_of = AngleMemo([&](double t) { return saw / std::cos(DegToRad(90.0 - t)); });

  for (int32_t i = 0; i < n; ++i) {
    const int32_t d = chromosome.order[static_cast<size_t>(i)];
    if (d == -1) break;
    // No piece consumes less than least_consumption, so once the room left is
    // clearly below that none can be placed (the margin of 1 dwarfs rounding).
    if (count > 0 && bar - used < least_consumption - 1.0) break;
    const part1d& piece = candidates[d];
    const double len = piece.length;
    const double g = AcuteAngle(piece.angle1);
    const double k = AcuteAngle(piece.angle2);

    Flags flags;
    Trial chosen;
    if (count == 0) {
      // The first piece starts the bar: no fit test, no saw cut before it.
      flags = FirstFlags(variant, g, k, chromosome.first_flag);
      chosen.consumed = len;
      chosen.net = len;
    } else {
      if (max_parts_per_bar > 0 && count >= max_parts_per_bar) continue;
      Trial t1;
      Trial t2;
      Flags f1{0, 0, 0};
      Flags f2{0, 0, 0};
      if (free_turning) {
        const double t = AcuteAngle(l);
        const double saw_cut = saw_cut_of(t);
        const auto attempt = [&](double x) {
          const double allowance =
              (SameValue(x, t, tolerance) || SameValue(x, 90.0 - t, tolerance)) ? 0.0
                                                                                 : joint_allowance;
          const double overlap = overlap_of(x > t ? x : t);
          return Try(used, saw_cut, len, overlap, allowance, bar);
        };
        t1 = attempt(g);
        if (variant != Variant::kM && !SameValue(k, g, tolerance)) t2 = attempt(k);
      } else {
        const double acute_l = AcuteAngle(l);
        const auto attempt = [&](double j) {
          const double allowance = SameValue(l + j, 180.0, tolerance) ? 0.0 : joint_allowance;
          double overlap = 0.0;
          double saw_cut = saw;
          if (Across(l, j)) {
            const double acute_j = AcuteAngle(j);
            overlap = overlap_of(acute_j > acute_l ? acute_j : acute_l);
            saw_cut = saw_cut_of(acute_l);
          }
          return Try(used, saw_cut, len, overlap, allowance, bar);
        };
        t1 = attempt(piece.angle1);
        if (variant == Variant::kR) {
          t2 = attempt(180.0 - piece.angle2);
          f2 = {0, 1, 0};
        } else if (variant == Variant::kS) {
          t2 = attempt(piece.angle2);
          f2 = {0, 0, 1};
        }
      }

      const double e1 = t1.consumed;
      const double e2 = t2.consumed;
      int take = 0;
      if (e1 > 0.0) {
        if (e2 <= 0.0 || e1 < e2) {
          take = 1;
        } else if (!SameValue(e1, e2, tolerance)) {
          take = 2;
        } else {
          take = k > g ? 2 : 1;
        }
      } else if (e2 > 0.0) {
        take = 2;
      }
      if (take == 0) continue;
      chosen = take == 1 ? t1 : t2;
      flags = take == 1 ? f1 : f2;
      if (free_turning) {
        flags = take == 1 ? TurnFlags(variant, false, Across(l, piece.angle1))
                          : TurnFlags(variant, true, Across(l, piece.angle2));
      }
    }

    PartPlacement& p = placements[count];
    p.mirrored = flags.mirrored;
    p.reversed = flags.reversed;
    p.swapped = flags.swapped;
    p.part = d;
    used += chosen.consumed;
    net += chosen.net;
    parts_length += piece.length;
    ++count;
    l = TrailingAngle(flags.mirrored, flags.reversed, flags.swapped, piece);
  }

  chromosome.used_length = used;
  chromosome.net_length = net;
  chromosome.parts_length = parts_length;
  return count;
}

}  // namespace segra
