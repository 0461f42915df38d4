/*
 * Compares a plan with the job it is said to solve and returns the differences as messages, where
 * an empty list means that none were found. CheckPlanWithoutWindow works in stages and stops at
 * the first that finds something: decimals and unit, whether the plan belongs to the job,
 * settings, pieces and stock, the engine's own checker, and last the positions. The order matters,
 * since later stages rely on records and units that earlier ones have compared. A Context carries
 * the job, the plan and the record tables through the stages, and Faults gathers and caps their
 * messages. CheckPlan adds the forbidden leftover window.
 */
#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fields.h"
#include "settings.h"
#include "records.h"
#include "segra.h"
#include "utf8.h"

namespace segra::io {

// Rebuilds a plan in the form the engine's checker reads. Placements are derived from the bars: a
// piece met twice keeps the later bar, and a record outside 0 to piece_count - 1 stays in its bar
// without a placement. The total waste is the sum over the bars.
ReadBack ToReadBack(const Plan& plan, int32_t piece_count) {
  ReadBack out;
  // A negative count is taken as 0, because the cast to size_t would turn -1 into a huge size.
  out.placements.assign(static_cast<size_t>(std::max(piece_count, 0)), ReadBackPlacement{});
  for (size_t b = 0; b < plan.bars.size(); ++b) {
    const PlanBar& bar = plan.bars[b];
    ReadBackBar rb;
    rb.stock_index = bar.record;
    rb.waste = bar.waste;
    for (const PlacedPiece& p : bar.pieces) {
      rb.pieces.push_back({p.record, p.mirrored, p.reversed, p.swapped});
      if (p.record >= 0 && p.record < piece_count)
        out.placements[static_cast<size_t>(p.record)] = {static_cast<int32_t>(b), bar.record};
    }
    out.total_waste += bar.waste;
    out.bars.push_back(std::move(rb));
  }
  return out;
}

namespace {

constexpr size_t kMaxListed = 20;

// Faults listed up to kMaxListed, the rest counted.
struct Faults {
  std::vector<std::string> lines;
  size_t more = 0;
  void Add(std::string line) {
    if (lines.size() < kMaxListed) lines.push_back(std::move(line));
    else ++more;
  }
  bool empty() const { return lines.empty(); }
  // Moves the lines out, so call it once, at the end. With 23 faults added it gives 20 lines and
  // then "and 3 more faults like these".
  std::vector<std::string> Finish() {
    if (more > 0) lines.push_back("and " + std::to_string(more) + " more faults like these");
    return std::move(lines);
  }
};

// Begins with a space so that it can follow a word directly; an empty label adds nothing at all.
std::string Quoted(const std::string& label) { return label.empty() ? "" : " \"" + AsUtf8(label) + "\""; }

// Six significant digits are for reading only. Angles that SameAngle tells apart can print alike:
// 45 and 45.0000001 both give 45.
std::string Degrees(double a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", a);
  return buf;
}

bool SameAngle(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// What the checks share: the job, its lists by record, and the plan.
struct Context {
  // Job and plan are held by reference and must outlive the Context.
  const Problem& job;
  const Plan& plan;
  // A record stands for a single piece, so a line of quantity 3 followed by one of quantity 1
  // gives 0, 0, 0, 1.
  std::vector<int32_t> piece_spec;  // job piece record -> cut-list line (0-based)
  std::vector<int32_t> stock_spec;
  // True when the job searches for a stock length; the job's stock list is then not consulted.
  bool searched = false;
  int decimals = 0;

  std::string L(double v) const { return FormatLength(v, decimals); }
  // "(cuts.csv:4)": where the job gives that line of a list.
  std::string Source(const std::string& file, int line) const {
    // Either part may be absent: a file alone gives " (cuts.csv)", a line alone " (:4)", and
    // neither gives an empty text.
    if (file.empty() && line <= 0) return "";
    return " (" + file + (line > 0 ? ":" + std::to_string(line) : "") + ")";
  }
};

// The plan's piece against the job's, as far as it can be told apart: the
// line it claims, its length, its angles as cut and its label.
struct PieceView {
  // Counted from 0; the messages add 1.
  int32_t spec;
  int32_t record;
  int32_t length;
  double angle1, angle2;  // as the plan gives them: turned for a cut piece
  bool mirrored, reversed, swapped;
  // Refers to the label inside the plan's piece, so a view must not outlive that piece.
  const std::string& label;
};

// Empty when the piece is the job's record it names; otherwise why not.
// `cut`: the plan's angles are turned as the piece is cut.
std::string PieceMismatch(const Context& c, const PieceView& p, bool cut, bool labels = true) {
  const int32_t records = static_cast<int32_t>(c.piece_spec.size());
  // This test has to come first: the record comes from the plan and is used as an index right
  // after.
  if (p.record < 0 || p.record >= records)
    return "the job has no such piece (it has " + std::to_string(records) + ")";
  const int32_t spec = c.piece_spec[static_cast<size_t>(p.record)];
  const PieceSpec& job = c.job.pieces[static_cast<size_t>(spec)];
  const std::string source = c.Source(c.job.pieces_file, job.line);
  if (p.spec != spec)
    return "cut-list \"line\" " + std::to_string(p.spec + 1) + " in the plan, " + std::to_string(spec + 1) +
           " in the job" + source;
  if (p.length != job.length)
    return "length " + c.L(p.length) + " in the plan, " + c.L(job.length) + " in the job" + source;
  double a1 = job.angle1, a2 = job.angle2;
  // Turning a piece changes the angles it shows. The job's angles are therefore turned by the
  // plan's own flags before they are compared, while an unplaced piece is compared with the job's
  // angles as they stand.
  if (cut) {
    part1d raw;
    raw.angle1 = job.angle1;
    raw.angle2 = job.angle2;
    PartPlacement how;
    how.mirrored = p.mirrored;
    how.reversed = p.reversed;
    how.swapped = p.swapped;
    EffectiveAngles(raw, how, a1, a2);
  }
  if (!SameAngle(p.angle1, a1) || !SameAngle(p.angle2, a2))
    return "angles " + Degrees(p.angle1) + "/" + Degrees(p.angle2) + " in the plan, " + Degrees(a1) + "/" +
           Degrees(a2) + " in the job" + (cut ? " as the piece is turned" : "") + source;
  // OtherJob switches this test off, so that a job whose labels were edited is still recognised as
  // the same one and each changed label is then told by CheckPieces.
  if (labels && p.label != job.label)
    return "label" + (p.label.empty() ? std::string(" none") : Quoted(p.label)) + " in the plan," +
           (job.label.empty() ? std::string(" none") : Quoted(job.label)) + " in the job" + source;
  return "";
}

PieceView View(const PlacedPiece& p) {
  return {p.spec, p.record, p.length, p.angle1, p.angle2, p.mirrored, p.reversed, p.swapped, p.label};
}
// An unplaced piece is not turned, so its three flags are false.
PieceView View(const UnplacedPiece& u) {
  return {u.spec, u.record, u.length, u.angle1, u.angle2, false, false, false, u.label};
}

// A plan of another job: more than half of its pieces, or of the job's, do
// not match. One line instead of a fault for each of them.
std::string OtherJob(const Context& c) {
  size_t pieces = 0, matching = 0;
  for (const PlanBar& bar : c.plan.bars)
    for (const PlacedPiece& p : bar.pieces) {
      ++pieces;
      // Adds 1 for a match, since PieceMismatch returns an empty text then.
      matching += PieceMismatch(c, View(p), true, false).empty();
    }
  for (const UnplacedPiece& u : c.plan.unplaced) {
    ++pieces;
    matching += PieceMismatch(c, View(u), false, false).empty();
  }
  const size_t records = c.piece_spec.size();
  // Both sides must be at least half matched. For 10 pieces in the plan and 10 in the job, 5
  // matches go on to the single checks and 4 do not. The second test catches a plan that holds
  // only a few pieces of a larger job, including an empty plan for a job that has pieces.
  if (2 * matching >= pieces && 2 * matching >= records) return "";
  return "the plan does not match this job (is it another job's?): " + std::to_string(matching) + " of its " +
         std::to_string(pieces) + " pieces are the job's by line, length and angles, and the job has " +
         std::to_string(records);
}

// A setting's value as its flag takes it: "4", "on", "cost", "50,799".
std::string ValueText(const SettingSpec& spec, const Settings& s) {
  // Only the first field tells whether such a setting is off; whatever its other fields hold is
  // not printed.
  if (spec.zero_is_off && GetSettingField(s, spec.fields[0]) == 0) return "off";
  std::string out;
  for (const SettingField& f : spec.fields) {
    const double v = GetSettingField(s, f);
    std::string text;
    switch (f.kind) {
      case SettingKind::kLength:
      case SettingKind::kFineLength: text = FormatLength(v, s.decimals); break;
      case SettingKind::kSwitch: text = v != 0 ? "on" : "off"; break;
      case SettingKind::kChoice:
        for (const SettingChoice& choice : spec.choices)
          if (choice.value == v) text = choice.word;
        break;
      default: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.10g", v);
        text = buf;
      }
    }
    out += (out.empty() ? "" : ",") + text;
  }
  return out;
}

// Fractional values went through the plan file's decimal text.
bool SameSetting(const SettingSpec& spec, const Settings& a, const Settings& b) {
  // Two settings that are both off are equal even when their remaining fields differ, since those
  // have no effect then.
  if (spec.zero_is_off && GetSettingField(a, spec.fields[0]) == 0 && GetSettingField(b, spec.fields[0]) == 0)
    return true;
  for (const SettingField& f : spec.fields) {
    const double x = GetSettingField(a, f), y = GetSettingField(b, f);
    // The tolerance grows with the value but not below that of 1: values near 2000 may differ by
    // 2e-6, values near 0.5 by 1e-9.
    if (std::fabs(x - y) > 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)})) return false;
  }
  return true;
}

