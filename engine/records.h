#pragma once
// The plain records every part of the engine passes around: pieces, stock bars,
// the placements on a cut bar, the bar itself, and the ordered bar list.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace segra {

// One piece to cut.
struct part1d {
  int32_t used = 0;      // working mark of the single-bar optimiser's private copies
  int32_t length = 0;
  int32_t group = 0;
  int32_t id = 0;        // the caller's identifier, returned with every result
  int32_t index = 0;     // position in the engine's input list; results use this
  double angle1 = 90.0;  // degrees, 90 = square cut
  double angle2 = 90.0;
  double value = 0.0;
};

// One stock bar that may be cut.
struct stock1d {
  int32_t length = 0;
  int32_t group = 0;
  int32_t id = 0;
  int32_t index = 0;
  double cost = 1.0;
};

// An owning array of records. `count` is the logical size: a working copy may
// be shortened by lowering it without freeing anything. Allocate always starts
// afresh with default records; contents are never carried over.
template <class Record>
struct RecordArray {
  std::vector<Record> items;
  int32_t count = 0;

  // Replaces the contents by n default records (none when n <= 0). Returns
  // false, leaving the array empty, when the memory cannot be had.
  bool Allocate(int32_t n) {
    Free();
    if (n <= 0) return true;
    // Ask without throwing first: a count far beyond the machine's memory must
    // leave an empty list, not a crash (some allocators abort on a throwing
    // request they cannot serve).
    void* probe = ::operator new(static_cast<size_t>(n) * sizeof(Record), std::nothrow);
    if (probe == nullptr) return false;
    ::operator delete(probe);
    try {
      items.assign(static_cast<size_t>(n), Record{});
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    count = n;
    return true;
  }

  void Free() {
    std::vector<Record>().swap(items);
    count = 0;
  }

  bool Exists() const { return !items.empty(); }
  Record& operator[](int32_t i) { return items[static_cast<size_t>(i)]; }
  const Record& operator[](int32_t i) const { return items[static_cast<size_t>(i)]; }
};

using part1d_array = RecordArray<part1d>;
using stock1d_array = RecordArray<stock1d>;

// One piece on a cut bar, with the orientation it is cut in.
struct PartPlacement {
  uint8_t mirrored = 0;  // both angles replaced by their supplements
  uint8_t reversed = 0;  // turned end for end: (a1, a2) -> (180 - a2, 180 - a1)
  uint8_t swapped = 0;   // the two angles exchanged
  int32_t part = -1;     // index of the piece in the engine's input list
};

// The angles a placed piece is cut with: mirror, then reverse, then swap.
void EffectiveAngles(const part1d& piece, const PartPlacement& placement, double& a1, double& a2);

// One stock bar of a plan and the pieces cut from it, in cutting order.
struct BarUtilization {
  int32_t count = 0;
  std::vector<PartPlacement> placements;
  int32_t stock_index = 0;
  int32_t stock_length = 0;
  int64_t parts_length = 0;  // a sum: nesting mitre cuts let it pass the bar length
  double waste = 0.0;            // leftover after all pieces and cuts
  double cost = 0.0;
  double value = 0.0;
  double end_cut = 0.0;          // width of the cut after the last piece
  double gross_remainder = 0.0;  // stock length minus the piece lengths

  void Clear() { *this = BarUtilization{}; }
};

// An ordered list of heap records owned through the list: a plan's bars, the
// LP's patterns, the integer solver's fixed patterns. Moving an item from one
// list to another moves its ownership; RemoveAt hands the item back to the
// caller rather than freeing it.
template <class Item>
class TLista {
 public:
  int32_t count() const { return static_cast<int32_t>(items_.size()); }
  bool empty() const { return items_.empty(); }

  Item* Append(std::unique_ptr<Item> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }

  // The k-th item (0 = first), or null when there is none.
  Item* ItemAt(int32_t k) const {
    if (k < 0 || k >= count()) return nullptr;
    return items_[static_cast<size_t>(k)].get();
  }

  // Takes the k-th item out of the list; null for any k out of range.
  std::unique_ptr<Item> RemoveAt(int32_t k) {
    if (k < 0 || k >= count()) return nullptr;
    std::unique_ptr<Item> item = std::move(items_[static_cast<size_t>(k)]);
    items_.erase(items_.begin() + k);
    return item;
  }

  // Destroys every item.
  void Clear() { items_.clear(); }

  // Moves every item of `other`, in order, to the end of this list.
  void AppendAll(TLista& other) {
    for (auto& item : other.items_) items_.push_back(std::move(item));
    other.items_.clear();
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<Item>> items_;
};

// Same length, and angles and value within 1e-6; group, id and index are not
// compared.
bool SamePart(const part1d& p, const part1d& q);
// Same length and group, cost within 1e-6.
bool SameStock(const stock1d& s, const stock1d& t);

// Sorts items[lo..hi] (inclusive) by length, ascending, with the engine's
// Hoare-partition quicksort. Not stable: later steps see exactly the order of
// ties this procedure gives.
void SortPartsByLength(std::vector<part1d>& items, int32_t lo, int32_t hi);

}  // namespace segra
