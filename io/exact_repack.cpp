/*
 * Rearranges the pieces of bins of one kind into the same number of bins with fewer distinct
 * patterns. RepeatByRepacking greedily picks a pattern, repeats it as often as pieces and spare
 * room permit, and accepts it only if Repacker can pack the remaining pieces into the remaining
 * bins. Each accepted step leaves a smaller problem for the next. The searches add to the caller's
 * work counter, and the bins are replaced only at the end, if the new layout passes the pattern
 * count.
 */
#include "exact_repack.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace segra::io {

namespace {

// Layouts of more bins are left to the repairs: a packing search over them
// would rarely finish.
constexpr size_t kMostBins = 120;
constexpr int64_t kPackNodes = 200000;     // one packing search
constexpr int64_t kRepackWork = 2000000;   // all of them in one call
constexpr size_t kCandidates = 60;         // patterns tried for each step

// Pack resets its search state on each call, so one object serves every step; `room` and `work`
// are held by reference and must outlive it.
class Repacker {
 public:
  Repacker(const BinRoom& room, int kind, int64_t& work)
      : room_(room), size_(room.size), cap_(room.cap[static_cast<size_t>(kind)]), work_(work) {}

  // `left` pieces of each type into `bins` bins leaving at most `spare` room
  // in all; the bins' items in `out`.
  bool Pack(std::vector<int> left, int bins, int64_t spare, std::vector<Items>& out) {
    left_ = std::move(left);
    out.assign(static_cast<size_t>(bins), {});
    out_ = &out;
    nodes_ = 0;
    const bool ok = Bin(0, spare);
    // Added only after the search, so a caller comparing work with its budget can overshoot by
    // about one search.
    work_ += nodes_;
    return ok;
  }

  // Patterns that could be cut twice from `avail` (half the pieces left),
  // leaving at most `room` each.
  void Candidates(const std::vector<int>& avail, int64_t room, std::vector<Items>& out) {
    Items now;
    int64_t nodes = 0;
    const auto dfs = [&](auto&& self, size_t from, int64_t used) -> void {
      // Known patterns already in `out` count towards this limit of 240.
      if (out.size() >= kCandidates * 4 || ++nodes > kPackNodes) return;
      if (!now.empty() && cap_ - used <= room && room_.room_ok(cap_ - used)) out.push_back(now);
      if (room_.max_pieces > 0 && static_cast<int>(now.size()) >= room_.max_pieces) return;
      for (size_t t = from; t < avail.size(); ++t) {
        const int have = static_cast<int>(std::count(now.begin(), now.end(), static_cast<int>(t)));
        if (have >= avail[t] || used + size_[t] > cap_) continue;
        now.push_back(static_cast<int>(t));
        // Recursing from t, not t + 1, lets a type repeat, yet each combination arises once, in
        // ascending type order.
        self(self, t, used + size_[t]);
        now.pop_back();
      }
    };
    dfs(dfs, 0, 0);
    work_ += nodes;
  }

 private:
  // Bin `i` takes the longest piece left and others, longest first.
  bool Bin(size_t i, int64_t spare) {
    std::vector<Items>& out = *out_;
    if (i == out.size()) return std::all_of(left_.begin(), left_.end(), [](int n) { return n == 0; });
    size_t first = 0;
    while (first < left_.size() && left_[first] == 0) ++first;
    // Pieces ran out before the bins did: refused, so no bin stays empty.
    if (first == left_.size()) return false;
    // This piece must go into some bin, so fixing it here loses no solution and skips mere
    // reorderings of the bins.
    Take(i, first, 1);
    if (Fill(i, first, cap_ - size_[first], spare)) return true;
    Take(i, first, -1);
    return false;
  }

  // Tries adding pieces before closing the bin, so fuller bins come first. On success the pieces
  // stay taken; on failure each is given back.
  bool Fill(size_t i, size_t from, int64_t room, int64_t spare) {
    if (++nodes_ > kPackNodes) return false;
    Items& items = (*out_)[i];
    if (room_.max_pieces <= 0 || static_cast<int>(items.size()) < room_.max_pieces)
      for (size_t t = from; t < left_.size(); ++t) {
        if (left_[t] == 0 || size_[t] > room) continue;
        Take(i, t, 1);
        if (Fill(i, t, room - size_[t], spare)) return true;
        Take(i, t, -1);
        // Out of nodes, every level returns without trying to close its bin. False from Pack can
        // thus mean given up, not impossible.
        if (nodes_ > kPackNodes) return false;
      }
    // Room left here is deducted from what later bins may waste: with spare 50, closing at room 30
    // leaves them 20.
    return room <= spare && room_.room_ok(room) && Bin(i + 1, spare - room);
  }

  void Take(size_t i, size_t t, int dir) {
    left_[t] -= dir;
    Items& items = (*out_)[i];
    if (dir > 0)
      items.push_back(static_cast<int>(t));
    else
      items.pop_back();
  }

