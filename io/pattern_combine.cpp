#include "pattern_combine.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace segra::io {

namespace {

constexpr int kMostCombined = 4;
// The rarest patterns combined k at a time, by k: beyond them the
// combinations grow too many to try.
constexpr size_t kRarest[kMostCombined + 1] = {0, 0, 80, 32, 18};
constexpr int64_t kSolveNodes = 20000;  // one layout search
// Pools of the rarest patterns: of at most kPoolCount bins each, kPoolBins
// in all, one search of kPoolNodes.
constexpr int kPoolCount = 4;
constexpr int kPoolBins = 60;
constexpr int64_t kPoolNodes = 300000;

using Layout = std::vector<std::pair<Items, int>>;  // patterns and their bins

// Lays out pieces of each type on a number of bins with few new patterns:
// the bin holding the longest piece left takes a pattern with it, cut on as
// many bins as the pieces allow or fewer, then the rest, depth first.
class Combiner {
 public:
  Combiner(const BinRoom& room, int kind, const std::set<Items>& known, int64_t limit, int64_t& work)
      : room_(room), size_(room.size), cap_(room.cap[static_cast<size_t>(kind)]), known_(known), limit_(limit),
        work_(work) {}

  // `demand` pieces on `bins` bins with at most `fresh` patterns not known.
  bool Solve(std::vector<int> demand, int bins, int fresh, Layout& out) {
    left_ = std::move(demand);
    int64_t used = 0;
    pieces_ = 0;
    for (size_t t = 0; t < left_.size(); ++t) used += left_[t] * size_[t], pieces_ += left_[t];
    out_ = &out;
    out.clear();
    nodes_ = 0;
    const bool ok = Lay(bins, fresh, bins * cap_ - used);
    work_ += nodes_;
    return ok;
  }

 private:
  bool Lay(int bins, int fresh, int64_t slack) {
    if (pieces_ == 0) return bins == 0;
    if (bins == 0 || pieces_ < bins || slack < 0 || ++nodes_ > limit_) return false;
    size_t first = 0;
    while (left_[first] == 0) ++first;
    std::vector<Items> cands;
    Items now{static_cast<int>(first)};
    --left_[first];
    Patterns(first, size_[first], slack, fresh > 0, now, cands);
    ++left_[first];
    if (nodes_ > limit_) return false;
    // Known patterns first (they cost no set-up), then the most bins, then
    // the fullest.
    std::vector<std::tuple<int, int, int64_t, size_t>> order;
    for (size_t c = 0; c < cands.size(); ++c) {
      const Items& p = cands[c];
      const int cost = known_.count(p) ? 0 : 1;
      if (cost > fresh) continue;
      const int64_t used = Used(room_, p);
      int most = bins;
      for (int t : p)
        most = std::min<int>(most, left_[static_cast<size_t>(t)] /
                                       static_cast<int>(std::count(p.begin(), p.end(), t)));
      if (cap_ > used) most = static_cast<int>(std::min<int64_t>(most, slack / (cap_ - used)));
      if (most >= 1) order.emplace_back(cost, -most, cap_ - used, c);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [cost, minus_most, spare, c] : order) {
      const Items& p = cands[c];
      for (int m = -minus_most; m >= 1; --m) {
        Take(p, m);
        out_->emplace_back(p, m);
        if (Lay(bins - m, fresh - cost, slack - m * spare)) return true;
        out_->pop_back();
        Take(p, -m);
        if (nodes_ > limit_) return false;
      }
    }
    return false;
  }

  void Take(const Items& p, int m) {
    for (int t : p) left_[static_cast<size_t>(t)] -= m;
    pieces_ -= m * static_cast<int>(p.size());
  }

  // Every pattern that extends `now` (used `used`) with pieces left from
  // type `from` on and leaves at most `slack`; known ones only unless
  // `fresh`.
  void Patterns(size_t from, int64_t used, int64_t slack, bool fresh, Items& now, std::vector<Items>& out) {
    const auto walk = [&](auto&& self, size_t t0, int64_t u) -> void {
      if (++nodes_ > limit_) return;
      if (cap_ - u <= slack && room_.room_ok(cap_ - u) && (fresh || known_.count(now))) out.push_back(now);
      if (room_.max_pieces > 0 && static_cast<int>(now.size()) >= room_.max_pieces) return;
      for (size_t t = t0; t < left_.size(); ++t) {
        if (left_[t] == 0 || u + size_[t] > cap_) continue;
        --left_[t];
        now.push_back(static_cast<int>(t));
        self(self, t, u + size_[t]);
        now.pop_back();
        ++left_[t];
      }
    };
    walk(walk, from, used);
  }

