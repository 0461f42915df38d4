#pragma once
// Writing output files so that an interrupted run never leaves a half-written
// one: every file goes to a temporary file beside it first, and only when all
// of them are complete are they renamed over their targets.

#include <string>
#include <utility>
#include <vector>

namespace segra::io {

struct OutputFile {
  std::string path;
  std::string content;
};

// Writes all files or, on failure, none of them (temporary files removed) and
// returns false with "path: reason" in `why`.
bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& why);

}  // namespace segra::io
