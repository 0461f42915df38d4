#include "first_fit.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace segra {

namespace {

// Largest room over the open bars, in a tree so that the first bar with room
// for a size is found in logarithmic time however many bars are open.
class RoomTree {
 public:
  explicit RoomTree(size_t capacity_hint) {
    size_ = 1;
    while (size_ < std::max<size_t>(capacity_hint, 1)) size_ *= 2;
    room_.assign(2 * size_, -1);
  }
  size_t bars() const { return bars_; }
  int64_t Room(size_t bar) const { return room_[size_ + bar]; }
  // First bar whose room is at least `need`; bars() when none.
  size_t FirstWithRoom(int64_t need) const {
    if (room_[1] < need) return bars_;
    size_t node = 1;
    while (node < size_) node = room_[2 * node] >= need ? 2 * node : 2 * node + 1;
    return node - size_;
  }
  size_t Open(int64_t room) {
    if (bars_ == size_) Grow();
    Set(bars_, room);
    return bars_++;
  }
  void Set(size_t bar, int64_t room) {
    size_t node = size_ + bar;
    room_[node] = room;
    for (node /= 2; node >= 1; node /= 2) room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
  }

 private:
  void Grow() {
    std::vector<int64_t> leaves(room_.begin() + static_cast<std::ptrdiff_t>(size_), room_.end());
    size_ *= 2;
    room_.assign(2 * size_, -1);
    std::copy(leaves.begin(), leaves.end(), room_.begin() + static_cast<std::ptrdiff_t>(size_));
    for (size_t node = size_ - 1; node >= 1; --node)
      room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
  }

  size_t size_ = 1;
  size_t bars_ = 0;
  std::vector<int64_t> room_;
};

}  // namespace

int64_t FirstFitDecreasing(const std::vector<CsItem>& items, int64_t capacity, std::vector<PackedBar>* patterns) {
  if (patterns) patterns->clear();
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].size > items[b].size; });

  RoomTree tree(64);
  std::vector<std::vector<std::pair<int32_t, int64_t>>> content;
  for (size_t i : order) {
    const int64_t size = items[i].size;
    int64_t left = items[i].demand;
    if (size < 1 || size > capacity) continue;
    while (left > 0) {
      size_t bar = tree.FirstWithRoom(size);
      if (bar == tree.bars()) {
        // Identical copies fill fresh bars alike; open one and let the
        // loop fill it.
        bar = tree.Open(capacity);
        if (patterns) content.emplace_back();
      }
      const int64_t room = tree.Room(bar);
      const int64_t copies = std::min(left, room / size);
      tree.Set(bar, room - copies * size);
      if (patterns) content[bar].push_back({static_cast<int32_t>(i), copies});
      left -= copies;
    }
  }
  if (patterns) {
    std::map<std::vector<std::pair<int32_t, int64_t>>, int64_t> distinct;
    for (auto& bar : content) ++distinct[std::move(bar)];
    for (auto& [counts, bars] : distinct) patterns->push_back({counts, bars});
  }
  return static_cast<int64_t>(tree.bars());
}

}  // namespace segra
