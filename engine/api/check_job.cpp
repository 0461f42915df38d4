/*
 * Gathers the faults of a job and its options into one list instead of stopping at the first.
 * CheckJob runs the option, piece and stock checks in that order over one Issues collector, which
 * drops entries past its limit and lets the piece and stock loops end early. Later checks run even
 * after earlier ones found faults, so they must cope with values already reported. The stock check
 * sizes unlimited lines with BarsAnyPlanCanUse and leaves other materials out of its totals
 * through StockServes.
 */
#include "api/check_job.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "api/option_table.h"

namespace segra {

namespace {

bool AngleOk(double a) { return std::isfinite(a) && a > 1e-6 && a < 179.999999; }

// How far a cut at `degrees` runs along the bar per unit of profile height,
// signed by the way it slants; 0 for a square cut.
double Slant(double degrees) {
  // The cosine of a rounded pi/2 is not exactly 0, so a square cut is answered before the
  // division. Slant(45) is about 1 and Slant(135) about -1.
  if (degrees == 90.0) return 0.0;
  const double r = degrees * (3.141592653589793 / 180.0);
  return std::cos(r) / std::sin(r);
}

struct Issues {
  std::vector<Issue> list;
  size_t limit;
  bool Full() const { return list.size() >= limit; }
  void Add(std::string field, std::string message) {
    if (!Full()) list.push_back({std::move(field), std::move(message)});
  }
};

std::string At(const char* list, size_t k, const char* field) {
  return std::string(list) + "[" + std::to_string(k) + "]." + field;
}

void CheckOptions(const Options& o, Issues& out) {
  for (const OptionSpec& spec : OptionTable()) {
    const OptionField* at = nullptr;
    std::string why;
    // A failing CheckOption must have pointed `at` to the field at fault, since it is dereferenced
    // to build the name; an empty key there leaves the option's own key alone.
    if (!CheckOption(spec, o, at, why))
      out.Add(std::string("options.") + spec.key + (*at->key ? std::string(".") + at->key : ""), why);
  }
  if (o.length_search_min > 0 && o.length_search_min <= o.trim)
    out.Add("options.length_search.min", "must be longer than the trim");
}

void CheckPieces(const Job& job, const Options& o, Issues& out) {
  if (job.pieces.empty()) out.Add("pieces", "the cut list is empty");
  int64_t records = 0;
  bool mitred = false;
  int32_t longest = 0;
  for (size_t k = 0; k < job.pieces.size() && !out.Full(); ++k) {
    const Piece& p = job.pieces[k];
    if (p.length < 1) out.Add(At("pieces", k, "length"), "must be at least 1");
    if (p.quantity < 1) out.Add(At("pieces", k, "quantity"), "must be at least 1");
    if (!AngleOk(p.angle1)) out.Add(At("pieces", k, "angle1"), "must lie strictly between 0 and 180");
    if (!AngleOk(p.angle2)) out.Add(At("pieces", k, "angle2"), "must lie strictly between 0 and 180");
    if (!std::isfinite(p.value)) out.Add(At("pieces", k, "value"), "must be a finite number");
    records += std::max(p.quantity, 0);
    // Names only the line that crosses the cap: from 999990, a quantity of 20 makes 1000010 and is
    // reported, while later lines start above the cap and stay silent.
    if (records > kMaxJobRecords && records - p.quantity <= kMaxJobRecords)
      out.Add(At("pieces", k, "quantity"), "more than " + std::to_string(kMaxJobRecords) + " pieces in all");
    if (p.material != job.pieces[0].material)
      out.Add(At("pieces", k, "material"), "differs from the first piece's: plan each material alone");
    mitred = mitred || p.angle1 != 90.0 || p.angle2 != 90.0;
    longest = std::max(longest, p.length);
  }
  if (o.profile_height <= 0) return;
  // Returns after this one message, so the same oversized profile is not reported again for piece
  // after piece below.
  if (mitred && o.profile_height > longest) {
    out.Add("options.profile_height", "is more than the longest piece (" + std::to_string(longest) +
                                          "): the mitre cuts would overlap past the pieces");
    return;
  }
  for (size_t k = 0; k < job.pieces.size() && !out.Full(); ++k) {
    const Piece& p = job.pieces[k];
    if (!AngleOk(p.angle1) || !AngleOk(p.angle2)) continue;
    // Opposite slants cancel: at height 100, angles 45 and 45 need about 200, but 45 and 135 are
    // parallel cuts and need about 0.
    const double needed = o.profile_height * std::fabs(Slant(p.angle1) + Slant(p.angle2));
    // A side of exactly 0 is a pointed piece, which can be cut.
    if (static_cast<double>(p.length) >= needed * (1.0 - 1e-12)) continue;
    // The quoted minimum carries the same slack as the test above, so a need of 200 that rounding
    // lifts by a hair is given as 200, not 201.
    out.Add(At("pieces", k, "length"),
            "is too short for its end cuts on this profile height: they would cross inside the profile (it needs "
            "at least " + std::to_string(static_cast<int64_t>(std::ceil(needed * (1.0 - 1e-12)))) + ")");
  }
}

void CheckStock(const Job& job, const Options& o, Issues& out) {
  if (job.stock.empty()) out.Add("stock", "the stock list is empty");
  else if (!job.pieces.empty() && std::none_of(job.stock.begin(), job.stock.end(), [&job](const Stock& t) {
             return StockServes(job, t);
           }))
    out.Add("pieces[0].material", "no stock line is of this material");
  int64_t records = 0, engine_records = 0;
  for (size_t k = 0; k < job.stock.size() && !out.Full(); ++k) {
    const Stock& t = job.stock[k];
    if (t.length < 1) out.Add(At("stock", k, "length"), "must be at least 1");
    else if (t.length <= o.trim)
      out.Add(At("stock", k, "length"), "must be longer than the trim of " + std::to_string(o.trim));
    if (!t.unlimited && t.quantity < 1) out.Add(At("stock", k, "quantity"), "must be at least 1");
    if (!std::isfinite(t.cost) || t.cost < 0) out.Add(At("stock", k, "cost"), "must be a number not below 0");
    // A line of another material has had its own fields checked by now but counts toward neither
    // total.
    if (!StockServes(job, t)) continue;
    const int64_t bars = t.unlimited ? BarsAnyPlanCanUse(job.pieces, t, o.trim) : std::max(t.quantity, 0);
    engine_records += bars;
    if (engine_records > kMaxStockRecords && engine_records - bars <= kMaxStockRecords)
      out.Add(At("stock", k, "quantity"), "the stock lines need more than " + std::to_string(kMaxStockRecords) +
                                              " bar records in all (an unlimited line needs one for every piece "
                                              "it can hold); give some of them a quantity");
    // An unlimited line holds what the pieces can use, not what was ordered.
    if (t.unlimited) continue;
    records += bars;
    if (records > kMaxJobRecords && records - bars <= kMaxJobRecords)
      out.Add(At("stock", k, "quantity"), "more than " + std::to_string(kMaxJobRecords) + " bars in all");
  }
}

}  // namespace

// With no pieces there is no material to compare, so every line serves and the stock totals are
// still checked.
bool StockServes(const Job& job, const Stock& stock) {
  return job.pieces.empty() || stock.material == job.pieces[0].material;
}

int32_t BarsAnyPlanCanUse(const std::vector<Piece>& pieces, const Stock& stock, int32_t trim) {
  // A stock length of 6000 with a trim of 10 leaves 5990: four pieces of 3000 count and two of
  // 5995 do not, giving 4 bars.
  const int64_t room = int64_t{stock.length} - trim;
  int64_t fitting = 0;
  for (const Piece& p : pieces)
    if (p.length <= room && p.material == stock.material) fitting += std::max(p.quantity, 0);
  // Clamping in 64 bits comes before the cast, so a huge sum of quantities cannot wrap when
  // narrowed.
  return static_cast<int32_t>(std::clamp<int64_t>(fitting, 1, kMaxJobRecords));
}

std::vector<Issue> CheckJob(const Job& job, const Options& options, size_t limit) {
  // A limit of 0 becomes 1; otherwise a faulty job would return an empty list, which means that
  // Solve may run.
  Issues out{{}, std::max<size_t>(limit, 1)};
  CheckOptions(options, out);
  CheckPieces(job, options, out);
  // A stock-length search replaces the stock list by the searched lengths.
  if (options.length_search_min <= 0) CheckStock(job, options, out);
  return out.list;
}

}  // namespace segra