// False for a key listed in settings_unrecorded. The plan's value for such a key says nothing
// about how it was made, so it is neither compared nor copied into a job.
bool Recorded(const Plan& plan, std::string_view key) {
  return std::find(plan.settings_unrecorded.begin(), plan.settings_unrecorded.end(), key) ==
         plan.settings_unrecorded.end();
}

// Joins all differing settings into one message. Decimals and unit are passed over because
// CheckPlanWithoutWindow has compared them before this is called.
std::string OtherSettings(const Context& c) {
  const Settings in_plan = PlanSettings(c.plan);
  std::string diffs;
  for (const SettingSpec& spec : SettingsTable()) {
    const std::string_view key = spec.key;
    if (!CheckedSetting(key) || key == "decimals" || key == "unit" || !Recorded(c.plan, key)) continue;
    if (SameSetting(spec, in_plan, c.job.settings)) continue;
    std::string name(key);
    // Turns the key into words, so profile_height is told as "profile height".
    std::replace(name.begin(), name.end(), '_', ' ');
    diffs += (diffs.empty() ? "" : "; ") + name + " " + ValueText(spec, in_plan) + " in the plan, " +
             ValueText(spec, c.job.settings) + " in the job";
  }
  return diffs.empty() ? "" : "the plan was made with other settings than the job's: " + diffs;
}

