/*
 * Gives each stock line flagged unlimited a finite quantity, counted from the pieces of its
 * material that fit its bar.
 */
#include "unlimited_stock.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace segra::io {

bool IsUnlimitedQuantity(std::string_view text) {
  std::string word;
  // Inner blanks go too, so "un limited" also matches.
  for (char c : text)
    if (c != ' ' && c != '\t') word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "*" || word == "unlimited";
}

int32_t BarsAnyPlanCanUse(const std::vector<PieceSpec>& pieces, int32_t stock_length, int32_t trim) {
  // With length 6000 and trim 10, a piece of 5990 fits and 5991 does not.
  const int64_t room = int64_t{stock_length} - trim;
  int64_t fitting = 0;
  for (const PieceSpec& p : pieces)
    if (p.length <= room) fitting += std::max(p.quantity, 0);
  // Clamped while still 64-bit, so a large sum cannot wrap when narrowed.
  return static_cast<int32_t>(std::clamp<int64_t>(fitting, 1, kMaxRecords));
}

void ResolveUnlimitedStock(Problem& problem) {
  for (StockSpec& t : problem.stock) {
    if (!t.unlimited) continue;
    // A bar cuts only pieces of its own material.
    std::vector<PieceSpec> pieces;
    for (const PieceSpec& p : problem.pieces)
      if (p.material == t.material) pieces.push_back(p);
    // The flag stays set, so a later call recounts.
    t.quantity = BarsAnyPlanCanUse(pieces, t.length, problem.settings.trim);
  }
}

}  // namespace segra::io