  const BinRoom& room_;
  const std::vector<int64_t>& size_;
  const int64_t cap_;
  int64_t& work_;
  std::vector<int> left_;
  std::vector<Items>* out_ = nullptr;
  int64_t nodes_ = 0;
};

int Distinct(const std::vector<Bin>& bins) {
  std::set<Pattern> seen;
  for (const Bin& b : bins) seen.insert({b.kind, b.items});
  return static_cast<int>(seen.size());
}

// Order matters: the same pieces listed differently count as another pattern.
bool Known(const std::vector<Items>& known, const Items& items) {
  return std::find(known.begin(), known.end(), items) != known.end();
}

// Patterns of `bins` not among `known`.
int Unknown(const std::vector<Bin>& bins, const std::vector<Items>& known) {
  std::set<Items> seen;
  for (const Bin& b : bins)
    if (!Known(known, b.items)) seen.insert(b.items);
  return static_cast<int>(seen.size());
}

}  // namespace

bool RepeatByRepacking(std::vector<Bin>& bins, const BinRoom& room, const std::vector<Items>& known, int64_t budget,
                       int64_t& work) {
  if (bins.empty() || bins.size() > kMostBins) return false;
  budget = std::min(budget, work + kRepackWork);
  const int kind = bins[0].kind;
  for (const Bin& b : bins)
    if (b.kind != kind) return false;
  const int64_t cap = room.cap[static_cast<size_t>(kind)];
  std::vector<int> left(room.size.size(), 0);
  int64_t spare = 0;
  for (const Bin& b : bins) {
    spare += b.free;
    for (int t : b.items) ++left[static_cast<size_t>(t)];
  }
  int n = static_cast<int>(bins.size());
  Repacker repack(room, kind, work);
  std::vector<std::pair<Items, int>> chosen;
  // `rest` is at each step a full packing of `left` into `n` bins, at first the old ones.
  // `packing` is scratch, since a failed Pack leaves it unusable.
  std::vector<Items> rest, packing;
  for (const Bin& b : bins) rest.push_back(b.items);
  while (n > 1 && work < budget) {
    std::vector<int> avail(left.size());
    for (size_t t = 0; t < left.size(); ++t) avail[t] = left[t] / 2;
    std::vector<Items> cands = known;
    // Two bins of a pattern waste twice its room, hence half the spare.
    repack.Candidates(avail, spare / 2, cands);
    // The most bins saved first (a known pattern saves all its bins, a new
    // one all but one), then the fullest.
    std::vector<std::tuple<int, int64_t, size_t>> order;
    for (size_t c = 0; c < cands.size(); ++c) {
      int most = n;
      const int64_t used = Used(room, cands[c]);
      for (size_t k = 0; k < cands[c].size();) {
        size_t e = k;
        while (e < cands[c].size() && cands[c][e] == cands[c][k]) ++e;
        // Equal types must be adjacent to be counted as one run. Pattern {0, 0, 1} with 7 and 5
        // pieces left gives min(7 / 2, 5 / 1) = 3 bins.
        most = std::min(most, left[static_cast<size_t>(cands[c][k])] / static_cast<int>(e - k));
        k = e;
      }
      // A spare of 100 at 40 wasted per bin lowers those 3 to 2. A full bin wastes nothing and
      // would divide by zero.
      if (cap - used > 0) most = static_cast<int>(std::min<int64_t>(most, spare / (cap - used)));
      const int saved = most - (c < known.size() || Known(known, cands[c]) ? 0 : 1);
      // A new pattern that fits only once saves nothing and drops out; a known one still saves 1.
      if (saved >= 1 && most >= 1 && room.room_ok(cap - used)) order.emplace_back(-saved, cap - used, c);
    }
    std::sort(order.begin(), order.end());
    if (order.size() > kCandidates) order.resize(kCandidates);
    bool took = false;
    for (const auto& [minus_saved, waste, c] : order) {
      if (work >= budget) break;
      // Only this highest repeat count is tried; if the rest will not pack, the next candidate
      // follows.
      const int m = -minus_saved + (c < known.size() || Known(known, cands[c]) ? 0 : 1);
      std::vector<int> after = left;
      for (int t : cands[c]) after[static_cast<size_t>(t)] -= m;
      if (n == m) {
        if (!std::all_of(after.begin(), after.end(), [](int x) { return x == 0; })) continue;
        packing.clear();
      } else if (!repack.Pack(after, n - m, spare - m * waste, packing)) {
        continue;
      }
      chosen.emplace_back(cands[c], m);
      left = std::move(after);
      n -= m, spare -= m * waste;
      rest = packing;
      took = true;
      break;
    }
    if (!took) break;
  }
  if (chosen.empty()) return false;
  std::vector<Bin> laid;
  for (const auto& [items, m] : chosen)
    for (int k = 0; k < m; ++k) laid.push_back(LaidBin(room, kind, items));
  for (const Items& items : rest) laid.push_back(LaidBin(room, kind, items));
  // On a tie the old bins stay untouched, though the work spent still counts.
  if (Unknown(laid, known) >= Distinct(bins)) return false;
  bins = std::move(laid);
  return true;
}

}  // namespace segra::io
