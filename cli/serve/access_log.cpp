#include "access_log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace segra::serve {

namespace {

// Printable ASCII but the quote and the backslash, the rest as \xHH.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    }
  }
}

}  // namespace

std::string AccessLine(const AccessRecord& r) {
  char time[32] = "-";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc)) std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = time;
  line += ' ';
  AppendEscaped(line, r.remote.empty() ? "-" : r.remote);
  line += " \"";
  AppendEscaped(line, r.method);
  line += ' ';
  AppendEscaped(line, r.target);
  line += "\" " + std::to_string(r.status) + " " + std::to_string(r.bytes) + " bytes ";
  line += r.milliseconds < 0 ? std::string("-") : std::to_string(static_cast<long long>(r.milliseconds + 0.5));
  return line + " ms\n";
}

void LogAccess(const AccessRecord& record) {
  const std::string line = AccessLine(record);
  // A log that cannot be written must not stop the service.
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

}  // namespace segra::serve
