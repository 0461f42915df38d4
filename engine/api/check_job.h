#pragma once
/// \file
/// The checks segra::Solve makes before it loads the engine: everything the
/// engine cannot take safely, said of the field that holds it.

#include <cstdint>
#include <vector>

#include "api/job.h"
#include "api/options.h"
#include "api/result.h"

namespace segra {

/// Most pieces, and most bars of the stock lines with a quantity, in one job.
inline constexpr int64_t kMaxJobRecords = 1000000;
/// Most bar records the engine is given, unlimited lines included.
inline constexpr int64_t kMaxStockRecords = 10 * kMaxJobRecords;
/// Most candidate lengths of one stock-length search.
inline constexpr int64_t kMaxSearchedLengths = 1000;

/// Every fault of the options and the job, at most `limit` of them; empty
/// when Solve may run.
std::vector<Issue> CheckJob(const Job& job, const Options& options, size_t limit = 20);

/// Bars of `stock` that any plan of these pieces can use: every cut bar
/// holds at least one piece of its material that fits it (less the trim). At
/// least 1, at most kMaxJobRecords.
int32_t BarsAnyPlanCanUse(const std::vector<Piece>& pieces, const Stock& stock, int32_t trim);

/// The stock lines a run uses: those of the pieces' material.
bool StockServes(const Job& job, const Stock& stock);

}  // namespace segra
