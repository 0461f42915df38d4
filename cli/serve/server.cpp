// The HTTP side of segra serve: routes, the token check, the access log,
// limits, and the shutdown on SIGTERM.

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "access_log.h"
#include "formats.h"
#include "job_request.h"
#include "jobs.h"
#include "openapi.h"
#include "options.h"
#include "serve.h"
#include "settings.h"
#include "token.h"

namespace segra::serve {

namespace {

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr int kBadOptions = 2;
constexpr int kCannotListen = 1;

// httplib runs a request from its headers to its answer on one thread: the
// time its headers were read, for the body's deadline and the access log.
thread_local Clock::time_point t_request_start{};

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void Answer(Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(Dump(body) + "\n", "application/json");
}

void Refuse(Response& res, int status, const std::string& message) { Answer(res, status, {{"error", message}}); }

// The engine works in whole units of 10^-decimals of the job's unit.
double InUnit(double engine_units, int decimals) { return engine_units / std::pow(10.0, decimals); }

json BoundJson(const io::PlanBound& b, int decimals) {
  if (b.kind == io::BoundKind::kNone) return nullptr;
  const char* kind = b.kind == io::BoundKind::kBars ? "bars" : b.kind == io::BoundKind::kStockLength ? "stock_length" : "cost";
  const double value = b.kind == io::BoundKind::kStockLength ? InUnit(b.value, decimals) : b.value;
  return {{"kind", kind}, {"value", value}, {"source", b.source}};
}

json ProgressJson(const io::ProgressEvent& e, int decimals) {
  return {{"text", io::DescribeProgress(e, decimals, e.elapsed_seconds)},
          {"kind", e.kind == io::ProgressEvent::kStrategy ? "strategy" : "bar"},
          {"strategies_started", e.strategies_started},
          {"last_finished", e.last_finished},
          {"last_finished_name", e.last_finished_name},
          {"bars_built", e.bars_built},
          {"strategy", e.strategy},
          {"strategy_name", e.strategy_name},
          {"strategy_position", e.strategy_position},
          {"strategy_count", e.strategy_count},
          {"pass", e.pass},
          {"passes", e.passes},
          {"best_bars", e.best_bars},
          {"best_unplaced", e.best_unplaced},
          {"best_stock_used", InUnit(double(e.best_stock_used), decimals)},
          {"best_cost", e.best_cost},
          {"lower_bound", BoundJson(e.lower_bound, decimals)},
          {"elapsed_seconds", e.elapsed_seconds}};
}

// "2", "0.5": as a person would write it.
std::string Seconds(double s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

json InputErrorJson(const io::InputError& error) {
  json j = {{"error", error.Describe()}};
  if (error.line > 0) j["line"] = error.line;
  if (!error.field.empty()) j["field"] = error.field;
  return j;
}

// The path of the browser page: given, or the build's (beside the tool's
// folder) or an installed one. Empty when there is none.
std::string FindPage(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (const fs::path& candidate : {tool.parent_path().parent_path() / "web" / "segra.html",
                                    tool.parent_path().parent_path() / "share" / "segra" / "segra.html"})
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return "";
}

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  text = out.str();
  return static_cast<bool>(in);
}

// The port of a socket address, and its address as text.
bool Endpoint(const sockaddr_storage& a, std::string& host, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    port = ntohs(v4.sin_port);
    return inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) && (host = text, true);
  }
  if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    port = ntohs(v6.sin6_port);
    return inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text) && (host = text, true);
  }
  return false;
}

// Ends the request's connection once its answer is sent. httplib 0.11 keeps a
// connection open whatever the answer says, and reads what is left of an
// unread body (a refused upload, a client that sends a byte a second) as the
// next request. It offers no handle on the socket, so the socket is found by
// its two ends, which no other open socket shares.
void DropConnection(const Request& req) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (const dirent* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2 || fd == ::dirfd(fds)) continue;
    sockaddr_storage peer{}, local{};
    socklen_t peer_size = sizeof peer, local_size = sizeof local;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0)
      continue;
    std::string peer_host, local_host;
    int peer_port = -1, local_port = -1;
    if (Endpoint(peer, peer_host, peer_port) && Endpoint(local, local_host, local_port) &&
        peer_port == req.remote_port && peer_host == req.remote_addr && local_port == req.local_port &&
        local_host == req.local_addr) {
      // The answer is already written; the socket stays httplib's to close.
      ::shutdown(fd, SHUT_RDWR);
      break;
    }
  }
  ::closedir(fds);
}

