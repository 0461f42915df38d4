// Plans a small window-frame job with segra::Solve and prints the plan.
#include <segra.h>

#include <cstdio>

// Goes from job to printed plan in one call to segra::Solve. The exit code is 2 for refused input,
// 1 for an internal fault and 0 otherwise; a fault is told only after its plan is printed.
int main() {
  segra::Job job;
  job.pieces = {{.length = 1800, .quantity = 4, .angle1 = 45, .angle2 = 45, .label = "frame top"},
                {.length = 1280, .quantity = 2, .label = "mullion"}};
  job.stock = {{.length = 6000, .unlimited = true, .cost = 30},
               {.length = 2450, .quantity = 1, .label = "offcut"}};
  segra::Options options;  // the tool's defaults
  options.kerf = 4;
  options.profile_height = 60;
  options.min_remnant = 500;

  const segra::Result plan = segra::Solve(job, options);
  if (plan.status == segra::Status::kInvalidInput) {
    for (const segra::Issue& issue : plan.issues)
      std::fprintf(stderr, "%s: %s\n", issue.field.c_str(), issue.message.c_str());
    return 2;
  }
  std::printf("%s: %zu bars, stock %lld, scrap %.1f, offcuts %.1f\n", segra::StatusName(plan.status),
              plan.bars.size(), static_cast<long long>(plan.stock_used), plan.scrap, plan.offcuts);
  for (const segra::Bar& bar : plan.bars) {
    std::printf("bar of %d:", bar.stock_length);
    // cut.piece indexes the lines of job.pieces, not single pieces, so all four frame tops carry
    // index 0 and share one label.
    for (const segra::CutPiece& cut : bar.pieces)
      std::printf(" %s %d (%g/%g) at %.1f;", job.pieces[cut.piece].label.c_str(), cut.length, cut.angle1,
                  cut.angle2, cut.position);
    // The leftover is printed for each bar, and offcut only adds the word that it is kept.
    std::printf(" leftover %.1f%s\n", bar.leftover, bar.offcut ? " kept" : "");
  }
  return plan.status == segra::Status::kInternalFault ? 1 : 0;
}
