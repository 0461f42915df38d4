#include "orderings.h"

#include <algorithm>
#include <utility>

#include "compare.h"
#include "quicksort.h"
#include "run_state.h"
#include "engine.h"

namespace segra {

namespace {

bool CostsDefaultToLength(int32_t objective) { return objective == 0 || objective == 2; }

// Copies the first n records of `from` into `to` (made large enough).
void CopyRecords(const std::vector<stock1d>& from, std::vector<stock1d>& to, int32_t n) {
  if (to.size() < static_cast<size_t>(n)) to.resize(static_cast<size_t>(n));
  std::copy_n(from.begin(), n, to.begin());
}

// Keeps at most `limit` bars of each kind (length, group, cost within 1e-6) and
// moves the others behind the count, both in their current order. K0 arrives
// sorted by length, so bars of one length form a run; inside it a bar is
// compared with the previous bar of its own group, which for a single group is
// simply its predecessor. Comparing with the predecessor alone would restart
// the count whenever two groups interleave and keep far more bars than pieces.
void KeepBarsPerKind(stock1d_array& K0, int32_t limit) {
  struct KindRun {
    int32_t group;
    double cost;
    int32_t run;
  };
  std::vector<KindRun> runs;
  std::vector<stock1d> kept;
  std::vector<stock1d> dropped;
  kept.reserve(static_cast<size_t>(K0.count));
  for (int32_t i = 0; i < K0.count; ++i) {
    const stock1d& s = K0[i];
    if (i == 0 || s.length != K0[i - 1].length) runs.clear();
    auto it = std::find_if(runs.begin(), runs.end(),
                           [&](const KindRun& k) { return k.group == s.group; });
    int32_t r = 1;
    if (it == runs.end()) {
      runs.push_back({s.group, s.cost, 1});
    } else {
      r = SameValue(s.cost, it->cost, 1e-6) ? it->run + 1 : 1;
      *it = {s.group, s.cost, r};
    }
    (r <= limit ? kept : dropped).push_back(s);
  }
  std::copy(kept.begin(), kept.end(), K0.items.begin());
  std::copy(dropped.begin(), dropped.end(), K0.items.begin() + static_cast<ptrdiff_t>(kept.size()));
  K0.count = static_cast<int32_t>(kept.size());
}

}  // namespace

void SortPartsByGroupLength(std::vector<part1d>& items, int32_t lo, int32_t hi) {
  QuickSort(items, lo, hi, [](const part1d& a, const part1d& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.length > b.length;
  });
}

void SortPartsByGroupValue(std::vector<part1d>& items, int32_t lo, int32_t hi) {
  QuickSort(items, lo, hi, [](const part1d& a, const part1d& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.value > b.value;
  });
}

void SortStockByLengthDesc(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps) {
  QuickSort(items, lo, hi, [eps](const stock1d& a, const stock1d& b) {
    if (a.length != b.length) return a.length > b.length;
    return CompareValue(a.cost, b.cost, eps) < 0;
  });
}

void SortStockByGroupLength(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps) {
  QuickSort(items, lo, hi, [eps](const stock1d& a, const stock1d& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.length != b.length) return a.length < b.length;
    return CompareValue(a.cost, b.cost, eps) < 0;
  });
}

void SortStockByGroupLengthDesc(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps) {
  QuickSort(items, lo, hi, [eps](const stock1d& a, const stock1d& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.length != b.length) return a.length > b.length;
    return CompareValue(a.cost, b.cost, eps) < 0;
  });
}

void SortStockByGroupCost(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps) {
  QuickSort(items, lo, hi, [eps](const stock1d& a, const stock1d& b) {
    if (a.group != b.group) return a.group < b.group;
    const int c = CompareValue(a.cost, b.cost, eps);
    if (c != 0) return c < 0;
    return a.length < b.length;
  });
}

void SortStockByGroupCostRate(std::vector<stock1d>& items, int32_t lo, int32_t hi, double eps) {
  QuickSort(items, lo, hi, [eps](const stock1d& a, const stock1d& b) {
    if (a.group != b.group) return a.group < b.group;
    const int c = CompareValue(a.cost / a.length, b.cost / b.length, eps);
    if (c != 0) return c < 0;
    return a.length < b.length;
  });
}

void BuildOrderings(Engine& engine, const stock1d_array& S, stock1d_array& K0, stock1d_array& K1,
                    stock1d_array& K2, stock1d_array& K3, part1d_array& P, double eps) {
  const int32_t objective = engine.objective;
  const int32_t n_stock = S.count;

  // A piece shorter than 1 can never be cut, and a length of 0 would also keep
  // every bar of length 0 in the orderings. It is dropped from the working list
  // like a piece that fits no bar: moved behind the count, so it stays unplaced.
  {
    auto first = P.items.begin();
    auto last = first + P.count;
    auto cut = std::stable_partition(first, last, [](const part1d& p) { return p.length >= 1; });
    P.count = static_cast<int32_t>(cut - first);
  }

  K0.count = n_stock;
  CopyRecords(S.items, K0.items, n_stock);
  if (CostsDefaultToLength(objective))
    for (int32_t i = 0; i < n_stock; ++i) K0[i].cost = K0[i].length;
  if (n_stock > 1) SortStockByLengthDesc(K0.items, 0, n_stock - 1, eps);

  // Bars shorter than the shortest piece, then pieces longer than the longest bar.
  if (P.count > 0)
    while (K0.count > 0 && K0[K0.count - 1].length < P[0].length) --K0.count;
  if (K0.count > 0)
    while (P.count > 0 && P[P.count - 1].length > K0[0].length) --P.count;

  KeepBarsPerKind(K0, P.count);

  if (P.count > 1) SortPartsByGroupLength(P.items, 0, P.count - 1);

  K1.count = K0.count;
  CopyRecords(K0.items, K1.items, n_stock);
  if (CostsDefaultToLength(objective))
    for (int32_t i = 0; i < n_stock; ++i) K1[i].cost = K1[i].length;
  if (K1.count > 1) SortStockByGroupLengthDesc(K1.items, 0, K1.count - 1, eps);

  if (K0.count > 1) SortStockByGroupLength(K0.items, 0, K0.count - 1, eps);

  engine.State().same_stock_cost = true;
  if (objective == 1) {
    K2.count = K0.count;
    K3.count = K0.count;
    CopyRecords(K0.items, K2.items, n_stock);
    CopyRecords(K0.items, K3.items, n_stock);
    if (K2.count > 1) {
      SortStockByGroupCost(K2.items, 0, K2.count - 1, eps);
      SortStockByGroupCostRate(K3.items, 0, K3.count - 1, eps);
    }
    for (int32_t i = 1; i < K2.count; ++i)
      if (K2[i].cost != K2[i - 1].cost) engine.State().same_stock_cost = false;
  }

  engine.State().same_value = true;
  if (objective == 2 && P.count > 1) {
    SortPartsByGroupValue(P.items, 0, P.count - 1);
    for (int32_t i = 1; i < P.count; ++i)
      if (P[i].value != P[i - 1].value) engine.State().same_value = false;
  }

  engine.State().same_group = true;
  for (int32_t i = 1; i < P.count; ++i)
    if (P[i].group != P[i - 1].group) engine.State().same_group = false;
}

}  // namespace segra