// Every job piece must be met exactly once, in a bar or among the unplaced. The loops over the
// bars and the unplaced list mark each piece in `first`, and the last loop reports those left
// without a mark.
void CheckPieces(const Context& c, Faults& faults) {
  const Settings& s = c.job.settings;
  // Where each job piece was met first: bar and position, or bar -1 and its
  // place among the unplaced.
  std::vector<std::pair<int32_t, int32_t>> first(c.piece_spec.size(), {-2, -1});
  auto name = [](int32_t bar, int32_t k, const std::string& label) {
    return (bar >= 0 ? "bar " + std::to_string(bar + 1) + ", piece " : "unplaced piece ") + std::to_string(k + 1) +
           Quoted(label);
  };
  // The record must be in range, which both callers test before the call. The first meeting is
  // remembered and later ones are told against it, so three copies of a piece give two faults.
  auto meet = [&](int32_t record, int32_t bar, int32_t k, const std::string& label) {
    auto& f = first[static_cast<size_t>(record)];
    if (f.first == -2) {
      f = {bar, k};
      return;
    }
    faults.Add(name(bar, k, label) + ": the same piece as " + name(f.first, f.second, label));
  };
  for (size_t b = 0; b < c.plan.bars.size(); ++b) {
    const auto& pieces = c.plan.bars[b].pieces;
    for (size_t k = 0; k < pieces.size(); ++k) {
      const PlacedPiece& p = pieces[k];
      const std::string where = name(static_cast<int32_t>(b), static_cast<int32_t>(k), p.label);
      const bool known = p.record >= 0 && p.record < static_cast<int32_t>(first.size());
      if (known) meet(p.record, static_cast<int32_t>(b), static_cast<int32_t>(k), p.label);
      if (const std::string why = PieceMismatch(c, View(p), true); !why.empty()) {
        faults.Add(where + ": " + why);
        // Whether a turn is allowed is asked only of a piece that is the job's.
        continue;
      }
      if ((p.mirrored && !s.allow_mirrored) || (p.reversed && !s.allow_reversed) || (p.swapped && !s.allow_swapped))
        faults.Add(where + ": cut " + (p.mirrored ? "mirrored" : p.reversed ? "reversed" : "with its angles swapped") +
                   ", which the job does not allow");
    }
  }
  for (size_t k = 0; k < c.plan.unplaced.size(); ++k) {
    const UnplacedPiece& u = c.plan.unplaced[k];
    if (u.record >= 0 && u.record < static_cast<int32_t>(first.size()))
      meet(u.record, -1, static_cast<int32_t>(k), u.label);
    if (const std::string why = PieceMismatch(c, View(u), false); !why.empty())
      faults.Add(name(-1, static_cast<int32_t>(k), u.label) + ": " + why);
  }
  // Pieces of one line left out are told together.
  for (size_t r = 0; r < first.size();) {
    if (first[r].first != -2) {
      ++r;
      continue;
    }
    const int32_t spec = c.piece_spec[r];
    // The run ends at a met piece as well as at the next line. If records 0 to 3 share a line and
    // only record 1 was met, one message counts 1 piece and a second counts 2. The run takes in at
    // least the current record, so the outer loop moves on.
    size_t n = 0;
    while (r < first.size() && c.piece_spec[r] == spec && first[r].first == -2) ++n, ++r;
    const PieceSpec& job = c.job.pieces[static_cast<size_t>(spec)];
    faults.Add(std::to_string(n) + (n == 1 ? " piece " : " pieces ") + c.L(job.length) + Quoted(job.label) +
               c.Source(c.job.pieces_file, job.line) + (n == 1 ? " is" : " are") + " neither cut nor listed unplaced");
  }
}

