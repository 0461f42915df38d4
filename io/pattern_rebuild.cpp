#include "pattern_rebuild.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "exact_repack.h"
#include "fewest_patterns.h"
#include "laid_bins.h"
#include "pattern_combine.h"
#include "pattern_ejection.h"
#include "saw_sequence.h"

namespace segra::io {

namespace {

// Pattern after pattern on bins whose pieces all fit (see the header).
class Rebuilder {
 public:
  Rebuilder(const BinRoom& room, int64_t budget)
      : size_(room.size), cap_(room.cap), max_pieces_(room.max_pieces), budget_(budget), room_(room) {}

  // The bins laid out again: the patterns taken first, then what was left.
  std::vector<Bin> Run(std::vector<Bin> bins) {
    std::vector<Bin> done;
    while (!bins.empty()) {
      if (work_ >= budget_ || !Step(bins, done)) {
        if (work_ >= budget_) break;
        TakeCommonest(bins, done);
      }
    }
    done.insert(done.end(), bins.begin(), bins.end());
    // Patterns of two bars first: taking both away is one pattern less too.
    MergeRare(done, 2);
    MergeRare(done, 1);
    if (RepeatByRepacking(done, room_, {}, budget_, work_)) MergeRare(done, 1);
    EjectPatterns(done, room_, budget_, work_);
    if (RepackRare(done)) EjectPatterns(done, room_, budget_, work_);
    return done;
  }

  int64_t Work() const { return work_; }

  // The bins as they are, with patterns combined, then ejection chains.
  std::vector<Bin> Combine(std::vector<Bin> bins) {
    if (CombinePatterns(bins, room_, std::min(budget_, work_ + kCombineWork), work_))
      EjectPatterns(bins, room_, budget_, work_);
    return bins;
  }

 private:
  // The bins of the rarest patterns (of at most kRareBins bins, together at
  // most kRareRepack bins) packed anew on their own, free to take the other
  // bins' patterns; kept when the whole has fewer patterns. This reaches
  // layouts too large to pack anew as a whole.
  bool RepackRare(std::vector<Bin>& done) {
    std::map<Pattern, int> count;
    for (const Bin& b : done) ++count[{b.kind, b.items}];
    int most = 0;
    size_t taken = 0;
    for (int n = 1; n <= kRareBins; ++n) {
      size_t more = 0;
      for (const auto& [p, c] : count) more += c == n ? static_cast<size_t>(n) : 0;
      if (taken + more > kRareRepack) break;
      taken += more, most = n;
    }
    std::vector<Bin> sub, rest;
    for (const Bin& b : done) (count[{b.kind, b.items}] <= most ? sub : rest).push_back(b);
    if (sub.size() < 2 || rest.empty()) return false;
    const int was = Distinct(done);
    std::vector<Items> known;
    for (const auto& [p, c] : count)
      if (c > most && p.kind == sub[0].kind) known.push_back(p.items);
    if (!RepeatByRepacking(sub, room_, known, budget_, work_)) return false;
    rest.insert(rest.end(), sub.begin(), sub.end());
    if (Distinct(rest) >= was) return false;
    done = std::move(rest);
    return true;
  }

  static int Distinct(const std::vector<Bin>& bins) {
    std::set<Pattern> seen;
    for (const Bin& b : bins) seen.insert({b.kind, b.items});
    return static_cast<int>(seen.size());
  }

