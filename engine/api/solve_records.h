#pragma once
/// \file
/// The run behind segra::Solve and TSegra: a job loaded into an engine as
/// records (a line's quantity expanded, in list order), run, and read back
/// into a Result. Solve checks the job first and runs a fresh engine; TSegra
/// hands its records as lines of quantity 1, unchecked, to the engine it owns
/// and raises its events from the hooks. Not installed.

#include <functional>

#include "api/callbacks.h"
#include "api/job.h"
#include "api/options.h"
#include "api/result.h"
#include "segra.h"

namespace segra {

class Engine;

/// TSegra's events, raised where the engine raises its own. The plan lies in
/// the engine during length_searched (the candidate's) and finish (the run's,
/// after the Result has read it).
struct RecordHooks {
  std::function<void()> new_strategy;
  std::function<void(const TSegraProgress&)> progress;
  std::function<void()> new_bar;
  std::function<void()> length_searched;
  std::function<void()> finish;
  bool bound = true;            ///< the Result carries the lower bound (TSegra has no getter for it)
  bool searched_stock = false;  ///< a length search keeps the job's stock list loaded, as TSegra always did
};

/// Loads `job` into `engine` (its earlier input discarded), runs it and reads
/// the plan. The job is taken as it is: the caller checks it (CheckJob) where
/// the engine cannot take it safely.
Result SolveRecords(Engine& engine, const Job& job, const Options& options, const Callbacks& callbacks,
                    const RecordHooks& hooks);

}  // namespace segra
