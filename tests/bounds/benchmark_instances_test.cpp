// The bounds against the published optima of the shared benchmark instances.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bounds/gilmore_gomory.h"
#include "bounds/lower_bound.h"
#include "bounds/simple_bounds.h"
#include "engine.h"

namespace segra {
namespace {

// `items` runs from the longest piece to the shortest because ReadInstance fills it from a map in
// descending order; Sizes keeps that order when it spells the demands out piece by piece.
struct Instance {
  std::string set;
  std::string name;
  int64_t capacity = 0;
  int64_t optimum = 0;
  std::vector<CsItem> items;  // one per distinct length
};

// Reads one instance file; the CSP form lists length and demand, the BPP
// form one length per piece.
bool ReadInstance(const std::filesystem::path& path, bool csp, Instance& out) {
  std::ifstream in(path);
  int64_t lines = 0;
  // A file starts with its number of lines and the bar capacity. On any false return `out` may be
  // partly filled, so the caller has to drop it.
  if (!(in >> lines >> out.capacity)) return false;
  std::map<int64_t, int64_t, std::greater<int64_t>> demand;
  for (int64_t i = 0; i < lines; ++i) {
    int64_t length = 0;
    int64_t count = 1;
    if (!(in >> length)) return false;
    if (csp && !(in >> count)) return false;
    demand[length] += count;
  }
  out.items.clear();
  for (const auto& [length, count] : demand) out.items.push_back({length, count});
  return true;
}

// Returns the listed instances whose set name equals one of `sets`. An unset variable or an
// unreadable optima.csv gives an empty list, which the caller turns into a skip.
std::vector<Instance> ReadSets(const std::vector<std::string>& sets) {
  std::vector<Instance> out;
  const char* dir = std::getenv("SEGRA_SHARED_DIR");
  if (!dir) return out;
  const std::filesystem::path bench = std::filesystem::path(dir) / "bench";
  std::ifstream csv(bench / "optima.csv");
  std::string line;
  std::getline(csv, line);  // header
  while (std::getline(csv, line)) {
    std::vector<std::string> f;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) f.push_back(cell);
    // Cells up to index 6 are read below, so shorter rows, blank lines included, are passed over.
    if (f.size() < 7) continue;
    bool wanted = false;
    for (const std::string& s : sets) wanted = wanted || f[0] == s;
    if (!wanted) continue;
    Instance instance;
    instance.set = f[0];
    instance.name = f[1];
    instance.optimum = std::stoll(f[4]);
    const bool csp = f[6] == "csp";
    // An instance that is listed but cannot be read fails the test without stopping it, so the
    // remaining ones are still compared.
    if (!ReadInstance(bench / "instances" / f[0] / (f[1] + ".txt"), csp, instance)) {
      ADD_FAILURE() << "cannot read " << f[0] << "/" << f[1];
      continue;
    }
    out.push_back(std::move(instance));
  }
  return out;
}

std::vector<int64_t> Sizes(const Instance& instance) {
  std::vector<int64_t> sizes;
  for (const CsItem& item : instance.items) sizes.insert(sizes.end(), static_cast<size_t>(item.demand), item.size);
  return sizes;
}

int64_t RoundedLp(const Instance& instance) {
  const LpBound lp = GilmoreGomoryBound(instance.items, {{instance.capacity, 1.0}}, -1, true);
  // The small step down keeps rounding noise from adding a bar: 4.0000000002 gives 4, while 3.5
  // still rises to 4.
  return static_cast<int64_t>(std::ceil(lp.value - 1e-6));
}

// The bound as plans report it: the engine loaded with the instance.
double EngineBound(const Instance& instance) {
  const std::vector<int64_t> sizes = Sizes(instance);
  const int n = static_cast<int>(sizes.size());
  Engine engine;
  // One bar per piece means the stock cannot run short as long as each piece fits a bar, and equal
  // bars let the engine answer in bars, as the kind check below expects.
  engine.SetStockCount(n);
  for (int s = 0; s < n; ++s) engine.SetStock(s, static_cast<int>(instance.capacity), s);
  engine.SetPartCount(n);
  for (int p = 0; p < n; ++p) engine.SetPart(p, static_cast<int>(sizes[static_cast<size_t>(p)]), 90, 90, p);
  const LowerBound bound = ComputeLowerBound(engine);
  EXPECT_EQ(bound.kind, LowerBoundKind::kBars);
  return bound.value;
}

// Must return void, because GTEST_SKIP leaves the function with a plain return.
void ExpectValidAndReportStrength(const std::vector<std::string>& sets) {
  const std::vector<Instance> instances = ReadSets(sets);
  if (instances.empty()) GTEST_SKIP() << "SEGRA_SHARED_DIR with bench/ not available";
  int lp_equal = 0;
  int engine_equal = 0;
  for (const Instance& instance : instances) {
    SCOPED_TRACE(instance.set + "/" + instance.name);
    const std::vector<int64_t> sizes = Sizes(instance);
    const int64_t l2 = BoundL2(sizes, instance.capacity);
    const int64_t lp = RoundedLp(instance);
    const double engine = EngineBound(instance);
    // A bound above the optimum is an error, whereas one below it is merely weak: that is counted
    // for the printed summary and does not fail the test.
    EXPECT_LE(BoundL1(sizes, instance.capacity), l2);
    EXPECT_LE(l2, instance.optimum);
    EXPECT_LE(lp, instance.optimum);
    EXPECT_LE(engine, static_cast<double>(instance.optimum));
    if (lp == instance.optimum) ++lp_equal;
    if (engine == static_cast<double>(instance.optimum)) ++engine_equal;
  }
  // The engine's bound caps the LP's work by the job's size; the rounded LP
  // here runs to the end.
  std::printf("bound equals the optimum on %d of %d instances (LP to the end: %d)\n", engine_equal,
              static_cast<int>(instances.size()), lp_equal);
}

// Names must match the first column of optima.csv exactly; one that matches no row adds nothing,
// and the test skips only if no instance is found at all.
TEST(BenchmarkBounds, Falkenauer) { ExpectValidAndReportStrength({"falkenauer_u", "falkenauer_t"}); }

}  // namespace
}  // namespace segra
namespace segra {
namespace {
TEST(BenchmarkBounds, Scholl) { ExpectValidAndReportStrength({"scholl_1", "scholl_2", "scholl_3"}); }
TEST(BenchmarkBounds, SchwerinWaescherHard28) {
  ExpectValidAndReportStrength({"schwerin_1", "schwerin_2", "waescher", "hard28"});
}
}  // namespace
}  // namespace segra