// The first length a stock-length search tries: no shorter bar could hold
// the longest piece, so the search starts at that piece (and the trim) when
// it is longer than the search's minimum.
int64_t SearchedFirst(const Problem& job) {
  // Kept in 64 bits, since the longest piece and the trim together may pass the 32-bit range.
  int64_t longest = 0;
  for (const PieceSpec& p : job.pieces) longest = std::max<int64_t>(longest, p.length);
  // With a minimum of 3000, a longest piece of 4000 and a trim of 20 the search starts at 4020,
  // and its steps count from there.
  return std::max<int64_t>(job.settings.length_search_min, longest + job.settings.trim);
}

// Checks each bar against the stock record it names, or against the searched lengths when there is
// no list to name one from. No stock bar may be used twice.
void CheckStock(const Context& c, Faults& faults) {
  const Settings& s = c.job.settings;
  // For each stock record the first bar that used it, or -1.
  std::vector<int32_t> used_by(c.stock_spec.size(), -1);
  for (size_t b = 0; b < c.plan.bars.size(); ++b) {
    const PlanBar& bar = c.plan.bars[b];
    const std::string where = "bar " + std::to_string(b + 1);
    if (c.searched) {
      const int64_t first = SearchedFirst(c.job);
      // The step counts from the first length, not from 0: from 4020 by 500, a bar of 4520 is
      // accepted and one of 4500 is not. The step must not be 0.
      const int64_t from_first = int64_t{bar.stock_length} - first;
      if (from_first < 0 || bar.stock_length > s.length_search_max || from_first % s.length_search_step != 0)
        faults.Add(where + ": stock length " + c.L(bar.stock_length) + " is not one of the searched lengths " +
                   c.L(first) + " to " + c.L(s.length_search_max) + " by " + c.L(s.length_search_step));
      // A searched bar has no stock line, so the record, label, material and reuse checks do not
      // apply to it.
      continue;
    }
    const int32_t records = static_cast<int32_t>(c.stock_spec.size());
    if (bar.record < 0 || bar.record >= records) {
      faults.Add(where + ": the job has no such stock bar (it has " + std::to_string(records) + ")");
      continue;
    }
    const int32_t spec = c.stock_spec[static_cast<size_t>(bar.record)];
    const StockSpec& job = c.job.stock[static_cast<size_t>(spec)];
    const std::string source = c.Source(c.job.stock_file, job.line);
    // At most one of these three is told for a bar, because with the wrong line the length and
    // label usually differ as a consequence.
    if (bar.spec != spec)
      faults.Add(where + ": stock-list \"line\" " + std::to_string(bar.spec + 1) + " in the plan, " +
                 std::to_string(spec + 1) + " in the job" + source);
    else if (bar.stock_length != job.length)
      faults.Add(where + ": stock length " + c.L(bar.stock_length) + " in the plan, " + c.L(job.length) +
                 " in the job" + source);
    else if (bar.stock_label != job.label)
      faults.Add(where + ": stock label" + Quoted(bar.stock_label) + " in the plan," + Quoted(job.label) +
                 " in the job" + source);
    // A bar cuts only pieces of its own material.
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      // A line out of range is skipped to keep the lookup in bounds; CheckPieces has reported it
      // already as a mismatch with the job.
      const int32_t piece = bar.pieces[k].spec;
      if (piece < 0 || piece >= static_cast<int32_t>(c.job.pieces.size())) continue;
      const std::string& material = c.job.pieces[static_cast<size_t>(piece)].material;
      if (material != job.material)
        faults.Add(where + ", piece " + std::to_string(k + 1) + Quoted(bar.pieces[k].label) + ": material" +
                   Quoted(material) + ", the stock's" + Quoted(job.material) + source);
    }
    // A reference, so that the first bar's number is stored in the table. Later bars on the same
    // record are all told against that first one.
    int32_t& user = used_by[static_cast<size_t>(bar.record)];
    if (user >= 0) faults.Add(where + ": the same stock bar as bar " + std::to_string(user + 1));
    else user = static_cast<int32_t>(b);
  }
}

