#pragma once
/// \file
/// A cutting job as plain values: the pieces to cut and the stock to cut
/// them from, for segra::Solve.

#include <cstdint>
#include <string>
#include <vector>

namespace segra {

/// One line of a cut list: `quantity` identical pieces.
///
/// Lengths are whole numbers in the caller's unit (a caller who needs tenths
/// of a millimetre multiplies every length by 10). Each end is cut at an angle
/// against the bar's axis: 90 is a square cut, anything else a mitre through
/// the profile height (Options::profile_height).
struct Piece {
  int32_t length = 0;    ///< at least 1
  int32_t quantity = 1;  ///< at least 1
  double angle1 = 90.0;  ///< the cut at the start, degrees, strictly between 0 and 180
  double angle2 = 90.0;  ///< the cut at the end
  std::string label;     ///< free text, carried to nothing but the caller's own listing
  int32_t group = 0;     ///< pieces of a lower group are planned first
  double value = 0.0;    ///< what cutting it is worth, for Objective::kMostValue
  std::string material;  ///< cut only from stock of the same material; "" for a job of one material
  std::string order;     ///< the order (window, customer) the piece is for; "" for none
};

/// One line of a stock list: `quantity` identical bars, or as many as the job
/// needs when `unlimited` is set.
struct Stock {
  int32_t length = 0;      ///< the full bar, trim included; longer than Options::trim
  int32_t quantity = 1;    ///< at least 1; ignored when `unlimited`
  bool unlimited = false;  ///< as many bars as the pieces can use (the supplier's stock)
  double cost = 0.0;       ///< price of one bar, not below 0, for Objective::kLeastCost
  int32_t group = 0;       ///< stock of a lower group is used up first (offcuts before new bars)
  std::string label;       ///< free text
  std::string material;    ///< cuts only pieces of the same material
};

/// What to cut and what from. With a stock-length search
/// (Options::length_search_min above 0) the stock list may be empty.
struct Job {
  std::vector<Piece> pieces;
  std::vector<Stock> stock;
};

}  // namespace segra
