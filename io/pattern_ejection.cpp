#include "pattern_ejection.h"

#include <algorithm>
#include <map>

namespace segra::io {

namespace {

class Ejection {
 public:
  Ejection(const std::vector<Bin>& bins, const BinRoom& room) : room_(room) {
    std::map<Pattern, int> id;
    for (size_t b = 0; b < bins.size(); ++b) {
      const auto [it, fresh] = id.emplace(Pattern{bins[b].kind, bins[b].items}, static_cast<int>(pats_.size()));
      if (fresh) pats_.push_back({it->first, {}, bins[b].free});
      pats_[static_cast<size_t>(it->second)].bins.push_back(b);
    }
    by_type_.resize(room.size.size());
    by_kind_.resize(room.cap.size());
    // Patterns with fewer bins first: taking over their bins may end them too.
    std::vector<int> order(pats_.size());
    for (size_t q = 0; q < order.size(); ++q) order[q] = static_cast<int>(q);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return Count(x) < Count(y); });
    for (int q : order) {
      const Items& items = pats_[static_cast<size_t>(q)].p.items;
      for (size_t k = 0; k < items.size(); ++k)
        if (k == 0 || items[k] != items[k - 1]) by_type_[static_cast<size_t>(items[k])].push_back(q);
      by_kind_[static_cast<size_t>(pats_[static_cast<size_t>(q)].p.kind)].push_back(q);
    }
  }

  int Patterns() const { return static_cast<int>(pats_.size()); }
  int Count(int q) const { return static_cast<int>(pats_[static_cast<size_t>(q)].bins.size()); }

  // Places the pieces of every bin of pattern `out` elsewhere; true (and
  // `bins` changed) when that leaves fewer patterns.
  bool Eject(int out, int64_t nodes, std::vector<Bin>& bins, int64_t& work) {
    pool_.assign(by_type_.size(), 0);
    free_.assign(by_kind_.size(), 0);
    used_.assign(pats_.size(), 0);
    cuts_.assign(pats_.size(), 0);
    recruited_.clear(), cut_.clear(), spare_.clear();
    pool_len_ = 0, pool_n_ = 0, nodes_ = 0, limit_ = nodes, takeovers_ = 0;
    banned_ = out;
    for (int k = 0; k < Count(out); ++k) Recruit(out, 1);
    const bool done = Search();
    work += nodes_;
    if (done) Apply(bins);
    return done;
  }

 private:
  struct Pat {
    Pattern p;
    std::vector<size_t> bins;
    int64_t free = 0;
  };

  // Takes over one bin of pattern `q` (`dir` 1) or gives it back (-1).
  void Recruit(int q, int dir) {
    const Pat& p = pats_[static_cast<size_t>(q)];
    for (int t : p.p.items) pool_[static_cast<size_t>(t)] += dir, pool_len_ += dir * room_.size[static_cast<size_t>(t)];
    pool_n_ += dir * static_cast<int>(p.p.items.size());
    free_[static_cast<size_t>(p.p.kind)] += dir;
    used_[static_cast<size_t>(q)] += dir;
    if (dir > 0)
      recruited_.push_back(q);
    else
      recruited_.pop_back();
  }
  // Cuts pattern `q` on a freed bin (`dir` 1) or takes the cut back (-1).
  void Cut(int q, int dir) {
    const Pat& p = pats_[static_cast<size_t>(q)];
    for (int t : p.p.items) pool_[static_cast<size_t>(t)] -= dir, pool_len_ -= dir * room_.size[static_cast<size_t>(t)];
    pool_n_ -= dir * static_cast<int>(p.p.items.size());
    free_[static_cast<size_t>(p.p.kind)] -= dir;
    cuts_[static_cast<size_t>(q)] += dir;
    if (dir > 0)
      cut_.push_back(q);
    else
      cut_.pop_back();
  }
  bool Takeable(int r) const { return used_[static_cast<size_t>(r)] < Count(r); }

  // Patterns the layout would have, the pieces left cut as `spare_` on
  // `copies` bins of `kind` (none when `copies` is 0).
  int PatternsAfter(int kind, int copies) const {
    int n = 0;
    bool spare_known = copies == 0;
    for (size_t q = 0; q < pats_.size(); ++q) {
      const bool kept = Count(static_cast<int>(q)) - used_[q] + cuts_[q] > 0;
      n += kept;
      if (!spare_known && kept && pats_[q].p.kind == kind && pats_[q].p.items == spare_) spare_known = true;
    }
    return n + (spare_known ? 0 : 1);
  }

  // The pieces left as one pattern on the freed bins of one stock, when they
  // split evenly and fit; fewer patterns that way ends the search.
  bool SpareFinish() {
    int kind = -1, copies = 0;
    for (size_t k = 0; k < free_.size(); ++k)
      if (free_[k] > 0) {
        if (kind >= 0) return false;
        kind = static_cast<int>(k), copies = free_[k];
      }
    if (kind < 0 || pool_n_ % copies != 0) return false;
    const int64_t used = pool_len_ / copies;
    const int64_t room = room_.cap[static_cast<size_t>(kind)] - used;
    if (pool_len_ % copies != 0 || room < 0 || (room_.max_pieces > 0 && pool_n_ / copies > room_.max_pieces) ||
        !room_.room_ok(room))
      return false;
    spare_.clear();
    for (size_t t = 0; t < pool_.size(); ++t) {
      if (pool_[t] % copies != 0) return false;
      spare_.insert(spare_.end(), static_cast<size_t>(pool_[t] / copies), static_cast<int>(t));
    }
    if (PatternsAfter(kind, copies) < Patterns()) {
      spare_kind_ = kind, spare_room_ = room;
      return true;
    }
    spare_.clear();
    return false;
  }