// The engine's checker counts bars from 0 and names pieces by record; its
// messages are given the report's numbering and lose the record numbers.
std::string Renumbered(std::string message) {
  // A message that starts "bar 0" comes out starting "bar 1". The rest is kept from where strtol
  // stopped, and without digits after "bar " the text stays as it is.
  if (message.rfind("bar ", 0) == 0) {
    char* end = nullptr;
    const long bar = std::strtol(message.c_str() + 4, &end, 10);
    if (end != message.c_str() + 4) message = "bar " + std::to_string(bar + 1) + message.substr(size_t(end - message.c_str()));
  }
  // Removes the bracket together with the space before it. Without a closing bracket nothing is
  // removed.
  if (const size_t at = message.find(" (first piece "); at != std::string::npos) {
    const size_t close = message.find(')', at);
    if (close != std::string::npos) message.erase(at, close + 1 - at);
  }
  return message;
}

std::vector<std::string> CheckGeometry(const Context& c) {
  // A searched job has no stock list: each bar is checked against a bar of
  // its own length.
  Problem searched_job;
  Plan searched_plan;
  if (c.searched) {
    searched_job = c.job;
    searched_plan = c.plan;
    // The copy becomes a plain job with the search off. Its new stock list gets one bar per plan
    // bar, in the same order, and each plan bar is pointed at the entry with its own number so
    // that the two stay in step.
    searched_job.settings.length_search_min = searched_job.settings.length_search_max = 0;
    searched_job.settings.length_search_step = 1;
    searched_job.stock.clear();
    for (size_t b = 0; b < searched_plan.bars.size(); ++b) {
      StockSpec bar;
      bar.length = searched_plan.bars[b].stock_length;
      searched_job.stock.push_back(bar);
      searched_plan.bars[b].record = static_cast<int32_t>(b);
    }
  }
  // The originals are used unless there was a search, so the copies above stay empty in the plain
  // case.
  const Problem& job = c.searched ? searched_job : c.job;
  const Plan& plan = c.searched ? searched_plan : c.plan;
  TSegra engine;
  // The job is loaded before the count is asked for, as the engine's part count sizes the
  // placements that ToReadBack makes.
  LoadProblem(engine, job);
  int count = 0;
  engine.GetPartCount(count);
  std::vector<std::string> out;
  for (std::string& m : CheckReadBack(engine, ToReadBack(plan, count))) out.push_back(Renumbered(std::move(m)));
  return out;
}