struct Setup {
  ListenAddress address;
  std::string token;  // empty: no token asked for
  std::string page;   // the page's HTML, empty when not built
  std::string openapi;
};

class Service {
 public:
  Service(const ServeOptions& options, Setup setup);
  // Binds, serves until Stop(), then returns: 0, or kCannotListen.
  int Run();
  // From the signal thread: no new connections, queued jobs stopped, running
  // ones given the grace period, then stopped with their best plans.
  void Stop();

 private:
  void Route();
  bool NeedsToken(const Request& req) const;
  bool ReadBody(const Request& req, Response& res, const httplib::ContentReader& reader, std::string& body) const;
  std::shared_ptr<Job> TakeJob(const std::string& body, Response& res);
  bool Enqueue(const std::shared_ptr<Job>& job, Response& res);
  bool PlanFormat(const Request& req, Response& res, std::string& format, std::string& paper) const;
  void SendPlan(const Job& job, const std::string& format, const std::string& paper, Response& res);
  json StatusJson(const Job& job);

  void SolveNow(const Request& req, Response& res, const std::string& body);
  void QueueJob(const Request& req, Response& res, const std::string& body);
  void JobStatus(const Request& req, Response& res);
  void JobPlan(const Request& req, Response& res);
  void StopJob(const Request& req, Response& res);
  void Health(Response& res);

  const ServeOptions options_;
  const Setup setup_;
  JobPool pool_;
  httplib::Server server_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> serving_{false};  // from just before listening until it ends
};

PoolLimits Limits(const ServeOptions& o) {
  PoolLimits limits;
  limits.workers = o.workers > 0 ? o.workers : std::max(1u, std::thread::hardware_concurrency());
  limits.queue = static_cast<size_t>(o.queue);
  limits.keep_seconds = o.keep_seconds;
  limits.keep_jobs = static_cast<size_t>(o.keep_jobs);
  return limits;
}

Service::Service(const ServeOptions& options, Setup setup)
    : options_(options), setup_(std::move(setup)), pool_(Limits(options)) {
  // Every job that may be held (running or queued) can have a request waiting
  // on it; a few more threads answer status and health meanwhile.
  const size_t threads = std::min<size_t>(Limits(options).workers + options.queue + 8, 1024);
  server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_.set_payload_max_length(static_cast<size_t>(options.max_body));
  // A client silent this long between two reads is dropped; the whole body
  // has --read-timeout (ReadBody).
  const double silence = std::min(options.read_timeout, 5.0);
  server_.set_read_timeout(static_cast<time_t>(silence), static_cast<time_t>(std::fmod(silence, 1.0) * 1e6));
  server_.set_write_timeout(30, 0);
  Route();
}

bool Service::NeedsToken(const Request& req) const {
  if (setup_.token.empty()) return false;
  // What anyone may see: the page, that the service is up, and its description.
  static const char* const kOpen[] = {"/", "/v1/health", "/v1/version", "/v1/openapi.json"};
  if (req.method == "GET" || req.method == "HEAD")
    for (const char* path : kOpen)
      if (req.path == path) return false;
  return true;
}

bool Service::ReadBody(const Request& req, Response& res, const httplib::ContentReader& reader,
                       std::string& body) const {
  const auto limit = static_cast<size_t>(options_.max_body);
  if (req.has_header("Content-Length") && req.get_header_value<uint64_t>("Content-Length") > limit) {
    res.set_header("Connection", "close");
    Refuse(res, 413, "the body is larger than " + std::to_string(limit) + " bytes");
    return false;
  }
  // No length and no chunks: a request without a body, which the job reader refuses.
  if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) return true;
  const Clock::time_point deadline =
      t_request_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.read_timeout));
  bool too_large = false, too_slow = false;  // a failed read is a silent or gone client
  const bool read = reader([&](const char* data, size_t size) {
    if (body.size() + size > limit) return !(too_large = true);
    if (Clock::now() > deadline) return !(too_slow = true);
    body.append(data, size);
    return true;
  });
  if (read && !too_large && !too_slow) return true;
  // Whatever is left of the body cannot be told from a next request.
  res.set_header("Connection", "close");
  if (too_large) Refuse(res, 413, "the body is larger than " + std::to_string(limit) + " bytes");
  else Refuse(res, 408, "the body did not arrive whole within " + Seconds(options_.read_timeout) + " s");
  return false;
}

