/*
 * Looks for the piece order that fills one bar best by laying the bar again for many orders and
 * keeping the fittest. GeneticSearch starts from the given order and seven shuffles, then lets
 * each individual produce one child per generation through Mutate; FillInOrder measures the child
 * and IsFitter decides whether it takes its parent's place. Individuals do not mix, so each climbs
 * on its own while a separate best records the winner. The buffers live in the optimiser, and each
 * fill overwrites the work placements of the one before.
 */
#include "singlebar/genetic_search.h"

#include <algorithm>

#include "compare.h"
#include "random.h"
#include "singlebar/single_bar_optimization.h"

namespace segra {

namespace {

// Generations in a row without a new best that end a search no callback
// steers; the engine's own callback uses the same figure.
constexpr int32_t kDefaultStagnationLimit = 10;

// The modulo needs n above 0, which the callers check. The two draws are separate statements
// because, as arguments of one call, their order would be unspecified and a seed could give
// different results. Equal positions leave the order unchanged.
void Swaps(TRandom& random, int32_t n, int32_t swaps, std::vector<int32_t>& order) {
  for (int32_t s = 0; s < swaps; ++s) {
    const int32_t i = random.Draw() % n;
    const int32_t j = random.Draw() % n;
    std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
  }
}

// Gives `c` an order of n entries and the measures of a fresh individual,
// reusing its memory.
void Prepare(Chromosome1D& c, int32_t n) {
  c.order.resize(static_cast<size_t>(n));
  c.parts_length = 0;
  c.first_flag = 0;
  c.net_length = 0.0;
  c.used_length = 0.0;
}

}  // namespace

void IdentityOrder(int32_t n, Chromosome1D& chromosome) {
  for (int32_t i = 0; i < n; ++i) chromosome.order[static_cast<size_t>(i)] = i;
}

void RandomOrder(TRandom& random, int32_t n, Chromosome1D& chromosome) {
  IdentityOrder(n, chromosome);
  if (n > 0) Swaps(random, n, n / 2, chromosome.order);
}

void Mutate(TRandom& random, int32_t n, const Chromosome1D& parent, Chromosome1D& child) {
  std::copy_n(parent.order.begin(), n, child.order.begin());
  child.first_flag = parent.first_flag;
  if (n > 0) Swaps(random, n, n / 10 + 1, child.order);
  const int r = random.Draw();
  // Draws up to 3276 invert the flag: 3276 / 32767 is just under 0.1, 3277 / 32767 just over.
  if (r * (1.0 / 32767.0) <= 0.1) child.first_flag = child.first_flag ? 0 : 1;
}

bool IsFitter(const Chromosome1D& candidate, const Chromosome1D& incumbent, double tolerance) {
  if (candidate.parts_length != incumbent.parts_length)
    return candidate.parts_length > incumbent.parts_length;
  return CompareValue(candidate.used_length, incumbent.used_length, tolerance) == -1;
}

void CopyChromosome(const Chromosome1D& from, Chromosome1D& to, int32_t n) {
  to.net_length = from.net_length;
  to.used_length = from.used_length;
  to.parts_length = from.parts_length;
  std::copy_n(from.order.begin(), n, to.order.begin());
  to.first_flag = from.first_flag;
}

void GeneticSearch(TSingleBarOptimization& o, part1d* candidates, int32_t n,
                   PartPlacement* placements, int32_t& count) {
  TRandom& random = o.random();
  random.Seed(o.seed);
  const int32_t bar = o.stock_length;
  count = 0;

  // Everything the generations touch is sized here once and reused.
  o.work_placements.assign(static_cast<size_t>(n), PartPlacement{});
  for (Chromosome1D& c : o.population) Prepare(c, n);
  Chromosome1D& child = o.search_child;
  Chromosome1D& best = o.search_best;
  Prepare(child, n);
  Prepare(best, n);
  best.used_length = bar;

  const double least = LeastConsumption(candidates, n, o.profile_height);
  const auto fill = [&](Chromosome1D& c) {
    return FillInOrder(o, n, candidates, c, o.work_placements.data(), o.max_parts_per_bar,
                       o.joint_allowance, o.saw_width, bar, o.profile_height, o.tolerance, least);
  };
  double room = 0.0;  // bar length left behind the best's last piece
  // Has to run before the next fill, since the work placements describe only the bar laid last and
  // CopyChromosome does not save them.
  const auto take = [&](const Chromosome1D& c, int32_t laid) {
    BarLeftover(bar, o.saw_width, c, o.waste, o.gross_remainder);
    room = bar - c.used_length;
    count = laid;
    std::copy_n(o.work_placements.begin(), laid, placements);
  };

  IdentityOrder(n, o.population[0]);
  int32_t laid = fill(o.population[0]);
  CopyChromosome(o.population[0], best, n);
  take(o.population[0], laid);
  for (int j = 1; j < kPopulationSize; ++j) {
    Chromosome1D& c = o.population[static_cast<size_t>(j)];
    RandomOrder(random, n, c);
    laid = fill(c);
    if (IsFitter(c, best, o.tolerance)) {
      CopyChromosome(c, best, n);
      take(c, laid);
    }
  }
  // The starting population counts as a new best, so the default limit ends the search only after
  // ten full generations without a gain.
  o.improved = 1;

  int32_t stagnant = 0;
  for (;;) {
    if (o.OnGeneration.callback) {
      o.OnGeneration.callback(o.OnGeneration.engine, o.OnGeneration.context);
    } else {
      stagnant = o.improved ? 0 : stagnant + 1;
      if (stagnant >= kDefaultStagnationLimit) o.RequestStop();
    }
    // Cleared after the callback or the counter has read it, so that the flag describes the
    // generation just finished.
    o.improved = 0;
    if (o.idle) break;
    for (Chromosome1D& parent : o.population) {
      Mutate(random, n, parent, child);
      laid = fill(child);
      if (!IsFitter(child, parent, o.tolerance)) continue;
      CopyChromosome(child, parent, n);
      if (IsFitter(parent, best, o.tolerance)) {
        o.improved = 1;
        CopyChromosome(parent, best, n);
        take(parent, laid);
      }
    }
  }

  // The cut behind the last piece: a whole saw width when there is room for
  // it, otherwise what is left of the bar.
  const double saw = o.saw_width;
  // With a saw of 4 and 5997 used of 6000, room is 3 and so is the end cut. Room can be negative,
  // because the first piece is laid without a fit test; the cut is then 0.
  o.end_cut = room >= saw ? saw : (room > 0.0 ? room : 0.0);
  o.value = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    part1d& c = candidates[placements[i].part];
    c.used = 1;
    o.value += c.value;
  }
}

}  // namespace segra
