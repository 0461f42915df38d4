#pragma once
// Every cutting pattern the search has seen, each stored once: the columns of
// all its master LPs and the bars it fixes.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace segra {

struct Pattern {
  int32_t kind = 0;  // the stock kind it was priced for
  // (type, copies) in rising type order, copies >= 1.
  std::vector<std::pair<int32_t, int32_t>> counts;
};

class PatternPool {
 public:
  // The number of `pattern` in the pool, adding it when new.
  int32_t Add(const Pattern& pattern) {
    key_.clear();
    key_.push_back(pattern.kind);
    for (const auto& [type, copies] : pattern.counts) {
      key_.push_back(type);
      key_.push_back(copies);
    }
    const auto [it, added] = index_.emplace(key_, static_cast<int32_t>(patterns_.size()));
    if (added) patterns_.push_back(pattern);
    return it->second;
  }

  const Pattern& operator[](int32_t id) const { return patterns_[static_cast<size_t>(id)]; }
  int32_t size() const { return static_cast<int32_t>(patterns_.size()); }

 private:
  std::vector<Pattern> patterns_;
  std::map<std::vector<int32_t>, int32_t> index_;
  std::vector<int32_t> key_;
};

}  // namespace segra
