#pragma once
// segra serve: the engine as an HTTP service for shop software.
//
//   segra serve [--listen 127.0.0.1:8080] [--workers N] [--queue M] [--token-file F]
//
// Jobs come in as job JSON and plans go out in every format of the tool,
// through the same readers and writers, so messages and plans are the same as
// `segra solve`. The endpoints and their answers: openapi.json beside this file.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace segra::serve {

struct ServeOptions {
  std::string listen = "127.0.0.1:8080";  // HOST:PORT, [IPv6]:PORT; port 0 takes a free one
  int workers = 0;                         // runs at once; 0: one per core
  int queue = 64;                          // jobs waiting for a worker, beyond which 429
  std::string token_file;                  // the bearer token, read from this file only
  long long max_body = 16LL << 20;         // bytes of one request body
  double read_timeout = 30;                // seconds for a request body to arrive whole
  double keep_seconds = 600;               // finished queued jobs are kept this long
  int keep_jobs = 1000;                    // and at most this many
  double grace = 20;                       // seconds running jobs may finish after SIGTERM
  std::string page;                        // the browser page; empty: looked up beside the tool
  // The tool's settings flags that apply to every job (by entry of
  // io::SettingsTable(); lengths and the unit are the job's own).
  std::vector<std::optional<std::string>> settings;
};

// Adds the serve subcommand and its options to the tool.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions& options);

// Runs the service until SIGTERM or SIGINT; 0 after a clean shutdown, 2 for
// bad options, 1 when it cannot listen.
int RunServe(const ServeOptions& options);

}  // namespace segra::serve