  // The bins of patterns that at most `rare` bins have: one or two of them
  // take a pattern more bins have, the rest of them repaired to hold what
  // they gave up; kept while that leaves fewer patterns.
  void MergeRare(std::vector<Bin>& bins, int rare) {
    for (bool merged = true; merged && work_ < budget_;) {
      merged = false;
      std::map<Pattern, int> count;
      for (const Bin& b : bins) ++count[{b.kind, b.items}];
      std::vector<Bin> rare_bins, kept;
      for (Bin& b : bins) (count[{b.kind, b.items}] <= rare ? rare_bins : kept).push_back(std::move(b));
      std::vector<std::pair<int, Pattern>> targets;
      for (const auto& [p, n] : count)
        if (n > rare) targets.emplace_back(-n, p);
      std::stable_sort(targets.begin(), targets.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      const int was = static_cast<int>(count.size());
      std::vector<Bin> rest;
      for (const auto& [n, p] : targets) {
        for (int m = 1; m <= 2 && !merged && work_ < budget_; ++m) {
          if (static_cast<int>(rare_bins.size()) <= m || !Repair(rare_bins, p, m, rest)) continue;
          std::vector<Bin> trial = kept;
          for (int k = 0; k < m; ++k) trial.push_back({p.kind, p.items, cap_[static_cast<size_t>(p.kind)] - Used(p.items)});
          trial.insert(trial.end(), rest.begin(), rest.end());
          if (Distinct(trial) < was) bins = std::move(trial), merged = true;
        }
        if (merged) break;
      }
      if (!merged) {
        bins = std::move(kept);
        bins.insert(bins.end(), rare_bins.begin(), rare_bins.end());
      }
    }
  }

  struct Candidate {
    Pattern p;
    int count = 0;  // its bins now
    int most = 0;   // bins of it the pieces and bins left allow
    int64_t slack = 0;
  };

  int64_t Used(const Items& items) const { return io::Used(room_, items); }

  std::vector<int> Demand(const std::vector<Bin>& bins) const {
    std::vector<int> d(size_.size(), 0);
    for (const Bin& b : bins)
      for (int t : b.items) ++d[static_cast<size_t>(t)];
    return d;
  }

  // How many bins of `p` the pieces in `demand` and the `slots` allow.
  static int Most(const Pattern& p, const std::vector<int>& demand, const std::vector<int>& slots) {
    int most = slots[static_cast<size_t>(p.kind)];
    for (size_t k = 0; k < p.items.size();) {
      size_t e = k;
      while (e < p.items.size() && p.items[e] == p.items[k]) ++e;
      most = std::min(most, demand[static_cast<size_t>(p.items[k])] / static_cast<int>(e - k));
      k = e;
    }
    return most;
  }

  // The fullest bin of `kind` from `avail` pieces of each type.
  Items Fill(int kind, const std::vector<int>& avail) { return FillFrom(avail, 0, cap_[static_cast<size_t>(kind)], 0); }

  // The fullest fill of `room` from `avail` pieces of the types from `from`
  // on, longest first, on a bin that holds `placed` pieces already; a
  // bounded depth-first search.
  Items FillFrom(std::vector<int> left, size_t from, int64_t room, int placed) {
    Items best, now;
    int64_t best_used = 0, nodes = 0;
    const auto dfs = [&](auto&& self, size_t first, int64_t used) -> void {
      if (++nodes > kFillNodes || best_used == room) return;
      if (used > best_used) best_used = used, best = now;
      if (max_pieces_ > 0 && placed + static_cast<int>(now.size()) >= max_pieces_) return;
      for (size_t t = first; t < left.size(); ++t) {
        if (left[t] == 0 || used + size_[t] > room) continue;
        --left[t];
        now.push_back(static_cast<int>(t));
        self(self, t, used + size_[t]);
        now.pop_back();
        ++left[t];
        if (best_used == room || nodes > kFillNodes) return;
      }
    };
    dfs(dfs, from, 0);
    work_ += nodes;
    return best;
  }

  std::vector<Candidate> Candidates(const std::vector<Bin>& bins) {
    const std::vector<int> demand = Demand(bins);
    std::vector<int> slots(cap_.size(), 0);
    std::map<Pattern, int> count;
    for (const Bin& b : bins) ++slots[static_cast<size_t>(b.kind)], ++count[{b.kind, b.items}];
    std::set<Pattern> seen;
    std::vector<Candidate> out;
    const auto add = [&](Pattern p) {
      if (p.items.empty() || !seen.insert(p).second) return;
      const auto it = count.find(p);
      Candidate c{p, it == count.end() ? 0 : it->second, Most(p, demand, slots),
                  cap_[static_cast<size_t>(p.kind)] - Used(p.items)};
      out.push_back(std::move(c));
    };
    for (const auto& [p, n] : count) add(p);
    // Tight fills that could be cut m times, for the larger counts m of the
    // pieces left.
    std::vector<int> counts;
    for (int d : demand)
      if (d >= 2) counts.push_back(d), counts.push_back(d / 2);
    std::sort(counts.rbegin(), counts.rend());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (size_t kind = 0; kind < cap_.size(); ++kind) {
      if (slots[kind] == 0) continue;
      int tried = 0;
      for (int m : counts) {
        if (m < 2 || m > slots[kind]) continue;
        if (++tried > kFillsPerKind) break;
        std::vector<int> avail(demand.size());
        for (size_t t = 0; t < demand.size(); ++t) avail[t] = demand[t] / m;
        add({static_cast<int>(kind), Fill(static_cast<int>(kind), avail)});
      }
    }
    return out;
  }

  // One pattern cut on more bins than now; false when none could be.
  bool Step(std::vector<Bin>& bins, std::vector<Bin>& done) {
    int64_t free = 0;
    for (const Bin& b : bins) free += b.free;
    std::vector<Candidate> cands = Candidates(bins);
    // Every bin of the pattern spends its slack out of the bins' total.
    std::erase_if(cands, [&](const Candidate& c) { return c.most <= c.count || c.most * c.slack > free; });
    // Most bins first, then the least slack.
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& x, const Candidate& y) {
      return x.most != y.most ? x.most > y.most : x.slack < y.slack;
    });
    int tries = 0;
    for (const Candidate& c : cands) {
      const int half = (c.most + c.count + 1) / 2;
      for (int m : {c.most, half}) {
        if (m <= c.count || (m == half && half == c.most)) continue;
        if (++tries > kTriesPerStep || work_ >= budget_) return false;
        std::vector<Bin> rest;
        if (!Repair(bins, c.p, m, rest)) continue;
        for (int k = 0; k < m; ++k) done.push_back({c.p.kind, c.p.items, c.slack});
        bins = std::move(rest);
        return true;
      }
    }
    return false;
  }

