/*
 * Binds the serve subcommand's flags to the caller's ServeOptions, which CLI11 fills during
 * parsing, so that object must outlive the parse. The listen address stays text there until
 * ParseListen splits it, and IsLoopback then judges the resulting host. ServiceSetting picks which
 * entries of the shared settings table become flags.
 */
#include "options.h"

#include <charconv>

#include "serve.h"

namespace segra::serve {

bool ParseListen(const std::string& text, ListenAddress& address, std::string& why) {
  // The last colon starts the port, since an IPv6 host has colons of its own: "[::1]:8080" splits
  // into "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    why = "must be HOST:PORT, not " + text;
    return false;
  }
  std::string host = text.substr(0, colon);
  // A bare "::1:8080" is ambiguous, so it is refused with the suggestion "[::1]:8080".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos) {
    why = "an IPv6 address goes in brackets: [" + host + "]" + text.substr(colon);
    return false;
  }
  if (host.empty()) {
    why = "needs a host (0.0.0.0 for every address, 127.0.0.1 for this machine only)";
    return false;
  }
  const std::string port = text.substr(colon + 1);
  int value = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first character that is no digit, so "80a" parses as 80 and only the
  // end check refuses it; a number too large for int shows up in ec.
  if (ec != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535) {
    why = "the port must be a number from 0 to 65535, not " + port;
    return false;
  }
  address = {host, value};
  return true;
}

bool IsLoopback(const std::string& host) {
  // Compares text and resolves nothing: "0:0:0:0:0:0:0:1" gives false.
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool ServiceSetting(const io::SettingSpec& spec) {
  const std::string_view key = spec.key;
  if (key == "decimals" || key == "unit" || spec.fields.empty()) return false;
  // One length field rules out the whole setting, whatever its other fields are.
  for (const io::SettingField& f : spec.fields)
    if (f.kind == io::SettingKind::kLength || f.kind == io::SettingKind::kFineLength) return false;
  return true;
}

CLI::App* AddServeCommand(CLI::App& app, ServeOptions& o) {
  CLI::App* serve = app.add_subcommand("serve", "Run the engine as an HTTP service (job JSON in, plans out)");
  serve->add_option("--listen", o.listen,
                    "HOST:PORT to listen on (default 127.0.0.1:8080, this machine only; port 0 takes a free one)");
  // The range starts at 1, so the 0 that means one per core comes only from leaving the flag out.
  serve->add_option("--workers", o.workers, "runs at once (default: one per core)")->check(CLI::Range(1, 256));
  serve->add_option("--queue", o.queue, "jobs waiting for a worker; more are answered 429 (default 64)")
      ->check(CLI::Range(0, 100000));
  serve->add_option("--token-file", o.token_file,
                    "file holding the bearer token that requests must present (never given on the command line)");
  serve->add_option("--max-body", o.max_body, "largest request body in bytes (default 16 MiB)")
      ->check(CLI::Range(1LL, 1LL << 40));
  serve->add_option("--read-timeout", o.read_timeout,
                    "seconds within which a request body must arrive whole (default 30)")
      ->check(CLI::Range(0.1, 3600.0));
  serve->add_option("--keep-seconds", o.keep_seconds, "seconds a finished job's plan is kept (default 600)")
      ->check(CLI::Range(0.0, 1e7));
  serve->add_option("--keep-jobs", o.keep_jobs, "finished jobs kept at most (default 1000)")
      ->check(CLI::Range(0, 1000000));
  serve->add_option("--grace", o.grace,
                    "seconds running jobs may finish after SIGTERM before they stop with their best plans (default 20)")
      ->check(CLI::Range(0.0, 3600.0));
  serve->add_option("--page", o.page, "the browser page served at / (default: segra.html of the build, if built)");
  // One slot per table entry, skipped ones included, keeps index k the same in both. Size it
  // before binding: CLI11 holds references to the elements, which a later resize could leave
  // dangling.
  o.settings.assign(io::SettingsTable().size(), std::nullopt);
  CLI::Option_group* run = serve->add_option_group("Every job's run", "override each job's own settings");
  for (size_t k = 0; k < io::SettingsTable().size(); ++k) {
    const io::SettingSpec& spec = io::SettingsTable()[k];
    if (!ServiceSetting(spec)) continue;
    // Values are kept as text; CheckOptions tries each before the service starts.
    run->add_option(spec.flag, o.settings[k], io::SettingHelp(spec))->type_name(io::SettingTypeName(spec));
  }
  serve->footer(
      "Endpoints: POST /v1/solve, POST /v1/jobs, GET|DELETE /v1/jobs/ID, GET /v1/jobs/ID/plan,\n"
      "GET /v1/health, /v1/version, /v1/openapi.json and / (the browser page). SIGTERM stops\n"
      "taking requests, lets running jobs finish within --grace and exits 0.");
  return serve;
}

}  // namespace segra::serve
