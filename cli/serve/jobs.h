#pragma once
// The jobs a service runs: a bounded queue in front of a fixed number of
// workers, each job's progress and plan, and finished jobs kept for a while.
//
// A job's state, progress and plan are guarded by the pool's mutex until the
// job has ended; from then on its plan and warnings never change, so a
// handler that has seen it ended (JobView::ended) may read them unlocked.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plan.h"

namespace segra::serve {

enum class JobState { kQueued, kRunning, kDone, kStopped, kFailed };

// "queued", "running", "done", "stopped", "failed".
const char* StateName(JobState state);

using Clock = std::chrono::steady_clock;

struct Job {
  std::string id;                     // 32 hex digits, not guessable
  bool listed = true;                 // false for a job answered at once (/v1/solve): never looked up
  io::Problem problem;                // released when the run ends
  int decimals = 0;                   // of the job's lengths, for its progress
  std::vector<std::string> warnings;  // the readers' and the unplaced pieces', one line each
  std::atomic<bool> stop{false};      // asked for by DELETE or the shutdown

  // Guarded by the pool's mutex until the job has ended.
  JobState state = JobState::kQueued;
  bool has_progress = false;
  io::ProgressEvent progress;
  bool has_plan = false;  // false for a failed job and one stopped before it ran
  io::Plan plan;
  Clock::time_point submitted, started, ended;
};

// What a handler may show of a job, copied under the lock.
struct JobView {
  JobState state = JobState::kQueued;
  bool ended = false;
  bool has_plan = false;
  bool has_progress = false;
  io::ProgressEvent progress;
  double queued_seconds = 0;
  double run_seconds = 0;
  std::vector<std::string> warnings;
};

struct PoolLimits {
  int workers = 1;
  size_t queue = 64;          // jobs waiting, beyond the running ones
  double keep_seconds = 600;  // an ended listed job is dropped this long after it ended
  size_t keep_jobs = 1000;    // and the oldest ended ones beyond this many
};

struct PoolCounts {
  size_t running = 0;
  size_t queued = 0;         // waiting because every worker is busy
  size_t largest_queue = 0;  // the most ever waiting at once
  size_t kept = 0;           // listed jobs that have ended and are kept
  size_t finished = 0;       // runs ended since the start
  bool closing = false;
};

class JobPool {
 public:
  explicit JobPool(const PoolLimits& limits);
  ~JobPool();  // Shutdown(0) unless done
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  enum class Submitted { kQueued, kFull, kClosing };
  // Takes the job into the queue (and the table, if listed). Its id is set here.
  Submitted Submit(const std::shared_ptr<Job>& job);

  // A listed job by its id, or null (unknown, or dropped after its time).
  std::shared_ptr<Job> Find(const std::string& id);

  JobView View(const Job& job);

  // Blocks until the job has ended, or until `deadline`; true if ended.
  bool WaitEnded(const Job& job, Clock::time_point deadline = Clock::time_point::max());

  // A queued job leaves the queue (stopped without a plan); a running one
  // stops at the engine's next check with its best plan so far.
  void Stop(const std::shared_ptr<Job>& job);

  PoolCounts Counts();

  // Takes no more jobs, stops the queued ones, lets the running ones go on
  // for `grace_seconds`, stops the rest with their best plans and joins the
  // workers. Further calls do nothing.
  void Shutdown(double grace_seconds);

 private:
  void Work();
  void Run(const std::shared_ptr<Job>& job);
  // Drops ended jobs past their time or count; returns them, to be released
  // outside the lock.
  std::vector<std::shared_ptr<Job>> SweepLocked(Clock::time_point now);
  void EndLocked(Job& job, JobState state);
  // Jobs that wait because every worker is busy: at most limits_.queue.
  size_t WaitingLocked() const;

  const PoolLimits limits_;
  std::mutex mutex_;
  std::condition_variable work_;   // a job queued, or the workers must quit
  std::condition_variable ended_;  // a job ended
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::shared_ptr<Job>> running_;
  std::map<std::string, std::shared_ptr<Job>> listed_;  // by id
  size_t largest_queue_ = 0;
  size_t finished_ = 0;
  bool closing_ = false;
  bool quit_ = false;
  bool idle_memory_returned_ = true;
  std::vector<std::thread> workers_;
  std::mutex shutdown_mutex_;
  bool shut_down_ = false;
};

}  // namespace segra::serve