  // The pattern with the most bins is kept as it is.
  void TakeCommonest(std::vector<Bin>& bins, std::vector<Bin>& done) {
    std::map<Pattern, int> count;
    for (const Bin& b : bins) ++count[{b.kind, b.items}];
    const Pattern* best = nullptr;
    int most = 0;
    for (const auto& [p, n] : count)
      if (n > most) best = &p, most = n;
    const Pattern keep = *best;
    std::vector<Bin> rest;
    for (Bin& b : bins) (b.kind == keep.kind && b.items == keep.items ? done : rest).push_back(std::move(b));
    bins = std::move(rest);
  }

  // The bins as one repair changes them: changed bins are copied on first
  // change, so a repair that fails costs no copy of them all.
  class Overlay {
   public:
    void Reset(const std::vector<Bin>& bins) {
      Clear();
      base_ = &bins;
      slot_.resize(bins.size(), -1);
    }
    void Clear() {
      for (const auto& [b, bin] : copies_) slot_[b] = -1;
      copies_.clear();
    }
    const Bin& Get(size_t b) const { return slot_[b] < 0 ? (*base_)[b] : copies_[static_cast<size_t>(slot_[b])].second; }
    Bin& Edit(size_t b) {
      if (slot_[b] < 0) slot_[b] = static_cast<int>(copies_.size()), copies_.emplace_back(b, (*base_)[b]);
      return copies_[static_cast<size_t>(slot_[b])].second;
    }
    bool Changed(size_t b) const { return slot_[b] >= 0; }
    const std::vector<std::pair<size_t, Bin>>& Copies() const { return copies_; }

   private:
    const std::vector<Bin>* base_ = nullptr;
    std::vector<int> slot_;  // by bin: its copy, -1 when unchanged
    std::vector<std::pair<size_t, Bin>> copies_;
  };

