#pragma once
// Writing output files so that an interrupted run never leaves a half-written
// one: every regular file goes to a temporary file beside it first, and only
// when all of them are complete are they renamed over their targets.
//
// A symbolic link is written through: its final target is the file replaced,
// the link stays. Devices and pipes cannot be replaced; they are written
// directly, after every temporary file is complete and before any rename. A
// path of "-" is standard output. While temporary files exist, SIGINT and
// SIGTERM remove them before the signal takes its course (unless the signal
// is ignored).

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace segra::io {

struct OutputFile {
  std::string path;
  std::string content;
  // When set, writes the content in place of `content`, piece by piece, so
  // that a large file is never held whole in memory.
  std::function<void(std::ostream&)> write = {};
};

// Writes all files or, on failure, none of the regular ones (temporary files
// removed) and returns false with "path: reason" in `why`.
bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& why);

// Whether WriteOutputFiles can be expected to write `path`, asked before a
// long run so that a mistyped path costs no time: the path is no folder, the
// folder a new file goes to exists, is a folder and takes new files, and a
// device or pipe may be written. False with "path: reason" in `why`. A write
// can still fail later (a full disk); it stays all or nothing.
bool CheckOutputPath(const std::string& path, std::string& why);

// Writes the text whole to standard output; false with the reason when it
// cannot (a full disk, a closed pipe), so that a cut-off report is an error.
bool WriteStandardOutput(const std::string& content, std::string& why);

}  // namespace segra::io
