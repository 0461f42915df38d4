#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fields.h"
#include "records.h"
#include "segra.h"
#include "utf8.h"

namespace segra::io {

ReadBack ToReadBack(const Plan& plan, int32_t piece_count) {
  ReadBack out;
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
  std::vector<std::string> Finish() {
    if (more > 0) lines.push_back("and " + std::to_string(more) + " more faults like these");
    return std::move(lines);
  }
};

std::string Quoted(const std::string& label) { return label.empty() ? "" : " \"" + AsUtf8(label) + "\""; }

std::string Degrees(double a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", a);
  return buf;
}

bool SameAngle(double a, double b) { return std::fabs(a - b) <= 1e-9; }

// What the checks share: the job, its lists by record, and the plan.
struct Context {
  const Problem& job;
  const Plan& plan;
  std::vector<int32_t> piece_spec;  // job piece record -> cut-list line (0-based)
  std::vector<int32_t> stock_spec;
  bool searched = false;
  int decimals = 0;

  std::string L(double v) const { return FormatLength(v, decimals); }
  // "(cuts.csv:4)": where the job gives that line of a list.
  std::string Source(const std::string& file, int line) const {
    if (file.empty() && line <= 0) return "";
    return " (" + file + (line > 0 ? ":" + std::to_string(line) : "") + ")";
  }
};

// The plan's piece against the job's, as far as it can be told apart: the
// line it claims, its length, its angles as cut and its label.
struct PieceView {
  int32_t spec;
  int32_t record;
  int32_t length;
  double angle1, angle2;  // as the plan gives them: turned for a cut piece
  bool mirrored, reversed, swapped;
  const std::string& label;
};

// Empty when the piece is the job's record it names; otherwise why not.
// `cut`: the plan's angles are turned as the piece is cut.
std::string PieceMismatch(const Context& c, const PieceView& p, bool cut, bool labels = true) {
  const int32_t records = static_cast<int32_t>(c.piece_spec.size());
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
  if (labels && p.label != job.label)
    return "label" + (p.label.empty() ? std::string(" none") : Quoted(p.label)) + " in the plan," +
           (job.label.empty() ? std::string(" none") : Quoted(job.label)) + " in the job" + source;
  return "";
}

PieceView View(const PlacedPiece& p) {
  return {p.spec, p.record, p.length, p.angle1, p.angle2, p.mirrored, p.reversed, p.swapped, p.label};
}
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
      matching += PieceMismatch(c, View(p), true, false).empty();
    }
  for (const UnplacedPiece& u : c.plan.unplaced) {
    ++pieces;
    matching += PieceMismatch(c, View(u), false, false).empty();
  }
  const size_t records = c.piece_spec.size();
  if (2 * matching >= pieces && 2 * matching >= records) return "";
  return "the plan does not match this job (is it another job's?): " + std::to_string(matching) + " of its " +
         std::to_string(pieces) + " pieces are the job's by line, length and angles, and the job has " +
         std::to_string(records);
}

std::string OtherSettings(const Context& c) {
  const Settings& s = c.job.settings;
  std::string diffs;
  auto compare = [&](const char* name, int32_t in_plan, int32_t in_job) {
    if (in_plan == in_job) return;
    diffs += (diffs.empty() ? "" : "; ") + std::string(name) + " " + c.L(in_plan) + " in the plan, " + c.L(in_job) +
             " in the job";
  };
  compare("kerf", c.plan.kerf, s.kerf);
  compare("profile height", c.plan.profile_height, s.profile_height);
  compare("trim", c.plan.trim, s.trim);
  compare("offcuts from", c.plan.min_remnant, s.min_remnant);
  return diffs.empty() ? "" : "the plan was made with other settings than the job's: " + diffs;
}

