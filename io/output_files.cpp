#include "output_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace segra::io {

namespace {

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& why) {
  std::vector<std::string> temps;
  auto discard = [&temps]() {
    for (const std::string& t : temps) ::unlink(t.c_str());
  };
  for (const OutputFile& f : files) {
    // Beside the target, so that the rename stays on one file system.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temp = f.path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      why = f.path + ": cannot be written (" + std::strerror(errno) + ")";
      discard();
      return false;
    }
    temps.push_back(temp);
    const bool ok = WriteAll(fd, f.content) && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 || !ok) {
      why = f.path + ": cannot be written (" + std::strerror(ok ? errno : saved) + ")";
      discard();
      return false;
    }
  }
  for (size_t k = 0; k < files.size(); ++k) {
    if (std::rename(temps[k].c_str(), files[k].path.c_str()) != 0) {
      why = files[k].path + ": cannot be replaced (" + std::strerror(errno) + ")";
      // Files already renamed stay complete; the rest are dropped.
      temps.erase(temps.begin(), temps.begin() + static_cast<long>(k));
      discard();
      return false;
    }
  }
  return true;
}

}  // namespace segra::io
