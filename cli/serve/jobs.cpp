/*
 * Runs submitted jobs on a fixed set of worker threads and keeps listed ones findable by id for a
 * limited time. Submit puts a job in the queue, Work moves it to the running list, Run solves it
 * and EndLocked records the outcome and wakes those waiting. One mutex guards the queue, the
 * lists, the counters and a job's state and progress; it is released while solving. Methods ending
 * in Locked expect the caller to hold it. Old jobs are swept out by Submit, Find, Counts and idle
 * workers.
 */
#include "jobs.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "materials.h"
#include "unplaced.h"

namespace segra::serve {

namespace {

// Ids are the only thing between one shop's jobs and another's when no token
// is set, so they come from the system's random source.
std::string NewId() {
  std::random_device random;
  std::string id;
  for (int k = 0; k < 4; ++k) {
    // Eight hex digits and the terminating null; zero padding keeps each id at 32 characters.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  return id;
}

bool Ended(JobState s) { return s == JobState::kDone || s == JobState::kStopped || s == JobState::kFailed; }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plans of finished jobs are freed in every worker's arena; without this the
// process would keep their pages after a busy hour.
void ReturnFreeMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

const char* StateName(JobState state) {
  switch (state) {
    case JobState::kQueued: return "queued";
    case JobState::kRunning: return "running";
    case JobState::kDone: return "done";
    case JobState::kStopped: return "stopped";
    case JobState::kFailed: return "failed";
  }
  return "unknown";
}

JobPool::JobPool(const PoolLimits& limits) : limits_(limits) {
  for (int k = 0; k < std::max(1, limits_.workers); ++k) workers_.emplace_back([this] { Work(); });
}

JobPool::~JobPool() { Shutdown(0); }

JobPool::Submitted JobPool::Submit(const std::shared_ptr<Job>& job) {
  // Declared outside the lock's scope so that swept jobs, with their plans, are released after the
  // mutex is.
  std::vector<std::shared_ptr<Job>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) return Submitted::kClosing;
    // Capacity counts running and waiting jobs together: with 2 workers and a queue of 3, a sixth
    // job is refused while five are held.
    if (queue_.size() + running_.size() >= size_t(limits_.workers) + limits_.queue) return Submitted::kFull;
    const Clock::time_point now = Clock::now();
    dropped = SweepLocked(now);
    do job->id = NewId();
    while (listed_.count(job->id));
    job->state = JobState::kQueued;
    job->submitted = now;
    if (job->listed) listed_[job->id] = job;
    queue_.push_back(job);
    largest_queue_ = std::max(largest_queue_, WaitingLocked());
  }
  work_.notify_one();
  return Submitted::kQueued;
}

std::shared_ptr<Job> JobPool::Find(const std::string& id) {
  std::vector<std::shared_ptr<Job>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped = SweepLocked(Clock::now());
  const auto it = listed_.find(id);
  return it == listed_.end() ? nullptr : it->second;
}

JobView JobPool::View(const Job& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  JobView v;
  v.state = job.state;
  v.ended = Ended(job.state);
  v.has_plan = job.has_plan;
  v.has_progress = job.has_progress;
  v.progress = job.progress;
  v.warnings = job.warnings;
  const Clock::time_point now = Clock::now();
  const bool started = job.started != Clock::time_point{};
  // Submitted at 10 s, started at 12 and ended at 17 gives 2 s queued and 5 s run. A job stopped
  // in the queue at 13 never started, so its wait ends there with 3 s.
  v.queued_seconds = Seconds((started ? job.started : v.ended ? job.ended : now) - job.submitted);
  if (started) v.run_seconds = Seconds((v.ended ? job.ended : now) - job.started);
  return v;
}

bool JobPool::WaitEnded(const Job& job, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is shared by all jobs, so each wake-up tests this one again; false means the
  // deadline came first.
  return ended_.wait_until(lock, deadline, [&] { return Ended(job.state); });
}

void JobPool::Stop(const std::shared_ptr<Job>& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Enough for a running job, whose solver is handed this flag to poll. A queued one has no worker
  // to end it, so it is removed and ended here.
  job->stop = true;
  const auto it = std::find(queue_.begin(), queue_.end(), job);
  if (it != queue_.end()) {
    queue_.erase(it);
    EndLocked(*job, JobState::kStopped);
  }
}

PoolCounts JobPool::Counts() {
  std::vector<std::shared_ptr<Job>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped = SweepLocked(Clock::now());
  PoolCounts c;
  c.running = running_.size();
  c.queued = WaitingLocked();
  c.largest_queue = largest_queue_;
  c.finished = finished_;
  c.closing = closing_;
  for (const auto& [id, job] : listed_) c.kept += Ended(job->state) ? 1 : 0;
  return c;
}

void JobPool::Shutdown(double grace_seconds) {
  // Held to the end, so a second caller returns only after the workers are joined.
  std::lock_guard<std::mutex> once(shutdown_mutex_);
  if (shut_down_) return;
  shut_down_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  closing_ = true;
  for (const std::shared_ptr<Job>& job : queue_) EndLocked(*job, JobState::kStopped);
  queue_.clear();
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(grace_seconds));
  // Running jobs get the grace period to finish by themselves; the wait after the stop request has
  // no time limit.
  ended_.wait_until(lock, deadline, [&] { return running_.empty(); });
  for (const std::shared_ptr<Job>& job : running_) job->stop = true;
  // The engine looks at the stop request between its steps.
  ended_.wait(lock, [&] { return running_.empty(); });
  quit_ = true;
  // Workers need the mutex to see quit_ and leave, so joining while holding it would deadlock.
  lock.unlock();
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void JobPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // Woken each second to drop jobs past their time even when no request comes.
    work_.wait_for(lock, std::chrono::seconds(1), [&] { return quit_ || !queue_.empty(); });
    if (quit_) return;
    if (queue_.empty()) {
      std::vector<std::shared_ptr<Job>> dropped = SweepLocked(Clock::now());
      // With nothing dropped, memory goes back once per idle spell; the flag is cleared when the
      // next job starts.
      const bool idle = running_.empty() && !idle_memory_returned_;
      if (dropped.empty() && !idle) continue;
      if (idle) idle_memory_returned_ = true;
      lock.unlock();
      dropped.clear();
      ReturnFreeMemory();
      lock.lock();
      continue;
    }
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    job->state = JobState::kRunning;
    job->started = Clock::now();
    running_.push_back(job);
    idle_memory_returned_ = false;
    lock.unlock();
    Run(job);
    // This may be the last reference to an unlisted job, so it goes before the lock is taken
    // again.
    job.reset();
    lock.lock();
  }
}

