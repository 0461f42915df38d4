#pragma once
// One line per request on standard error, for the shop's log collector:
//   2026-12-16T05:01:02Z 127.0.0.1 "POST /v1/solve?format=csv" 200 5120 bytes 35 ms
// Nothing of the headers is written (the bearer token travels in one), and
// what the client chose (the path) is escaped so that it cannot forge lines.

#include <string>
#include <string_view>

namespace segra::serve {

struct AccessRecord {
  std::string_view remote;
  std::string_view method;
  std::string_view target;  // path and query as sent
  int status = 0;
  size_t bytes = 0;       // of the answer's body
  double milliseconds = -1;  // from the request's headers to the answer; < 0 when unknown
};

std::string AccessLine(const AccessRecord& record);

// Writes the line whole to standard error, one call so that lines of
// concurrent requests do not mix.
void LogAccess(const AccessRecord& record);

}  // namespace segra::serve