std::shared_ptr<Job> Service::TakeJob(const std::string& body, Response& res) {
  auto job = std::make_shared<Job>();
  io::InputError error;
  if (!ReadJob(body, options_.settings, job->problem, job->warnings, error)) {
    Answer(res, 400, InputErrorJson(error));
    return nullptr;
  }
  job->decimals = job->problem.settings.decimals;
  return job;
}

bool Service::Enqueue(const std::shared_ptr<Job>& job, Response& res) {
  switch (pool_.Submit(job)) {
    case JobPool::Submitted::kQueued: return true;
    case JobPool::Submitted::kFull:
      res.set_header("Retry-After", "1");
      Refuse(res, 429, "the queue is full (" + std::to_string(options_.queue) + " jobs wait); try again shortly");
      return false;
    case JobPool::Submitted::kClosing: break;
  }
  Refuse(res, 503, "the service is shutting down");
  return false;
}

bool Service::PlanFormat(const Request& req, Response& res, std::string& format, std::string& paper) const {
  format = req.has_param("format") ? req.get_param_value("format") : "json";
  paper = req.has_param("paper") ? req.get_param_value("paper") : "a4";
  if (!KnownFormat(format)) {
    Refuse(res, 400, "format: must be " + FormatList() + ", not " + format);
    return false;
  }
  if (paper != "a4" && paper != "letter") {
    Refuse(res, 400, "paper: must be a4 or letter, not " + paper);
    return false;
  }
  return true;
}

void Service::SendPlan(const Job& job, const std::string& format, const std::string& paper, Response& res) {
  const JobView view = pool_.View(job);
  if (view.state == JobState::kFailed) return Refuse(res, 500, "the engine failed on this job");
  if (!view.ended) {
    return Answer(res, 409, {{"error", "the job is " + std::string(StateName(view.state)) + "; its plan is not ready"},
                             {"state", StateName(view.state)}});
  }
  if (!view.has_plan) {
    return Answer(res, job.listed ? 409 : 503,
                  {{"error", "the job was stopped before it ran: it has no plan"}, {"state", StateName(view.state)}});
  }
  // An ended job's plan no longer changes (jobs.h).
  PlanFile file;
  std::string why;
  if (!WritePlanFile(job.plan, format, paper, file, why)) {
    std::fprintf(stderr, "segra: job %s: the %s plan could not be written: %s\n", job.id.c_str(), format.c_str(),
                 why.c_str());
    return Refuse(res, 500, "the plan could not be written as " + format);
  }
  res.status = 200;
  res.set_header("Segra-Job-State", StateName(view.state));
  res.set_content(std::move(file.content), file.content_type);
}

json Service::StatusJson(const Job& job) {
  const JobView view = pool_.View(job);
  json j = {{"id", job.id},
            {"state", StateName(view.state)},
            {"queued_seconds", view.queued_seconds},
            {"run_seconds", view.run_seconds},
            {"progress", view.has_progress ? ProgressJson(view.progress, job.decimals) : json(nullptr)},
            {"warnings", view.warnings}};
  if (view.has_plan) j["plan"] = "/v1/jobs/" + job.id + "/plan";
  return j;
}

void Service::SolveNow(const Request& req, Response& res, const std::string& body) {
  std::string format, paper;
  if (!PlanFormat(req, res, format, paper)) return;
  std::shared_ptr<Job> job = TakeJob(body, res);
  if (!job) return;
  job->listed = false;
  if (!Enqueue(job, res)) return;
  pool_.WaitEnded(*job);
  SendPlan(*job, format, paper, res);
}

void Service::QueueJob(const Request&, Response& res, const std::string& body) {
  std::shared_ptr<Job> job = TakeJob(body, res);
  if (!job || !Enqueue(job, res)) return;
  res.set_header("Location", "/v1/jobs/" + job->id);
  Answer(res, 202, {{"id", job->id}, {"state", "queued"}, {"href", "/v1/jobs/" + job->id}});
}

void Service::JobStatus(const Request& req, Response& res) {
  const std::shared_ptr<Job> job = pool_.Find(req.matches[1]);
  if (!job) return Refuse(res, 404, "no job " + std::string(req.matches[1]) + " (unknown, or dropped after its time)");
  Answer(res, 200, StatusJson(*job));
}