  const BinRoom& room_;
  const std::vector<int64_t>& size_;
  const int64_t cap_;
  const std::set<Items>& known_;
  const int64_t limit_;  // nodes of one search
  int64_t& work_;
  std::vector<int> left_;  // by type: pieces still to lay
  int pieces_ = 0;
  int64_t nodes_ = 0;
  Layout* out_ = nullptr;
};

struct Group {
  Pattern p;
  int count = 0;
};

// The patterns of `bins` of stock `kind`, the rarest first.
std::vector<Group> Groups(const std::vector<Bin>& bins, int kind) {
  std::map<Pattern, int> count;
  for (const Bin& b : bins)
    if (b.kind == kind) ++count[{b.kind, b.items}];
  std::vector<Group> out;
  for (const auto& [p, n] : count) out.push_back({p, n});
  std::stable_sort(out.begin(), out.end(), [](const Group& x, const Group& y) { return x.count < y.count; });
  return out;
}

// The bins of the groups `pick` replaced by `layout`.
void Apply(std::vector<Bin>& bins, const std::vector<Group>& groups, const std::vector<size_t>& pick,
           const Layout& layout, int kind, const BinRoom& room) {
  std::set<Pattern> gone;
  for (size_t g : pick) gone.insert(groups[g].p);
  std::erase_if(bins, [&](const Bin& b) { return gone.count({b.kind, b.items}) > 0; });
  for (const auto& [items, m] : layout)
    for (int k = 0; k < m; ++k) bins.push_back(LaidBin(room, kind, items));
}

// The groups `pick` laid out with fewer patterns; true when they were.
bool TryPick(std::vector<Bin>& bins, const std::vector<Group>& groups, const std::vector<size_t>& pick, int kind,
             const BinRoom& room, int64_t limit, int64_t& work) {
  std::vector<int> demand(room.size.size(), 0);
  int count = 0;
  for (size_t g : pick) {
    for (int t : groups[g].p.items) demand[static_cast<size_t>(t)] += groups[g].count;
    count += groups[g].count;
  }
  std::set<Items> known;
  for (size_t g = 0; g < groups.size(); ++g)
    if (std::find(pick.begin(), pick.end(), g) == pick.end()) known.insert(groups[g].p.items);
  Layout layout;
  const int fresh = static_cast<int>(pick.size()) - 1;
  if (!Combiner(room, kind, known, limit, work).Solve(std::move(demand), count, fresh, layout)) return false;
  Apply(bins, groups, pick, layout, kind, room);
  return true;
}

// The bins of the rarest patterns (those of at most c bins, for growing c)
// laid out anew together with fewer patterns, the others' patterns free;
// true when they were. A pool holds at most kPoolBins bins.
bool CombineRarest(std::vector<Bin>& bins, const BinRoom& room, int64_t& work) {
  bool changed = false;
  for (size_t kind = 0; kind < room.cap.size(); ++kind) {
    size_t tried = 0;  // the groups of the last pool tried: a pool no larger is the same
    for (int c = 1; c <= kPoolCount;) {
      const std::vector<Group> groups = Groups(bins, static_cast<int>(kind));
      std::vector<size_t> pick;
      int count = 0;
      for (size_t g = 0; g < groups.size() && groups[g].count <= c; ++g) pick.push_back(g), count += groups[g].count;
      const bool fresh = pick.size() > tried;
      tried = pick.size();
      if (fresh && pick.size() >= 2 && count <= kPoolBins &&
          TryPick(bins, groups, pick, static_cast<int>(kind), room, kPoolNodes, work)) {
        changed = true, c = 1, tried = 0;
      } else {
        ++c;
      }
    }
  }
  return changed;
}

// One combination of k patterns of one stock laid out with fewer; true when
// one was.
bool CombineOnce(std::vector<Bin>& bins, const BinRoom& room, int k, int64_t budget, int64_t& work) {
  for (size_t kind = 0; kind < room.cap.size(); ++kind) {
    const std::vector<Group> groups = Groups(bins, static_cast<int>(kind));
    const size_t n = std::min(groups.size(), kRarest[k]);
    if (n < static_cast<size_t>(k)) continue;
    // The combinations of k of the n rarest, in lexicographic order.
    std::vector<size_t> pick(static_cast<size_t>(k));
    for (size_t i = 0; i < pick.size(); ++i) pick[i] = i;
    while (work < budget) {
      if (TryPick(bins, groups, pick, static_cast<int>(kind), room, kSolveNodes, work)) return true;
      int i = k - 1;
      while (i >= 0 && pick[static_cast<size_t>(i)] == n - static_cast<size_t>(k - i)) --i;
      if (i < 0) break;
      ++pick[static_cast<size_t>(i)];
      for (size_t j = static_cast<size_t>(i) + 1; j < pick.size(); ++j) pick[j] = pick[j - 1] + 1;
    }
  }
  return false;
}

}  // namespace

bool CombinePatterns(std::vector<Bin>& bins, const BinRoom& room, int64_t budget, int64_t& work) {
  bool changed = CombineRarest(bins, room, work);
  for (int k = 2; k <= kMostCombined && work < budget;) {
    if (CombineOnce(bins, room, k, budget, work)) {
      changed = true, k = 2;
    } else {
      ++k;
    }
  }
  return changed;
}

}  // namespace segra::io