// Positions are written at full precision: they must come back as the
// pieces and the cuts before them put them.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 + 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// Every piece where the cuts before it put it, and each bar's saw cuts,
// overlaps and allowances as its pieces make them. A plan's positions are
// what the saw list and the diagram show, so an edited one is a fault even
// when the pieces still fit.
void CheckPositions(const Context& c, Faults& faults) {
  // Lays a copy of each bar again from its pieces and compares the result with what the plan
  // states. It runs last, when the pieces and lengths it builds on have been compared with the
  // job.
  const Settings& s = c.job.settings;
  for (size_t b = 0; b < c.plan.bars.size(); ++b) {
    const PlanBar& bar = c.plan.bars[b];
    PlanBar laid = bar;
    // Cleared so that none of the plan's own totals remain in the copy when LayBar fills it.
    laid.kerf = laid.overlap = laid.allowance = 0.0;
    LayBar(laid, s, bar.stock_length - s.trim);
    const std::string bar_name = "bar " + std::to_string(b + 1);
    for (size_t k = 0; k < bar.pieces.size(); ++k) {
      const PlacedPiece& p = bar.pieces[k];
      const double at = p.position, want = laid.pieces[k].position;
      if (Near(at, want)) continue;
      const std::string where = bar_name + ", piece " + std::to_string(k + 1) + Quoted(p.label) + ": ";
      // The first case that fits is told. On a bar of 1000, a piece of 100 at 950 lies past the
      // end, even though its position may also be later than the cuts before it put it.
      if (at + p.length > bar.stock_length + 1e-6)
        faults.Add(where + "lies past the bar's end (from " + c.L(at) + " to " + c.L(at + p.length) + " on a bar of " +
                   c.L(bar.stock_length) + ")");
      else if (at < want && k == 0)
        faults.Add(where + "starts at " + c.L(at) + ", before the bar's start at " + c.L(want) + " (trim included)");
      else if (at < want)
        faults.Add(where + "overlaps the piece before it: at " + c.L(at) + ", where the cut before it allows " +
                   c.L(want) + " at the earliest");
      else
        faults.Add(where + "position " + c.L(at) + " in the plan, " + c.L(want) + " by the pieces and cuts before it");
    }
    // The totals are compared even when positions were faulty, so an edited kerf, overlap or
    // allowance is told on its own.
    const auto total = [&](const char* what, double in_plan, double made) {
      if (!Near(in_plan, made))
        faults.Add(bar_name + ": " + what + " " + c.L(in_plan) + " in the plan, " + c.L(made) + " by its cuts");
    };
    total("kerf", bar.kerf, laid.kerf);
    total("overlap", bar.overlap, laid.overlap);
    total("allowance", bar.allowance, laid.allowance);
  }
}

// A leftover strictly inside the window; a hair's breadth at either end is
// the window's own bound written as a decimal.
bool InWindow(double leftover, const Settings& s) {
  // Bounds of 0 and 0 mean there is no window. With 50 and 799, a leftover of 50 or 799 is allowed
  // and one of 50.5 is not.
  const bool window = s.forbidden_leftover_min != 0 || s.forbidden_leftover_max != 0;
  return window && leftover > s.forbidden_leftover_min + 1e-6 && leftover < s.forbidden_leftover_max - 1e-6;
}