  // The longest piece still to place goes into some pattern.
  bool Search() {
    if (++nodes_ > limit_) return false;
    if (pool_n_ == 0) {
      for (int n : free_)
        if (n != 0) return false;
      return PatternsAfter(0, 0) < Patterns();
    }
    if (SpareFinish()) return true;
    size_t x = 0;
    while (pool_[x] == 0) ++x;
    for (int q : by_type_[x])
      if (q != banned_ && room_.room_ok(pats_[static_cast<size_t>(q)].free) && Place(q)) return true;
    return false;
  }

  // Cuts pattern `q` on a freed bin, taking over bins for what it lacks.
  bool Place(int q) {
    if (nodes_ > limit_) return false;
    const Pat& p = pats_[static_cast<size_t>(q)];
    int lack = -1;
    for (size_t k = 0; k < p.p.items.size() && lack < 0;) {
      size_t e = k;
      while (e < p.p.items.size() && p.p.items[e] == p.p.items[k]) ++e;
      if (pool_[static_cast<size_t>(p.p.items[k])] < static_cast<int>(e - k)) lack = p.p.items[k];
      k = e;
    }
    const auto through = [&](int r) {
      if (!Takeable(r) || takeovers_ >= kTakeovers) return false;
      Recruit(r, 1);
      ++takeovers_;
      if (Place(q)) return true;
      --takeovers_;
      Recruit(r, -1);
      return false;
    };
    if (lack >= 0) {
      for (int r : by_type_[static_cast<size_t>(lack)])
        if (through(r)) return true;
      return false;
    }
    if (free_[static_cast<size_t>(p.p.kind)] == 0) {
      int tried = 0;
      for (int r : by_kind_[static_cast<size_t>(p.p.kind)])
        if (Takeable(r) && ++tried <= kSpareTries && through(r)) return true;
      return false;
    }
    Cut(q, 1);
    if (Search()) return true;
    Cut(q, -1);
    return false;
  }

  // The freed bins take the patterns cut, stock kind by stock kind.
  void Apply(std::vector<Bin>& bins) {
    std::vector<int> taken(pats_.size(), 0);
    std::vector<std::vector<size_t>> freed(by_kind_.size());
    for (int r : recruited_) {
      const Pat& p = pats_[static_cast<size_t>(r)];
      freed[static_cast<size_t>(p.p.kind)].push_back(p.bins[p.bins.size() - 1 - static_cast<size_t>(taken[static_cast<size_t>(r)]++)]);
    }
    for (auto& f : freed) std::sort(f.rbegin(), f.rend());
    for (int q : cut_) {
      const Pat& p = pats_[static_cast<size_t>(q)];
      auto& f = freed[static_cast<size_t>(p.p.kind)];
      bins[f.back()] = {p.p.kind, p.p.items, p.free};
      f.pop_back();
    }
    if (spare_.empty()) return;
    for (auto& f = freed[static_cast<size_t>(spare_kind_)]; !f.empty(); f.pop_back())
      bins[f.back()] = {spare_kind_, spare_, spare_room_};
  }

  static constexpr int kTakeovers = 6;   // bins taken over in one chain
  static constexpr int kSpareTries = 3;  // bins taken over only for room

  const BinRoom& room_;
  std::vector<Pat> pats_;
  std::vector<std::vector<int>> by_type_;  // by type: the patterns holding it
  std::vector<std::vector<int>> by_kind_;  // by stock: its patterns
  std::vector<int> pool_;                  // by type: pieces still to place
  int64_t pool_len_ = 0;
  int pool_n_ = 0;
  std::vector<int> free_;         // by stock: freed bins not yet cut
  std::vector<int> used_, cuts_;  // by pattern: its bins taken over, cut again
  int banned_ = -1;               // the pattern to end
  std::vector<int> recruited_, cut_;
  Items spare_;  // the new pattern at the end, if any
  int spare_kind_ = 0;
  int64_t spare_room_ = 0;
  int64_t nodes_ = 0, limit_ = 0;
  int takeovers_ = 0;
};

constexpr int64_t kNodesPerChain = 3000;

}  // namespace

bool EjectPatterns(std::vector<Bin>& bins, const BinRoom& room, int64_t budget, int64_t& work) {
  bool changed = false;
  for (bool again = true; again && work < budget;) {
    again = false;
    Ejection index(bins, room);
    std::vector<int> order;
    for (int q = 0; q < index.Patterns(); ++q) order.push_back(q);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return index.Count(x) < index.Count(y); });
    for (int q : order) {
      if (work >= budget) break;
      if (index.Eject(q, kNodesPerChain, bins, work)) {
        again = changed = true;
        break;
      }
    }
  }
  return changed;
}

}  // namespace segra::io
