// The tool built without cpp-httplib: the command is there and says why it
// cannot run.
#include <cstdio>

#include "serve.h"

namespace segra::serve {

int RunServe(const ServeOptions&) {
  std::fprintf(stderr, "segra: serve: this build has no HTTP server (cpp-httplib was missing when it was built)\n");
  return 2;
}

}  // namespace segra::serve