  // `bins` with m of them cut as `p`: the m bins of its stock that hold the
  // most of it turn into it; the pieces it still needs come out of the
  // others, whose room then takes what the m bins gave up. `rest` gets the
  // others; false when the pieces given up do not all find room.
  bool Repair(const std::vector<Bin>& bins, const Pattern& p, int m, std::vector<Bin>& rest) {
    work_ += static_cast<int64_t>(bins.size());
    if (!room_.room_ok(cap_[static_cast<size_t>(p.kind)] - Used(p.items))) return false;
    std::vector<int> want(size_.size(), 0);
    for (int t : p.items) ++want[static_cast<size_t>(t)];
    // Bins of the pattern's stock, the most of it held first.
    std::vector<std::pair<int64_t, size_t>> order;
    Items taken;
    for (size_t b = 0; b < bins.size(); ++b) {
      if (bins[b].kind != p.kind) continue;
      int64_t held = bins[b].items == p.items ? INT64_MAX : 0;
      if (held == 0) {
        for (int t : bins[b].items)
          if (want[static_cast<size_t>(t)] > 0)
            --want[static_cast<size_t>(t)], held += size_[static_cast<size_t>(t)], taken.push_back(t);
        for (int t : taken) ++want[static_cast<size_t>(t)];
        taken.clear();
      }
      order.emplace_back(-held, b);
    }
    if (static_cast<int>(order.size()) < m) return false;
    std::partial_sort(order.begin(), order.begin() + m, order.end());
    chosen_.assign(bins.size(), 0);
    std::vector<int> need(size_.size(), 0);
    Items given;  // pieces the chosen bins give up
    for (int k = 0; k < m; ++k) {
      const Bin& bin = bins[order[static_cast<size_t>(k)].second];
      chosen_[order[static_cast<size_t>(k)].second] = 1;
      std::vector<int> w = want;
      for (int t : bin.items) {
        if (w[static_cast<size_t>(t)] > 0)
          --w[static_cast<size_t>(t)];
        else
          given.push_back(t);
      }
      for (int t : p.items) need[static_cast<size_t>(t)] += w[static_cast<size_t>(t)], w[static_cast<size_t>(t)] = 0;
    }
    // A piece one chosen bin gives up goes to another that needs it.
    std::erase_if(given, [&](int t) { return need[static_cast<size_t>(t)] > 0 && need[static_cast<size_t>(t)]-- > 0; });
    std::sort(given.begin(), given.end());  // largest first
    overlay_.Reset(bins);
    if (!SwapRepair(bins, need, given)) {
      overlay_.Clear();
      if (!PoolRepair(bins, need, given)) return false;
    }
    // A bar cut with nothing is no bar of the plan; a forbidden leftover is
    // left to no bar.
    for (const auto& [b, bin] : overlay_.Copies())
      if (bin.items.empty() || !room_.room_ok(bin.free)) return false;
    rest.clear();
    for (size_t b = 0; b < bins.size(); ++b) {
      if (chosen_[b]) continue;
      rest.push_back(overlay_.Get(b));
      if (overlay_.Changed(b)) std::sort(rest.back().items.begin(), rest.back().items.end());
    }
    return true;
  }

  // Each piece the pattern needs leaves a bin; the piece given up that best
  // fills the room it leaves takes its place; what is still given up goes
  // where it fits best.
  bool SwapRepair(const std::vector<Bin>& bins, const std::vector<int>& need, const Items& given) {
    std::vector<char> placed(given.size(), 0);
    for (size_t t = 0; t < need.size(); ++t)
      for (int n = 0; n < need[t]; ++n)
        if (!Swap(bins, static_cast<int>(t), given, placed)) return false;
    work_ += static_cast<int64_t>(given.size() * bins.size());
    for (size_t g = 0; g < given.size(); ++g)
      if (!placed[g] && !BestFit(bins, given[g])) return false;
    return true;
  }

  bool Holds(const Bin& bin, int t) const { return std::find(bin.items.begin(), bin.items.end(), t) != bin.items.end(); }