// Takes each bar's waste as the plan states it and does not work it out again.
std::vector<std::string> WindowBreaks(const Plan& plan, const Settings& s) {
  std::vector<std::string> out;
  const auto L = [&](double v) { return FormatLength(v, s.decimals) + " " + UnitName(s.unit); };
  for (size_t b = 0; b < plan.bars.size(); ++b)
    if (InWindow(plan.bars[b].waste, s))
      out.push_back("bar " + std::to_string(b + 1) + ": leftover " + L(plan.bars[b].waste) +
                    " lies inside the forbidden leftover window (" + FormatLength(s.forbidden_leftover_min, s.decimals) +
                    " to " + L(s.forbidden_leftover_max) + ")");
  return out;
}

}  // namespace

// The settings that a plan is held to. Seed, effort and objective are not among them, since they
// steer the search for a plan and a different value does not make its cuts wrong.
bool CheckedSetting(std::string_view key) {
  static constexpr std::string_view kChecked[] = {
      "decimals", "unit",     "kerf",    "profile_height", "max_pieces_per_bar", "forbidden_leftover", "joint_allowance",
      "tolerance", "mirrored", "reversed", "swapped",       "length_search",      "trim",               "min_remnant"};
  return std::find(std::begin(kChecked), std::end(kChecked), key) != std::end(kChecked);
}

// Replaces a setting by the plan's when the plan recorded it and its key is not in `given`, so
// what the caller names keeps its value. Call it before the check, which would otherwise report
// the difference.
void TakeSettingsFromPlan(const Plan& plan, const std::vector<std::string>& given, Settings& settings) {
  // Lengths mean the same only under the same number of decimals, so nothing is copied when these
  // differ.
  if (settings.decimals != plan.decimals) return;
  const Settings in_plan = PlanSettings(plan);
  for (const SettingSpec& spec : SettingsTable()) {
    const std::string_view key = spec.key;
    if (!CheckedSetting(key) || key == "decimals" || !Recorded(plan, key) ||
        std::find(given.begin(), given.end(), key) != given.end())
      continue;
    for (const SettingField& f : spec.fields) SetSettingField(settings, f, GetSettingField(in_plan, f));
  }
}

// Judges the plan by the settings it carries, so no job is needed.
std::vector<std::string> WindowBreaks(const Plan& plan) { return WindowBreaks(plan, PlanSettings(plan)); }

std::vector<std::string> CheckPlanWithoutWindow(const Problem& problem, const Plan& plan) {
  Context c{problem, plan, fields::RecordSpecs(problem.pieces), fields::RecordSpecs(problem.stock),
            problem.settings.length_search_min > 0, problem.settings.decimals};
  // Returned alone, as no length could be compared sensibly after this; the same holds for the
  // unit below.
  if (plan.decimals != problem.settings.decimals)
    return {"the plan's lengths carry " + std::to_string(plan.decimals) + " decimals, the job's " +
            std::to_string(problem.settings.decimals)};
  if (plan.unit != problem.settings.unit)
    return {std::string("the plan's lengths are in ") + UnitName(plan.unit) + ", the job's in " +
            UnitName(problem.settings.unit)};
  if (std::string other = OtherJob(c); !other.empty()) return {other};
  if (std::string other = OtherSettings(c); !other.empty()) return {other};
  Faults faults;
  CheckPieces(c, faults);
  CheckStock(c, faults);
  // Pieces and stock are checked together so that one call lists the faults of both, but the
  // engine's checker is reached only when neither has any.
  if (!faults.empty()) return faults.Finish();
  if (std::vector<std::string> geometry = CheckGeometry(c); !geometry.empty()) return geometry;
  CheckPositions(c, faults);
  return faults.Finish();
}

// The window is looked at only when nothing else is wrong, so a list of window messages means that
// the plan is otherwise the job's. It is the job's window that counts here.
std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan) {
  std::vector<std::string> faults = CheckPlanWithoutWindow(problem, plan);
  if (!faults.empty()) return faults;
  return WindowBreaks(plan, problem.settings);
}

}  // namespace segra::io
