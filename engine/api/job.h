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
/// the profile height (Options::profile_height). Solve refuses a line outside
/// the ranges below (Status::kInvalidInput) rather than correcting it.
struct Piece {
  /// Length along the bar, 1 to 2^31 - 1 in the job's unit; a mitred piece
  /// must be long enough that its two end cuts do not cross inside the
  /// profile (Options::profile_height).
  int32_t length = 0;
  /// How many pieces of this line, at least 1; a job holds at most a million
  /// pieces in all (kMaxJobRecords).
  int32_t quantity = 1;
  /// The cut at the piece's start in degrees against the bar's axis, strictly
  /// between 0 and 180; 90 (the default) is square.
  double angle1 = 90.0;
  /// The cut at the piece's end, as angle1.
  double angle2 = 90.0;
  /// Free text for the caller's listings; the plan does not read it.
  std::string label;
  /// Planning order: pieces of a lower group are placed before those of a
  /// higher one. Any number; default 0 (one group).
  int32_t group = 0;
  /// What cutting one such piece is worth, any finite number; read only by
  /// Objective::kMostValue.
  double value = 0.0;
  /// The material the piece is cut from: only stock lines of the same
  /// material serve it. Every piece of a job has the same one (plan each
  /// material as a job of its own); "" for a job of one material.
  std::string material;
  /// The order (window, customer) the piece is for, carried to the caller's
  /// listings; "" for none. The plan does not read it.
  std::string order;
};

/// One line of a stock list: `quantity` identical bars, or as many as the job
/// needs when `unlimited` is set.
struct Stock {
  /// The full bar in the job's unit, trim included: at least 1 and longer
  /// than Options::trim.
  int32_t length = 0;
  /// How many bars, at least 1; ignored when `unlimited`. The other lines
  /// hold at most a million bars in all.
  int32_t quantity = 1;
  /// As many bars as the pieces can use (the supplier's stock): one for every
  /// piece that fits, so the line never runs out. Default off.
  bool unlimited = false;
  /// The price of one bar, finite and not below 0; read only by
  /// Objective::kLeastCost. Default 0.
  double cost = 0.0;
  /// Use order: stock of a lower group is used up before a higher one
  /// (offcuts before new bars). Any number; default 0 (one group).
  int32_t group = 0;
  /// Free text for the caller's listings; the plan does not read it.
  std::string label;
  /// Cuts only pieces of the same material; a line of another material is
  /// left unused. "" for a job of one material.
  std::string material;
};

/// What to cut and what from.
struct Job {
  /// The cut list; not empty.
  std::vector<Piece> pieces;
  /// The stock list; not empty, unless a stock-length search
  /// (Options::length_search_min above 0) replaces it, when it is not read.
  std::vector<Stock> stock;
};

}  // namespace segra