void JobPool::Run(const std::shared_ptr<Job>& job) {
  const io::ProgressCallback progress = [&](const io::ProgressEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    job->progress = e;
    job->has_progress = true;
  };
  const io::StopRequest stop = [&] { return job->stop.load(std::memory_order_relaxed); };
  io::Plan plan;
  std::vector<std::string> unplaced;
  bool failed = false;
  // An exception that left the worker thread would end the whole process, so it becomes a failed
  // job instead.
  try {
    // Each material on its own stock; one thread per job, the service has its workers.
    plan = io::SolveJob(job->problem, progress, stop, 1);
    unplaced = io::DescribeUnplaced(job->problem, plan);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "segra: job %s failed: %s\n", job->id.c_str(), e.what());
    failed = true;
  } catch (...) {
    std::fprintf(stderr, "segra: job %s failed\n", job->id.c_str());
    failed = true;
  }
  // The input is dropped once DescribeUnplaced has read it, so that a kept job does not hold it
  // besides the plan.
  job->problem = io::Problem{};
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failed) {
    job->plan = std::move(plan);
    job->has_plan = true;
    job->warnings.insert(job->warnings.end(), unplaced.begin(), unplaced.end());
  }
  running_.erase(std::find(running_.begin(), running_.end(), job));
  // Failure outranks a stop request, and a stopped job keeps whatever plan the solver returned.
  EndLocked(*job, failed ? JobState::kFailed : job->stop ? JobState::kStopped : JobState::kDone);
}

size_t JobPool::WaitingLocked() const {
  // A job taken the moment a worker is free does not wait, even while it
  // still sits in the queue for that moment.
  const size_t held = queue_.size() + running_.size();
  const size_t workers = static_cast<size_t>(limits_.workers);
  return held > workers ? held - workers : 0;
}

void JobPool::EndLocked(Job& job, JobState state) {
  job.state = state;
  job.ended = Clock::now();
  ++finished_;
  ended_.notify_all();
}

std::vector<std::shared_ptr<Job>> JobPool::SweepLocked(Clock::time_point now) {
  std::vector<std::shared_ptr<Job>> dropped;
  std::vector<std::shared_ptr<Job>> ended;
  const auto keep = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.keep_seconds));
  for (auto it = listed_.begin(); it != listed_.end();) {
    Job& job = *it->second;
    if (Ended(job.state) && now - job.ended >= keep) {
      dropped.push_back(std::move(it->second));
      it = listed_.erase(it);
    } else {
      if (Ended(job.state)) ended.push_back(it->second);
      ++it;
    }
  }
  // Past the count limit the oldest go first: with 5 ended and 2 to keep, k runs from 0 to 2 and
  // three are dropped.
  if (ended.size() > limits_.keep_jobs) {
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) { return a->ended < b->ended; });
    for (size_t k = 0; k + limits_.keep_jobs < ended.size(); ++k) {
      listed_.erase(ended[k]->id);
      dropped.push_back(ended[k]);
    }
  }
  return dropped;
}

}  // namespace segra::serve