  bool Swap(const std::vector<Bin>& bins, int t, const Items& given, std::vector<char>& placed) {
    int from = -1, into = -1;
    int64_t best = INT64_MAX;
    for (size_t b = 0; b < bins.size(); ++b) {
      if (chosen_[b]) continue;
      const Bin& bin = overlay_.Get(b);
      if (!Holds(bin, t)) continue;
      const int64_t room = bin.free + size_[static_cast<size_t>(t)];
      if (from < 0) from = static_cast<int>(b);
      for (size_t g = 0; g < given.size(); ++g) {
        if (placed[g] || size_[static_cast<size_t>(given[g])] > room) continue;
        if (room - size_[static_cast<size_t>(given[g])] < best)
          best = room - size_[static_cast<size_t>(given[g])], from = static_cast<int>(b), into = static_cast<int>(g);
        break;  // the largest that fits fills this room best
      }
      if (best == 0) break;
    }
    if (from < 0) return false;
    Bin& bin = overlay_.Edit(static_cast<size_t>(from));
    bin.items.erase(std::find(bin.items.begin(), bin.items.end(), t));
    bin.free += size_[static_cast<size_t>(t)];
    if (into >= 0) {
      placed[static_cast<size_t>(into)] = 1;
      bin.items.push_back(given[static_cast<size_t>(into)]);
      bin.free -= size_[static_cast<size_t>(given[static_cast<size_t>(into)])];
    }
    return true;
  }

  bool Room(const Bin& b, int t) const {
    return b.free >= size_[static_cast<size_t>(t)] &&
           (max_pieces_ <= 0 || static_cast<int>(b.items.size()) < max_pieces_);
  }

  bool BestFit(const std::vector<Bin>& bins, int t) {
    int best = -1;
    int64_t least = INT64_MAX;
    for (size_t b = 0; b < bins.size(); ++b) {
      if (chosen_[b]) continue;
      const Bin& bin = overlay_.Get(b);
      if (Room(bin, t) && bin.free < least) best = static_cast<int>(b), least = bin.free;
    }
    if (best < 0) return false;
    Bin& bin = overlay_.Edit(static_cast<size_t>(best));
    bin.items.push_back(t);
    bin.free -= size_[static_cast<size_t>(t)];
    return true;
  }

  // The pieces the pattern needs leave the roomiest bins holding them; those
  // bins (and a few of the roomiest others) are filled again one after the
  // other, each as full as it gets, from their pieces and those given up.
  bool PoolRepair(const std::vector<Bin>& bins, const std::vector<int>& need, const Items& given) {
    work_ += static_cast<int64_t>(bins.size() * (given.size() + 1));
    for (size_t t = 0; t < need.size(); ++t)
      for (int n = 0; n < need[t]; ++n) {
        int from = -1;
        for (size_t b = 0; b < bins.size(); ++b)
          if (!chosen_[b] && (from < 0 || overlay_.Get(b).free > overlay_.Get(static_cast<size_t>(from)).free) &&
              Holds(overlay_.Get(b), static_cast<int>(t)))
            from = static_cast<int>(b);
        if (from < 0) return false;
        Bin& bin = overlay_.Edit(static_cast<size_t>(from));
        bin.items.erase(std::find(bin.items.begin(), bin.items.end(), static_cast<int>(t)));
        bin.free += size_[t];
      }
    std::vector<size_t> which;
    for (const auto& [b, bin] : overlay_.Copies()) which.push_back(b);
    std::vector<size_t> roomy;
    for (size_t extra : {size_t{0}, size_t{2}, size_t{6}}) {
      if (extra > 0 && roomy.empty()) {
        for (size_t b = 0; b < bins.size(); ++b)
          if (!chosen_[b] && !overlay_.Changed(b)) roomy.push_back(b);
        std::stable_sort(roomy.begin(), roomy.end(), [&](size_t x, size_t y) { return bins[x].free > bins[y].free; });
      }
      if (extra > roomy.size() && extra > 0) break;
      std::vector<size_t> pick = which;
      pick.insert(pick.end(), roomy.begin(), roomy.begin() + static_cast<std::ptrdiff_t>(extra));
      std::vector<int> left(size_.size(), 0);
      for (int t : given) ++left[static_cast<size_t>(t)];
      for (size_t b : pick)
        for (int t : overlay_.Get(b).items) ++left[static_cast<size_t>(t)];
      std::vector<Bin> trial;
      for (size_t b : pick) trial.push_back({bins[b].kind, {}, cap_[static_cast<size_t>(bins[b].kind)]});
      if (!FillEach(left, trial)) continue;
      for (size_t k = 0; k < pick.size(); ++k) overlay_.Edit(pick[k]) = std::move(trial[k]);
      return true;
    }
    return false;
  }

