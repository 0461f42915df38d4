#pragma once
// The search over piece orders used for bars with mitred pieces: eight orders
// evolve by random swaps, a child replacing its parent only when it is fitter.
// The search reseeds the generator with the optimiser's seed at its start, so a
// bar and candidate list always give the same result. It ends when the
// optimiser's OnGeneration callback requests a stop (RequestStop); without an
// installed callback it stops after the engine's default of ten generations in
// a row without a new best.

#include <cstdint>

#include "records.h"
#include "singlebar/fill_in_order.h"

namespace segra {

class TSingleBarOptimization;
struct TRandom;

// The number of individuals of the search.
inline constexpr int kPopulationSize = 8;

// order[i] = i for i < n.
void IdentityOrder(int32_t n, Chromosome1D& chromosome);

// Identity, then n/2 swaps of two drawn positions (a draw mod n each).
void RandomOrder(TRandom& random, int32_t n, Chromosome1D& chromosome);

// child := parent's order and first_flag, then n/10 + 1 drawn swaps, then one
// more draw that inverts first_flag when draw / 32767 <= 0.1. The child's
// order must already hold n entries.
void Mutate(TRandom& random, int32_t n, const Chromosome1D& parent, Chromosome1D& child);

// More piece length laid is fitter; at equal length, less bar length consumed
// (by more than `tolerance`). Ties keep the incumbent.
bool IsFitter(const Chromosome1D& candidate, const Chromosome1D& incumbent, double tolerance);

// Copies the three measures, the first n order entries and first_flag. `to`
// must already hold n entries.
void CopyChromosome(const Chromosome1D& from, Chromosome1D& to, int32_t n);

// Searches the best order of `candidates` (n of them, n >= 1) for the
// optimiser's bar, using the optimiser's settings and generator. Writes the best
// individual's placements to `placements` (room for n) and their number to
// `count`; sets the optimiser's waste, gross_remainder, value, improved and
// end_cut (the saw width, or the room left after the last piece when that is
// less), and marks used = 1 on the candidates laid.
void GeneticSearch(TSingleBarOptimization& optimiser, part1d* candidates, int32_t n,
                   PartPlacement* placements, int32_t& count);

}  // namespace segra
