/*
 * Plans a job whose pieces and stock may name materials by solving each material as a job of its
 * own and joining the results. SolveJob splits the job, runs the engine per material, on several
 * threads if allowed, then joins, counts, sequences and checks the one plan. The split parts
 * remember which job line each of their lines came from, and the join uses that to turn part
 * numbering back into the job's. Parts and plans are parallel vectors, index for index, from the
 * split to the join. CheckMaterials and WarnMaterials look at the job alone and need no plan.
 */
#include "materials.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "check.h"
#include "fewest_patterns.h"
#include "saw_sequence.h"
#include "utf8.h"

namespace segra::io {

namespace {

std::string Quoted(const std::string& material) {
  std::string out = "\"";
  out += AsUtf8(material);
  out += '"';
  return out;
}

// The job's record of a part's record: the same place within the same line.
int32_t JobRecord(int32_t record, const std::vector<int32_t>& part_first, const std::vector<int32_t>& part_to_job,
                  const std::vector<int32_t>& job_first) {
  if (record < 0 || part_first.empty()) return record;
  const size_t line = static_cast<size_t>(std::upper_bound(part_first.begin(), part_first.end(), record) -
                                          part_first.begin() - 1);
  return job_first[static_cast<size_t>(part_to_job[line])] + (record - part_first[line]);
}

// A spec outside the part's lines, such as a negative one, passes through unchanged.
int32_t JobLine(int32_t spec, const std::vector<int32_t>& part_to_job) {
  return spec >= 0 && spec < static_cast<int32_t>(part_to_job.size()) ? part_to_job[static_cast<size_t>(spec)] : spec;
}

}  // namespace

// Sums the materials' bounds: the job's plan is the materials' plans side by
// side, so no plan of it can use less. Bounds on bars (a material with one
// stock length) and on stock length add up as stock length: b bars of length
// L take at least b * L.
PlanBound JoinedBound(const std::vector<MaterialJob>& parts, const std::vector<Plan>& plans) {
  PlanBound b;
  if (plans.size() == 1) return plans.front().lower_bound;
  bool same = true, lengths = true;
  for (const Plan& p : plans) {
    same = same && p.lower_bound.kind == plans.front().lower_bound.kind;
    lengths = lengths && (p.lower_bound.kind == BoundKind::kBars || p.lower_bound.kind == BoundKind::kStockLength);
  }
  // Bounds of different kinds can be added only when all are bars or stock length; otherwise the
  // result is left without a bound. Testing the first for kNone is enough: if all are of one kind
  // it speaks for all, and a kNone among others already fails lengths.
  if (plans.empty() || !(same || lengths) || plans.front().lower_bound.kind == BoundKind::kNone) {
    b.source = "a material has no bound of the others' kind";
    return b;
  }
  b.kind = same ? plans.front().lower_bound.kind : BoundKind::kStockLength;
  for (size_t k = 0; k < plans.size(); ++k) {
    const PlanBound& m = plans[k].lower_bound;
    // Bars turn into length only in a mixed sum: 3 bars of 6000 beside a bound of 12500 give 18000
    // + 12500 = 30500. When every material is bound in bars, the bars themselves are added.
    const bool as_length = b.kind == BoundKind::kStockLength && m.kind == BoundKind::kBars;
    b.value += as_length ? m.value * parts[k].problem.stock.front().length : m.value;
  }
  b.source = "the materials' bounds added";
  return b;
}

namespace {

// Adds only what sums up; the waste percentage, strategies and the bound are left to JoinPlans.
// One material stopped or out of time marks the whole plan.
void AddTotals(Plan& into, const Plan& p) {
  into.stock_used += p.stock_used;
  into.parts_length += p.parts_length;
  into.total_waste += p.total_waste;
  into.offcut_length += p.offcut_length;
  into.scrap_length += p.scrap_length;
  into.trim_length += p.trim_length;
  into.total_kerf += p.total_kerf;
  into.total_cost += p.total_cost;
  into.total_value += p.total_value;
  into.pieces_placed += p.pieces_placed;
  into.time_limit_reached = into.time_limit_reached || p.time_limit_reached;
  into.stopped = into.stopped || p.stopped;
}

// Calls from several runs one at a time, each event naming its material.
struct SharedCalls {
  // Held by reference, and the callbacks handed out capture this object, so it has to outlive
  // every run; SolveJob joins its threads first.
  const ProgressCallback& progress;
  const StopRequest& stop;
  bool several = false;
  std::mutex mutex;