void CheckPieces(const Context& c, Faults& faults) {
  const Settings& s = c.job.settings;
  // Where each job piece was met first: bar and position, or bar -1 and its
  // place among the unplaced.
  std::vector<std::pair<int32_t, int32_t>> first(c.piece_spec.size(), {-2, -1});
  auto name = [](int32_t bar, int32_t k, const std::string& label) {
    return (bar >= 0 ? "bar " + std::to_string(bar + 1) + ", piece " : "unplaced piece ") + std::to_string(k + 1) +
           Quoted(label);
  };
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
    size_t n = 0;
    while (r < first.size() && c.piece_spec[r] == spec && first[r].first == -2) ++n, ++r;
    const PieceSpec& job = c.job.pieces[static_cast<size_t>(spec)];
    faults.Add(std::to_string(n) + (n == 1 ? " piece " : " pieces ") + c.L(job.length) + Quoted(job.label) +
               c.Source(c.job.pieces_file, job.line) + (n == 1 ? " is" : " are") + " neither cut nor listed unplaced");
  }
}

void CheckStock(const Context& c, Faults& faults) {
  const Settings& s = c.job.settings;
  std::vector<int32_t> used_by(c.stock_spec.size(), -1);
  for (size_t b = 0; b < c.plan.bars.size(); ++b) {
    const PlanBar& bar = c.plan.bars[b];
    const std::string where = "bar " + std::to_string(b + 1);
    if (c.searched) {
      const int64_t from_min = int64_t{bar.stock_length} - s.length_search_min;
      if (from_min < 0 || bar.stock_length > s.length_search_max || from_min % s.length_search_step != 0)
        faults.Add(where + ": stock length " + c.L(bar.stock_length) + " is not one of the searched lengths " +
                   c.L(s.length_search_min) + " to " + c.L(s.length_search_max) + " by " +
                   c.L(s.length_search_step));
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
    if (bar.spec != spec)
      faults.Add(where + ": stock-list \"line\" " + std::to_string(bar.spec + 1) + " in the plan, " +
                 std::to_string(spec + 1) + " in the job" + source);
    else if (bar.stock_length != job.length)
      faults.Add(where + ": stock length " + c.L(bar.stock_length) + " in the plan, " + c.L(job.length) +
                 " in the job" + source);
    else if (bar.stock_label != job.label)
      faults.Add(where + ": stock label" + Quoted(bar.stock_label) + " in the plan," + Quoted(job.label) +
                 " in the job" + source);
    int32_t& user = used_by[static_cast<size_t>(bar.record)];
    if (user >= 0) faults.Add(where + ": the same stock bar as bar " + std::to_string(user + 1));
    else user = static_cast<int32_t>(b);
  }
}

// The engine's checker counts bars from 0 and names pieces by record; its
// messages are given the report's numbering and lose the record numbers.
std::string Renumbered(std::string message) {
  if (message.rfind("bar ", 0) == 0) {
    char* end = nullptr;
    const long bar = std::strtol(message.c_str() + 4, &end, 10);
    if (end != message.c_str() + 4) message = "bar " + std::to_string(bar + 1) + message.substr(size_t(end - message.c_str()));
  }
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
  const Problem& job = c.searched ? searched_job : c.job;
  const Plan& plan = c.searched ? searched_plan : c.plan;
  TSegra engine;
  LoadProblem(engine, job);
  int count = 0;
  engine.GetPartCount(count);
  std::vector<std::string> out;
  for (std::string& m : CheckReadBack(engine, ToReadBack(plan, count))) out.push_back(Renumbered(std::move(m)));
  return out;
}

}  // namespace

std::vector<std::string> CheckPlan(const Problem& problem, const Plan& plan) {
  Context c{problem, plan, fields::RecordSpecs(problem.pieces), fields::RecordSpecs(problem.stock),
            problem.settings.length_search_min > 0, problem.settings.decimals};
  if (plan.decimals != problem.settings.decimals)
    return {"the plan's lengths carry " + std::to_string(plan.decimals) + " decimals, the job's " +
            std::to_string(problem.settings.decimals)};
  if (std::string other = OtherJob(c); !other.empty()) return {other};
  if (std::string other = OtherSettings(c); !other.empty()) return {other};
  Faults faults;
  CheckPieces(c, faults);
  CheckStock(c, faults);
  if (!faults.empty()) return faults.Finish();
  return CheckGeometry(c);
}

}  // namespace segra::io
