// Plans the six-bar sample through both installed libraries, using only the
// installed headers: the engine with its progress event and the check of the
// plan it reads back, and segra_io with a setting taken from its table.
#include <bounds/lower_bound.h>
#include <plan.h>
#include <plan_check.h>
#include <segra.h>
#include <settings.h>

#include <cstdio>
#include <string>

namespace {
int bars_seen = -1;
size_t faults = 1;
int progress_events = 0;
void OnFinish(void* data) {
  segra::TSegra& engine = *static_cast<segra::TSegra*>(data);
  engine.GetBarCount(bars_seen);
  faults = segra::CheckReadBack(engine, segra::ReadPlanBack(engine)).size();
}
void OnProgress(const segra::TSegraProgress& p, void*) { progress_events += p.strategy_position > 0 ? 1 : 0; }
}  // namespace

int main() {
  segra::TSegra engine;
  engine.SetStockCount(6);
  for (int i = 0; i < 6; ++i) engine.SetStock(i, 10, i);
  engine.SetPartCount(10);
  for (int i = 0; i < 10; ++i) engine.SetPart(i, i < 5 ? 7 : 2, 90, 90, i);
  engine.OnFinish = {&OnFinish, &engine};
  engine.OnProgress = {&OnProgress, nullptr};
  const segra::LowerBound bound = segra::ComputeLowerBound(engine);
  engine.Optimize();

  segra::io::Problem problem;
  problem.pieces = {{7, 5}, {2, 5}};
  problem.stock = {{10, 6}};
  std::string why;
  if (!segra::io::ApplySettingFlag(*segra::io::FindSetting("effort"), "3", problem.settings, why)) {
    std::printf("effort: %s\n", why.c_str());
    return 1;
  }
  std::string line;
  const segra::io::Plan plan = segra::io::Solve(problem, [&line](const segra::io::ProgressEvent& e) {
    line = segra::io::DescribeProgress(e, 0, e.elapsed_seconds);
  });
  std::printf("engine: %d bars (bound %g, %zu faults) after %d strategies, io: %zu bars, last progress: %s\n",
              bars_seen, bound.value, faults, progress_events, plan.bars.size(), line.c_str());
  return bars_seen == 5 && bound.value == 5 && faults == 0 && progress_events > 0 && plan.bars.size() == 5 &&
                 !line.empty()
             ? 0
             : 1;
}