void Service::JobPlan(const Request& req, Response& res) {
  std::string format, paper;
  if (!PlanFormat(req, res, format, paper)) return;
  const std::shared_ptr<Job> job = pool_.Find(req.matches[1]);
  if (!job) return Refuse(res, 404, "no job " + std::string(req.matches[1]) + " (unknown, or dropped after its time)");
  SendPlan(*job, format, paper, res);
}

void Service::StopJob(const Request& req, Response& res) {
  const std::shared_ptr<Job> job = pool_.Find(req.matches[1]);
  if (!job) return Refuse(res, 404, "no job " + std::string(req.matches[1]) + " (unknown, or dropped after its time)");
  pool_.Stop(job);
  // The engine stops at its next check, within moments; the answer then
  // shows the job with its plan.
  pool_.WaitEnded(*job, Clock::now() + std::chrono::seconds(30));
  Answer(res, 200, StatusJson(*job));
}

void Service::Health(Response& res) {
  const PoolCounts c = pool_.Counts();
  Answer(res, c.closing ? 503 : 200,
         {{"status", c.closing ? "stopping" : "ok"},
          {"workers", Limits(options_).workers},
          {"queue", options_.queue},
          {"running", c.running},
          {"queued", c.queued},
          {"largest_queue", c.largest_queue},
          {"kept", c.kept},
          {"finished", c.finished}});
}

void Service::Route() {
  server_.set_pre_routing_handler([this](const Request& req, Response& res) {
    t_request_start = Clock::now();
    if (!NeedsToken(req) || BearerMatches(req.get_header_value("Authorization"), setup_.token))
      return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("WWW-Authenticate", "Bearer realm=\"segra\"");
    // The body, if any, is not read: nothing after it can be told apart.
    res.set_header("Connection", "close");
    Refuse(res, 401, req.has_header("Authorization") ? "the bearer token is wrong" : "a bearer token is needed");
    return httplib::Server::HandlerResponse::Handled;
  });
  server_.set_logger([](const Request& req, const Response& res) {
    const bool timed = t_request_start != Clock::time_point{};
    const double ms = timed ? std::chrono::duration<double, std::milli>(Clock::now() - t_request_start).count() : -1;
    t_request_start = {};
    LogAccess({req.remote_addr, req.method, req.target, res.status, res.body.size(), ms});
    if (res.get_header_value("Connection") == "close") DropConnection(req);
  });
  server_.set_error_handler([](const Request&, Response& res) {
    if (!res.body.empty()) return;
    const int status = res.status;
    Refuse(res, status,
           status == 404   ? "no such endpoint (see /v1/openapi.json)"
           : status == 413 ? "the body is too large"
           : status < 500  ? "bad request"
                           : "internal error");
  });
  server_.set_exception_handler([](const Request& req, Response& res, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "segra: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
    Refuse(res, 500, "internal error");
  });

  server_.Get("/", [this](const Request&, Response& res) {
    if (setup_.page.empty()) return Refuse(res, 404, "the browser page has not been built (./do web)");
    res.set_content(setup_.page, "text/html; charset=utf-8");
  });
  server_.Get("/v1/health", [this](const Request&, Response& res) { Health(res); });
  server_.Get("/v1/version", [](const Request&, Response& res) {
    Answer(res, 200, {{"name", "segra"}, {"version", SEGRA_VERSION}, {"plan_format_version", io::kPlanJsonVersion}});
  });
  server_.Get("/v1/openapi.json", [this](const Request&, Response& res) {
    res.set_content(setup_.openapi, "application/json");
  });
  // A POST with a body comes to the reader's handler; one without, to the other.
  const auto with_body = [this](void (Service::*handle)(const Request&, Response&, const std::string&)) {
    return [this, handle](const Request& req, Response& res, const httplib::ContentReader& reader) {
      std::string body;
      if (ReadBody(req, res, reader, body)) (this->*handle)(req, res, body);
    };
  };
  const auto without_body = [this](void (Service::*handle)(const Request&, Response&, const std::string&)) {
    return [this, handle](const Request& req, Response& res) { (this->*handle)(req, res, req.body); };
  };
  server_.Post("/v1/solve", with_body(&Service::SolveNow));
  server_.Post("/v1/solve", without_body(&Service::SolveNow));
  server_.Post("/v1/jobs", with_body(&Service::QueueJob));
  server_.Post("/v1/jobs", without_body(&Service::QueueJob));
  server_.Get(R"(/v1/jobs/([^/]+))", [this](const Request& req, Response& res) { JobStatus(req, res); });
  server_.Get(R"(/v1/jobs/([^/]+)/plan)", [this](const Request& req, Response& res) { JobPlan(req, res); });
  server_.Delete(R"(/v1/jobs/([^/]+))", [this](const Request& req, Response& res) { StopJob(req, res); });
}