  ProgressCallback Progress(const std::string& material) {
    if (!progress) return {};
    return [this, material](const ProgressEvent& e) {
      // Progress and stop share this mutex, so the caller's two functions never run at the same
      // time and need no locking against each other.
      std::lock_guard<std::mutex> lock(mutex);
      if (!several) return progress(e);
      ProgressEvent named = e;
      named.material = material.empty() ? "(no material)" : material;
      progress(named);
    };
  }
  StopRequest Stop() {
    if (!stop) return {};
    return [this] {
      std::lock_guard<std::mutex> lock(mutex);
      return stop();
    };
  }
};

}  // namespace

bool HasMaterials(const Problem& job) {
  return std::any_of(job.pieces.begin(), job.pieces.end(), [](const PieceSpec& p) { return !p.material.empty(); }) ||
         std::any_of(job.stock.begin(), job.stock.end(), [](const StockSpec& t) { return !t.material.empty(); });
}

std::vector<MaterialJob> SplitByMaterial(const Problem& job) {
  std::vector<MaterialJob> parts;
  std::map<std::string, size_t> index;
  for (size_t k = 0; k < job.pieces.size(); ++k) {
    // parts.size() is the index the new part will get, so parts come out in the order the pieces
    // first name them.
    const auto [it, fresh] = index.emplace(job.pieces[k].material, parts.size());
    if (fresh) {
      MaterialJob part;
      part.material = job.pieces[k].material;
      part.problem = job;
      part.problem.pieces.clear();
      part.problem.stock.clear();
      parts.push_back(std::move(part));
    }
    MaterialJob& part = parts[it->second];
    part.problem.pieces.push_back(job.pieces[k]);
    part.pieces.push_back(static_cast<int32_t>(k));
  }
  for (size_t k = 0; k < job.stock.size(); ++k) {
    const auto it = index.find(job.stock[k].material);
    // Stock of a material no piece asks for is left out of every part.
    if (it == index.end()) continue;
    MaterialJob& part = parts[it->second];
    part.problem.stock.push_back(job.stock[k]);
    part.stock.push_back(static_cast<int32_t>(k));
  }
  return parts;
}

bool CheckMaterials(const Problem& job, InputError& error) {
  const Settings& s = job.settings;
  if (s.length_search_min > 0) return true;  // every material is cut from the searched lengths
  std::map<std::string, int32_t> longest;    // by material: the longest bar less the trim
  // A new map entry starts at 0, so a bar no longer than the trim counts as 0 rather than
  // negative. A 6000 bar with trim 20 counts as 5980.
  for (const StockSpec& t : job.stock) longest[t.material] = std::max(longest[t.material], t.length - s.trim);
  const bool materials = HasMaterials(job);
  for (const PieceSpec& p : job.pieces) {
    const auto it = longest.find(p.material);
    if (it == longest.end()) {
      std::string have;
      for (const auto& [m, length] : longest) {
        if (!have.empty()) have += ", ";
        have += m.empty() ? std::string("none") : Quoted(m);
      }
      error = {job.pieces_file, p.line, "material",
               (p.material.empty() ? "none given, and every stock line names one"
                                   : "no stock of material " + Quoted(p.material)) +
                   " (the stock's materials: " + have + ")"};
      return false;
    }
    if (materials && p.length > it->second) {
      error = {job.pieces_file, p.line, "length",
               FormatLength(p.length, s.decimals) + " is longer than every bar of material " + Quoted(p.material) +
                   " (the longest is " + FormatLength(it->second, s.decimals) +
                   (s.trim > 0 ? " less the trim" : "") + ")"};
      return false;
    }
  }
  return true;
}

void WarnMaterials(const Problem& job, std::vector<InputError>& warnings) {
  // Material -> where it was first named; the folded form -> its first spelling.
  std::map<std::string, std::string> spelling;
  std::set<std::string> seen;
  const auto meet = [&](const std::string& material, const std::string& file, int line) {
    if (material.empty() || !seen.insert(material).second) return;
    std::string folded;
    for (char c : material)
      if (!std::isspace(static_cast<unsigned char>(c))) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Steel S235 and steels235 fold to the same key. Every later spelling is compared with the
    // first, not with one another.
    const auto [it, fresh] = spelling.emplace(folded, material);
    if (!fresh)
      warnings.push_back({file, line, "material",
                          Quoted(material) + " and " + Quoted(it->second) +
                              " differ only in case or spaces; they are planned as two materials"});
  };
  for (const PieceSpec& p : job.pieces) meet(p.material, job.pieces_file, p.line);
  for (const StockSpec& t : job.stock) meet(t.material, job.stock_file, t.line);
}

Plan JoinPlans(const Problem& job, const std::vector<MaterialJob>& parts, std::vector<Plan> plans) {
  if (plans.empty()) return Plan{};
  // Has to come before plans.front() is moved out below.
  const PlanBound bound = JoinedBound(parts, plans);
  const std::vector<int32_t> job_pieces = FirstRecords(job.pieces), job_stock = FirstRecords(job.stock);
  std::vector<std::string> faults;
  for (size_t k = 0; k < parts.size() && k < plans.size(); ++k) {
    const MaterialJob& part = parts[k];
    for (const std::string& f : plans[k].faults)
      faults.push_back(plans.size() > 1 ? "material " + Quoted(part.material) + ": " + f : f);
    const std::vector<int32_t> pieces = FirstRecords(part.problem.pieces), stock = FirstRecords(part.problem.stock);
    for (PlanBar& bar : plans[k].bars) {
      bar.material = part.material;
      // Tested before spec is rewritten on the next line. A bar with a negative spec keeps its
      // record, having no stock line to map from.
      if (bar.spec >= 0) bar.record = JobRecord(bar.record, stock, part.stock, job_stock);
      bar.spec = JobLine(bar.spec, part.stock);
      for (PlacedPiece& p : bar.pieces) {
        p.record = JobRecord(p.record, pieces, part.pieces, job_pieces);
        p.spec = JobLine(p.spec, part.pieces);
      }
    }
    for (UnplacedPiece& u : plans[k].unplaced) {
      u.record = JobRecord(u.record, pieces, part.pieces, job_pieces);
      u.spec = JobLine(u.spec, part.pieces);
    }
  }
  // The first material's plan carries the job's settings and units; the
  // others add their bars and totals.
  Plan out = std::move(plans.front());
  out.name = job.name;
  // When lengths are searched, the first plan's own stock stays instead of the job's list.
  if (job.settings.length_search_min <= 0) out.stock = job.stock;
  for (size_t k = 1; k < plans.size(); ++k) {
    for (PlanBar& bar : plans[k].bars) out.bars.push_back(std::move(bar));
    for (UnplacedPiece& u : plans[k].unplaced) out.unplaced.push_back(std::move(u));
    AddTotals(out, plans[k]);
  }
  if (plans.size() > 1) {
    // The same waste measure as a single run's: the scrap, kept offcuts aside.
    out.waste_percent = out.stock_used > 0 ? out.scrap_length / double(out.stock_used) * 100.0 : 0.0;
    // Each material may have been won by a different strategy, so the joined plan names none.
    out.best_strategy = -1;
    out.best_strategy_name.clear();
    out.strategies.clear();
  }
  // Replaces the first plan's own faults, which are already in this list.
  out.faults = std::move(faults);
  out.lower_bound = bound;
  UpdateGap(out);
  return out;
}

std::vector<MaterialTotals> TotalsByMaterial(const Plan& plan) {
  std::vector<MaterialTotals> out;
  std::map<std::string, size_t> index;
  // The reference points into out and is good only until the next call, which may grow the vector.
  const auto of = [&](const std::string& material) -> MaterialTotals& {
    const auto [it, fresh] = index.emplace(material, out.size());
    if (fresh) out.push_back(MaterialTotals{.material = material});
    return out[it->second];
  };
  std::vector<std::set<CuttingPattern>> patterns;
  for (const PlanBar& bar : plan.bars) {
    MaterialTotals& t = of(bar.material);
    ++t.bars;
    t.pieces += static_cast<int32_t>(bar.pieces.size());
    t.stock_used += bar.stock_length;
    t.parts_length += bar.parts_length;
    t.waste += bar.waste;
    t.cost += bar.cost;
    patterns.resize(out.size());
    patterns[index[bar.material]].insert(PatternOf(bar));
  }
  for (const UnplacedPiece& u : plan.unplaced) ++of(u.material).unplaced;
  // patterns may be shorter than out: a material met only among the unplaced has no entry and
  // keeps its default count.
  for (size_t k = 0; k < patterns.size(); ++k) out[k].patterns = static_cast<int32_t>(patterns[k].size());
  return out;
}

Plan SolveJob(const Problem& job, const ProgressCallback& progress, const StopRequest& stop, int threads) {
  const std::vector<MaterialJob> parts = SplitByMaterial(job);
  std::vector<Plan> plans(parts.size());
  SharedCalls calls{progress, stop, parts.size() > 1, {}};
  const auto start = std::chrono::steady_clock::now();
  const double limit = job.settings.time_limit;
  const auto run = [&](size_t k) {
    if (limit <= 0.0) {
      plans[k] = Solve(parts[k].problem, calls.Progress(parts[k].material), calls.Stop());
    } else {
      // The limit is the whole job's: a material started later gets what is left.
      Problem problem = parts[k].problem;
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // With a limit of 60 and 45 seconds spent, 15 remain. The floor keeps the value above 0,
      // which is read above as no limit.
      problem.settings.time_limit = std::max(limit - spent, 0.001);
      plans[k] = Solve(problem, calls.Progress(parts[k].material), calls.Stop());
      // Puts the job's limit back, as JoinPlans takes the settings from the first plan.
      plans[k].settings.time_limit = limit;
    }
    plans[k].patterns_before = CountPatterns(plans[k]);
    // Under a time limit the pass runs no more engine runs.
    if (job.settings.min_patterns) ReducePatterns(plans[k], parts[k].problem, limit > 0.0 ? 0 : kRepeatRuns);
  };
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const size_t workers = std::min(parts.size(), static_cast<size_t>(threads));
  if (workers <= 1) {
    for (size_t k = 0; k < parts.size(); ++k) run(k);
  } else {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (size_t w = 0; w < workers; ++w)
      pool.emplace_back([&] {
        // Each index is handed out once by the atomic, and a run writes only its own plans
        // element, so the vector needs no lock.
        for (size_t k; (k = next++) < parts.size();) run(k);
      });
    for (std::thread& t : pool) t.join();
  }
  int before = 0;
  for (const Plan& p : plans) before += p.patterns_before;
  Plan plan = JoinPlans(job, parts, std::move(plans));
  // Counted twice: this gives the figures before sequencing, kept in the _before fields, and the
  // second count after SequenceBars gives the final ones.
  CountSawFigures(plan);
  plan.patterns_before = job.settings.min_patterns ? before : plan.patterns;
  plan.setups_before = plan.setups;
  plan.most_open_orders_before = plan.most_open_orders;
  SequenceBars(plan, job, job.settings.sequence);
  CountSawFigures(plan);
  // The pattern pass, the join and the sequence move pieces and bars: the
  // plan written is checked as the job's, not only each material's as solved.
  if (plan.faults.empty()) plan.faults = CheckPlanWithoutWindow(job, plan);
  return plan;
}

}  // namespace segra::io