  // Fills the empty bins `trial` one after the other, each as full as the
  // pieces `left` allow with the longest piece left on it; true when every
  // piece found a place and no bin stays empty.
  bool FillEach(std::vector<int>& left, std::vector<Bin>& trial) {
    for (Bin& bin : trial) {
      size_t first = 0;
      while (first < left.size() && left[first] == 0) ++first;
      if (first == left.size()) return false;
      --left[first];
      Items more = FillFrom(left, first, bin.free - size_[first], 1);
      bin.items.push_back(static_cast<int>(first));
      bin.free -= size_[first];
      for (int t : more) --left[static_cast<size_t>(t)], bin.items.push_back(t), bin.free -= size_[static_cast<size_t>(t)];
    }
    return std::all_of(left.begin(), left.end(), [](int n) { return n == 0; });
  }

  static constexpr int64_t kFillNodes = 1000;
  static constexpr int64_t kCombineWork = 3000000;
  static constexpr int kRareBins = 5;
  static constexpr size_t kRareRepack = 120;
  static constexpr int kFillsPerKind = 6;
  static constexpr int kTriesPerStep = 40;

  const std::vector<int64_t> size_;  // by type: its length and one cut
  const std::vector<int64_t> cap_;   // by stock: the room for pieces and cuts
  const int max_pieces_;
  const int64_t budget_;
  const BinRoom& room_;
  int64_t work_ = 0;
  std::vector<char> chosen_;  // by bin, in one repair: turning into the pattern
  Overlay overlay_;
};


// The sum of the patterns' squared bar counts: larger when the bars gather
// on fewer patterns.
int64_t Squares(const std::vector<PlanBar>& bars) {
  std::map<CuttingPattern, int64_t> count;
  for (const PlanBar& bar : bars) ++count[PatternOf(bar)];
  int64_t sum = 0;
  for (const auto& [p, n] : count) sum += n * n;
  return sum;
}

// The bins in the order `order` names (see RebuildPatterns): where the
// rebuild's choices tie, the earlier bin is taken, so another order leads
// to another layout.
void Reorder(std::vector<Bin>& bins, int order) {
  if (order <= 0 || bins.empty()) return;
  // Odd orders reversed, each rotated by its own share of the bins (the
  // golden ratio's steps spread them).
  if (order % 2 == 1) std::reverse(bins.begin(), bins.end());
  const uint64_t shift = static_cast<uint64_t>(order) * 0x9E3779B97F4A7C15ull % bins.size();
  std::rotate(bins.begin(), bins.begin() + static_cast<std::ptrdiff_t>(shift), bins.end());
}

// The bars `which` of `plan` laid out again; false when that gives no fewer
// patterns among them (nor, past order 0, as many gathered on fewer bars'
// patterns; see RebuildPatterns), or a bar the job would not take.
bool RebuildBars(Plan& plan, const std::vector<size_t>& which, const Settings& s, int64_t budget, int64_t& work,
                 int bin_order, bool combine) {
  std::vector<int32_t> lengths;
  std::vector<BarStock> stocks;
  for (size_t b : which) {
    const PlanBar& bar = plan.bars[b];
    stocks.push_back(StockOf(bar));
    for (const PlacedPiece& p : bar.pieces) lengths.push_back(p.length);
  }
  std::sort(lengths.rbegin(), lengths.rend());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  std::sort(stocks.begin(), stocks.end());
  stocks.erase(std::unique(stocks.begin(), stocks.end()), stocks.end());
  const auto type_of = [&](int32_t length) {
    return static_cast<int>(std::find(lengths.begin(), lengths.end(), length) - lengths.begin());
  };
  const auto kind_of = [&](const PlanBar& bar) {
    return static_cast<int>(std::lower_bound(stocks.begin(), stocks.end(), StockOf(bar)) - stocks.begin());
  };
  std::vector<int64_t> size, cap;
  for (int32_t l : lengths) size.push_back(int64_t{l} + s.kerf);
  for (const BarStock& k : stocks) cap.push_back(int64_t{std::get<1>(k)} - s.trim + s.kerf);
  // The pieces of each type, to be handed out in the plan's order.
  std::vector<std::vector<PlacedPiece>> pool(lengths.size());
  std::vector<Bin> bins;
  for (size_t b : which) {
    Bin bin{kind_of(plan.bars[b]), {}, cap[static_cast<size_t>(kind_of(plan.bars[b]))]};
    for (const PlacedPiece& p : plan.bars[b].pieces) {
      const int t = type_of(p.length);
      pool[static_cast<size_t>(t)].push_back(p);
      bin.items.push_back(t);
      bin.free -= size[static_cast<size_t>(t)];
    }
    std::sort(bin.items.begin(), bin.items.end());
    bins.push_back(std::move(bin));
  }
  Reorder(bins, bin_order);
  for (auto& p : pool) std::reverse(p.begin(), p.end());
  // A bin's room left less the last cut is its leftover.
  const auto leftover_ok = [&s](int64_t free) {
    const int64_t leftover = std::max<int64_t>(0, free - s.kerf);
    return s.forbidden_leftover_max <= 0 || leftover <= s.forbidden_leftover_min || leftover >= s.forbidden_leftover_max;
  };
  const BinRoom room{size, cap, s.max_pieces_per_bar, leftover_ok};
  Rebuilder rebuilder(room, budget);
  const std::vector<Bin> laid = combine ? rebuilder.Combine(std::move(bins)) : rebuilder.Run(std::move(bins));
  work += rebuilder.Work();
  // Each kind of stock's bins go to its bars in the plan's order.
  std::vector<std::vector<size_t>> slots(stocks.size());
  for (auto b = which.rbegin(); b != which.rend(); ++b) slots[static_cast<size_t>(kind_of(plan.bars[*b]))].push_back(*b);
  std::vector<PlanBar> before, after;
  std::vector<size_t> order;
  for (const Bin& bin : laid) {
    const size_t b = slots[static_cast<size_t>(bin.kind)].back();
    slots[static_cast<size_t>(bin.kind)].pop_back();
    PlanBar bar = plan.bars[b];
    bar.pieces.clear();
    for (int t : bin.items) {
      bar.pieces.push_back(std::move(pool[static_cast<size_t>(t)].back()));
      pool[static_cast<size_t>(t)].pop_back();
    }
    if (!BarFits(bar, s)) return false;
    before.push_back(plan.bars[b]);
    after.push_back(std::move(bar));
    order.push_back(b);
  }
  // Bars filled to the end save their last cut, so the leftover is summed
  // again: it must not grow.
  double waste_before = 0.0, waste_after = 0.0;
  for (size_t k = 0; k < after.size(); ++k) waste_before += before[k].waste, waste_after += after[k].waste;
  const int fewer = CountPatterns(before) - CountPatterns(after);
  if (fewer < 0 || (fewer == 0 && (bin_order == 0 || Squares(after) <= Squares(before))) ||
      waste_after > waste_before + 1e-6)
    return false;
  for (size_t k = 0; k < order.size(); ++k) plan.bars[order[k]] = std::move(after[k]);
  return true;
}

}  // namespace

