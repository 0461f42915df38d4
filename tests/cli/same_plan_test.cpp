// One job, one plan, whichever way in: the engine's value-based entry
// (segra::Solve), the described interface (TSegra), the front ends' shared
// run (io::Solve) and the tool as a program give the same bars from the same
// stock with the same pieces in the same order. The Python module and the
// page compare themselves with the tool on the same job files
// (tests/python/test_same_plan.py, tests/web/test_page.py).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/solve.h"
#include "engine_job.h"
#include "formats.h"
#include "plan.h"
#include "segra.h"

namespace segra::io {
namespace {

namespace fs = std::filesystem;

fs::path Tool() {
  if (const char* env = std::getenv("SEGRA_TOOL")) return env;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "cli" / "segra";
}

const char* const kJobs[] = {"square", "mitred", "least-cost", "groups", "length-search"};

fs::path JobFile(const std::string& name) { return fs::path(SEGRA_TESTS_DIR) / "jobs" / (name + ".json"); }

// A plan in a few words: each bar's stock line and length, then each
// piece's cut-list line, length and angles as cut, in cutting order (lines
// from 1, as the plan file numbers them; 0 for a searched stock length).
struct Print {
  std::ostringstream out;
  void Bar(int32_t line, int32_t length) { out << "\nbar " << line + 1 << " of " << length << ":"; }
  void Piece(int32_t line, int32_t length, double a1, double a2) {
    out << ' ' << line + 1 << '/' << length << '/' << a1 << '/' << a2;
  }
};

std::string Fingerprint(const Plan& plan) {
  Print p;
  for (const PlanBar& bar : plan.bars) {
    p.Bar(bar.spec, bar.stock_length);
    for (const PlacedPiece& piece : bar.pieces) p.Piece(piece.spec, piece.length, piece.angle1, piece.angle2);
  }
  p.out << "\nunplaced " << plan.unplaced.size();
  return p.out.str();
}

std::string Fingerprint(const segra::Result& result) {
  Print p;
  for (const segra::Bar& bar : result.bars) {
    p.Bar(bar.stock, bar.stock_length);
    for (const segra::CutPiece& piece : bar.pieces) p.Piece(piece.piece, piece.length, piece.angle1, piece.angle2);
  }
  int64_t unplaced = 0;
  for (const segra::Unplaced& u : result.unplaced) unplaced += u.count;
  p.out << "\nunplaced " << unplaced;
  return p.out.str();
}

Problem ReadJob(const fs::path& file) {
  std::ifstream in(file);
  Problem problem;
  InputError error;
  EXPECT_TRUE(ReadProblemJson(in, file.string(), problem, error)) << error.Describe();
  EXPECT_TRUE(ValidateProblem(problem, error)) << error.Describe();
  return problem;
}

// The described interface, as the demo drives it: the plan is read inside OnFinish.
Plan ThroughTSegra(const Problem& problem) {
  struct Run {
    TSegra engine;
    const Problem* problem;
    Plan plan;
  } run{{}, &problem, {}};
  LoadProblem(run.engine, problem);
  run.engine.OnFinish = {[](void* data) {
                           auto& r = *static_cast<Run*>(data);
                           r.plan = ReadPlan(r.engine, *r.problem);
                         },
                         &run};
  run.engine.Optimize();
  return run.plan;
}

Plan ThroughTheTool(const fs::path& job, const std::string& name) {
  const fs::path out = fs::temp_directory_path() / ("segra-same-plan-" + std::to_string(::getpid()) + "-" + name);
  const std::string cmd = "'" + Tool().string() + "' solve '" + job.string() + "' --json '" + out.string() +
                          "' -q >/dev/null </dev/null";
  const int raw = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
  std::ifstream in(out);
  Plan plan;
  InputError error;
  EXPECT_TRUE(ReadPlanJson(in, out.string(), plan, error)) << error.Describe();
  fs::remove(out);
  return plan;
}

class SamePlan : public testing::TestWithParam<const char*> {};

TEST_P(SamePlan, ThroughEveryEntry) {
  const Problem problem = ReadJob(JobFile(GetParam()));
  const segra::Result own = segra::Solve(JobOf(problem), OptionsOf(problem.settings));
  ASSERT_TRUE(own.issues.empty()) << own.issues.front().message;
  const Plan run = io::Solve(problem);
  ASSERT_TRUE(run.faults.empty()) << run.faults.front();
  ASSERT_FALSE(own.bars.empty());

  const std::string expected = Fingerprint(own);
  EXPECT_EQ(Fingerprint(run), expected) << "io::Solve";
  EXPECT_EQ(Fingerprint(ThroughTSegra(problem)), expected) << "TSegra";
  EXPECT_EQ(Fingerprint(ThroughTheTool(JobFile(GetParam()), GetParam())), expected) << "the tool";

  // The front ends' run takes the rest of the plan from the Result as well:
  // where the pieces lie, what is left, the bound.
  for (size_t b = 0; b < own.bars.size() && b < run.bars.size(); ++b) {
    const segra::Bar& o = own.bars[b];
    const PlanBar& t = run.bars[b];
    SCOPED_TRACE("bar " + std::to_string(b));
    EXPECT_EQ(o.record, t.record);
    EXPECT_EQ(o.leftover, t.waste);
    EXPECT_EQ(o.offcut, t.reusable);
    EXPECT_EQ(o.kerf, t.kerf);
    for (size_t k = 0; k < o.pieces.size() && k < t.pieces.size(); ++k) {
      EXPECT_EQ(o.pieces[k].record, t.pieces[k].record);
      EXPECT_EQ(o.pieces[k].position, t.pieces[k].position);
      EXPECT_EQ(o.pieces[k].overlap_before, t.pieces[k].overlap_before);
    }
  }
  EXPECT_EQ(own.stock_used, run.stock_used);
  EXPECT_EQ(own.scrap, run.scrap_length);
  EXPECT_EQ(own.offcuts, run.offcut_length);
  EXPECT_EQ(own.cost, run.total_cost);
  EXPECT_EQ(static_cast<int>(own.bound.kind), static_cast<int>(run.lower_bound.kind));
  EXPECT_EQ(own.bound.value, run.lower_bound.value);
  EXPECT_EQ(own.best_strategy, run.best_strategy);
  EXPECT_EQ(own.status == segra::Status::kOptimal, ProvenOptimal(run) && run.unplaced.empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, SamePlan, testing::ValuesIn(kJobs), [](const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

}  // namespace
}  // namespace segra::io
