#include "simple_bounds.h"

#include <algorithm>
#include <functional>

namespace segra {

namespace {
int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }
}  // namespace

int64_t BoundL1(const std::vector<int64_t>& sizes, int64_t capacity) {
  if (capacity <= 0) return 0;
  int64_t total = 0;
  for (int64_t s : sizes) total += s;
  return CeilDiv(total, capacity);
}

int64_t BoundL2(std::vector<int64_t> sizes, int64_t capacity) {
  if (capacity <= 0 || sizes.empty()) return 0;
  std::sort(sizes.begin(), sizes.end(), std::greater<int64_t>());
  const size_t n = sizes.size();
  // prefix[i] = sum of the i largest sizes.
  std::vector<int64_t> prefix(n + 1, 0);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + sizes[i];
  // Number of sizes strictly above x (sizes fall).
  auto above = [&](int64_t x) {
    return static_cast<size_t>(std::lower_bound(sizes.begin(), sizes.end(), x, std::greater<int64_t>()) -
                               sizes.begin());
  };
  // Number of sizes at least x.
  auto at_least = [&](int64_t x) {
    return static_cast<size_t>(std::upper_bound(sizes.begin(), sizes.end(), x, std::greater<int64_t>()) -
                               sizes.begin());
  };
  int64_t best = BoundL1(sizes, capacity);
  // Only the item sizes up to capacity/2 (and 0) are worth trying as K.
  std::vector<int64_t> thresholds{0};
  for (int64_t s : sizes)
    if (2 * s <= capacity && s != thresholds.back()) thresholds.push_back(s);
  const size_t half = above(capacity / 2);  // sizes > capacity/2
  for (int64_t k : thresholds) {
    const size_t big = above(capacity - k);              // J1: sizes > capacity - k
    const size_t middle = half - std::min(half, big);    // J2: capacity/2 < size <= capacity - k
    const size_t small_end = at_least(std::max<int64_t>(k, 1));  // sizes >= k
    const int64_t middle_sum = prefix[half] - prefix[std::min(half, big)];
    const int64_t small_sum = prefix[small_end] - prefix[std::max(half, std::min(small_end, half))];
    const int64_t room = static_cast<int64_t>(middle) * capacity - middle_sum;
    const int64_t bound = static_cast<int64_t>(big + middle) + CeilDiv(small_sum - room, capacity);
    best = std::max(best, bound);
  }
  return best;
}

}  // namespace segra