bool Rebuildable(const PlanBar& bar, const Problem& job) {
  if (bar.pieces.empty() || !SquareCut(bar)) return false;
  for (const PlacedPiece& p : bar.pieces)
    if (p.spec < 0 || p.spec >= static_cast<int32_t>(job.pieces.size()) ||
        job.pieces[static_cast<size_t>(p.spec)].group != job.pieces[static_cast<size_t>(bar.pieces[0].spec)].group)
      return false;
  return true;
}

bool RebuildPatterns(Plan& plan, const Problem& job, int64_t budget, int64_t& work, int order, bool combine) {
  // The bars of each material and group are laid out again together.
  std::map<std::pair<std::string, int32_t>, std::vector<size_t>> parts;
  for (size_t b = 0; b < plan.bars.size(); ++b)
    if (Rebuildable(plan.bars[b], job))
      parts[{plan.bars[b].material, job.pieces[static_cast<size_t>(plan.bars[b].pieces[0].spec)].group}].push_back(b);
  bool changed = false;
  for (const auto& [key, which] : parts) {
    if (which.size() < 2) continue;
    Plan trial = plan;
    if (!RebuildBars(trial, which, job.settings, budget, work, order, combine)) continue;
    plan = std::move(trial);
    changed = true;
  }
  return changed;
}

}  // namespace segra::io