int Service::Run() {
  const ListenAddress& a = setup_.address;
  int port = a.port;
  if (port == 0) port = server_.bind_to_any_port(a.host);
  else if (!server_.bind_to_port(a.host, port)) port = -1;
  if (port <= 0) {
    std::fprintf(stderr, "segra: serve: cannot listen on %s (in use, not an address of this machine, or not allowed)\n",
                 options_.listen.c_str());
    return kCannotListen;
  }
  const bool v6 = a.host.find(':') != std::string::npos;
  std::fprintf(stderr, "segra: serving on http://%s%s%s:%d/ (%d workers, queue %d%s)\n", v6 ? "[" : "",
               a.host.c_str(), v6 ? "]" : "", port, Limits(options_).workers, options_.queue,
               setup_.token.empty() ? "" : ", bearer token required");
  if (!IsLoopback(a.host) && setup_.token.empty())
    std::fprintf(stderr, "segra: warning: listening beyond this machine without --token-file: anyone who reaches %s can run jobs\n",
                 options_.listen.c_str());
  std::fflush(stderr);
  serving_ = true;
  // A signal before this point finds serving_ false; one after it is seen here or by Stop().
  if (stopping_) return 0;
  const bool ok = server_.listen_after_bind();
  serving_ = false;
  return ok || stopping_ ? 0 : kCannotListen;
}

void Service::Stop() {
  stopping_ = true;
  const PoolCounts c = pool_.Counts();
  std::fprintf(stderr, "segra: stopping: %zu running, %zu queued; running jobs get %g s\n", c.running, c.queued,
               options_.grace);
  // httplib's stop() does nothing before its loop has started: a signal in
  // the moment between binding and listening waits for it.
  while (serving_ && !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (serving_) server_.stop();
  pool_.Shutdown(options_.grace);
}

bool CheckOptions(const ServeOptions& o, Setup& setup, std::string& why) {
  if (!ParseListen(o.listen, setup.address, why)) {
    why = "--listen: " + why;
    return false;
  }
  // Each run setting is tried once here, so that a job never meets a fault of the service's own.
  io::Settings defaults;
  for (size_t k = 0; k < o.settings.size() && k < io::SettingsTable().size(); ++k) {
    const io::SettingSpec& spec = io::SettingsTable()[k];
    if (o.settings[k] && !io::ApplySettingFlag(spec, *o.settings[k], defaults, why)) {
      why = std::string(spec.flag) + ": " + why;
      return false;
    }
  }
  if (!o.token_file.empty()) {
    std::string warning;
    if (!ReadTokenFile(o.token_file, setup.token, why, warning)) {
      why = "--token-file: " + why;
      return false;
    }
    if (!warning.empty()) std::fprintf(stderr, "segra: warning: --token-file: %s\n", warning.c_str());
  }
  const std::string page = FindPage(o.page);
  if (!page.empty() && !ReadWhole(page, setup.page)) {
    why = "--page: " + page + ": cannot be read";
    return false;
  }
  json openapi = json::parse(OpenApiDocument());
  openapi["info"]["version"] = SEGRA_VERSION;
  setup.openapi = openapi.dump(2) + "\n";
  return true;
}

}  // namespace

int RunServe(const ServeOptions& options) {
  Setup setup;
  std::string why;
  if (!CheckOptions(options, setup, why)) {
    std::fprintf(stderr, "segra: serve: %s\n", why.c_str());
    return kBadOptions;
  }
  // Signals are taken by one thread of their own (sigwait), so every other
  // thread, started below, must have them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);  // a client gone mid-answer is that write's error, not the end of the service

  Service service(options, std::move(setup));
  std::atomic<bool> signalled{false};
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    if (signalled.exchange(true)) return;
    service.Stop();
  });
  const int status = service.Run();
  // Run ended without a signal (it could not listen): wake the waiter.
  if (!signalled.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return status;
}

}  // namespace segra::serve
