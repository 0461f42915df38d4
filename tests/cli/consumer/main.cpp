// Plans the six-bar sample through both installed libraries.
#include <segra.h>
#include <plan.h>

#include <cstdio>

namespace {
int bars_seen = -1;
void OnFinish(void* data) { static_cast<segra::TSegra*>(data)->GetBarCount(bars_seen); }
}  // namespace

int main() {
  segra::TSegra engine;
  engine.SetStockCount(6);
  for (int i = 0; i < 6; ++i) engine.SetStock(i, 10, i);
  engine.SetPartCount(10);
  for (int i = 0; i < 10; ++i) engine.SetPart(i, i < 5 ? 7 : 2, 90, 90, i);
  engine.OnFinish = {&OnFinish, &engine};
  engine.Optimize();

  segra::io::Problem problem;
  problem.pieces = {{7, 5}, {2, 5}};
  problem.stock = {{10, 6}};
  const segra::io::Plan plan = segra::io::Solve(problem);
  std::printf("engine: %d bars, io: %zu bars\n", bars_seen, plan.bars.size());
  return bars_seen == 5 && plan.bars.size() == 5 ? 0 : 1;
}
