// The plan JSON reader, and the plan check on whatever plan it accepted:
// records out of range, pieces twice or bars of the wrong length must come out
// as messages, never as a crash. Every writer gives valid UTF-8 for it, the
// diagram no character XML forbids.
#include <cstdint>
#include <sstream>
#include <string>

#include "check.h"
#include "roundtrip.h"

namespace {

segra::io::Problem SmallJob() {
  segra::io::Problem p;
  segra::io::PieceSpec a;
  a.length = 400;
  a.quantity = 3;
  segra::io::PieceSpec b;
  b.length = 250;
  b.angle1 = 45;
  b.angle2 = 135;
  p.pieces = {a, b};
  segra::io::StockSpec s;
  s.length = 1000;
  s.quantity = 2;
  p.stock = {s};
  p.settings.kerf = 3;
  p.settings.profile_height = 40;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace segra;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  io::Plan plan;
  io::InputError error;
  if (!io::ReadPlanJson(in, "plan.json", plan, error)) {
    fuzz::Expect(!error.message.empty(), "refused without a message");
    return 0;
  }
  static const io::Problem job = SmallJob();
  io::CheckPlan(job, plan);
  std::ostringstream out;
  io::WritePlanJson(out, plan);
  fuzz::Expect(io::IsUtf8(out.str()), "written plan is not UTF-8");
  for (const auto write : {io::WritePlanSvg, io::WriteTextReport, io::WritePlanCsv}) {
    std::ostringstream text;
    write(text, plan);
    fuzz::Expect(io::IsUtf8(text.str()), "a written report or diagram is not UTF-8");
  }
  std::ostringstream svg;
  io::WritePlanSvg(svg, plan);
  for (const char c : svg.str())
    fuzz::Expect(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t', "the diagram holds a control character");
  std::istringstream back(out.str());
  io::Plan again;
  if (!io::ReadPlanJson(back, "written.json", again, error))
    fuzz::Fail("written plan refused: " + error.Describe() + "\n" + out.str());
  fuzz::Expect(again.bars.size() == plan.bars.size() && again.unplaced.size() == plan.unplaced.size(),
               "the plan changed on the way back");
  return 0;
}
