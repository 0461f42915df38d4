#pragma once
// The plain layout the pattern rebuild works on: a bar as its stock kind and
// its pieces as piece types, types numbered longest first.

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace segra::io {

// A bar's pieces as piece types, sorted: type 0 is the longest, so a sorted
// list is also the cutting order, longest piece first.
using Items = std::vector<int>;

struct Bin {
  int kind = 0;  // its stock
  Items items;
  int64_t free = 0;  // room left, in the sizes of the types
};

struct Pattern {
  int kind = 0;
  Items items;
  // Written out: the page's older standard library has no <=> for vectors.
  bool operator<(const Pattern& o) const { return std::tie(kind, items) < std::tie(o.kind, o.items); }
  bool operator==(const Pattern& o) const { return kind == o.kind && items == o.items; }
};

// What a bin may hold.
struct BinRoom {
  std::vector<int64_t> size;  // by type: its length and one cut
  std::vector<int64_t> cap;   // by stock: the room for pieces and cuts
  int max_pieces = 0;         // on one bin, 0: any
  // Whether a bin may keep this much room (not a forbidden leftover).
  std::function<bool(int64_t free)> room_ok;
};

// What `items` take of a bin: their sizes, each with its cut.
inline int64_t Used(const BinRoom& room, const Items& items) {
  int64_t used = 0;
  for (int t : items) used += room.size[static_cast<size_t>(t)];
  return used;
}

// A bin of stock `kind` holding `items`, with the room they leave.
inline Bin LaidBin(const BinRoom& room, int kind, const Items& items) {
  return {kind, items, room.cap[static_cast<size_t>(kind)] - Used(room, items)};
}

}  // namespace segra::io
