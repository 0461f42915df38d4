#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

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

// A stream onto a file descriptor through a buffer of its own; `failed`
// once a write fails (the rest is then dropped).
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd), buffer_(1 << 16) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  bool Flush() {
    const std::string pending(pbase(), static_cast<size_t>(pptr() - pbase()));
    if (!failed_ && !pending.empty()) failed_ = !WriteAll(fd_, pending);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failed_;
  }
  int fd_;
  std::vector<char> buffer_;
  bool failed_ = false;
};

// The file's content onto fd, made by its writer when it has one.
bool WriteContent(int fd, const OutputFile& file) {
  if (!file.write) return WriteAll(fd, file.content);
  FdBuffer buffer(fd);
  std::ostream out(&buffer);
  file.write(out);
  out.flush();
  return !buffer.failed() && out.good();
}

// Temporary files a signal handler must remove: fixed slots, so that the
// handler touches no allocator and no lock. A slot's path is written before
// it is marked in use and the mark cleared before the path is reused.
constexpr int kSlots = 32;
constexpr size_t kSlotPath = 4096;
char temp_paths[kSlots][kSlotPath];
volatile std::sig_atomic_t temp_in_use[kSlots];

int RegisterTemp(const std::string& path) {
  if (path.size() >= kSlotPath) return -1;  // too long to keep: left unprotected
  for (int k = 0; k < kSlots; ++k) {
    if (temp_in_use[k]) continue;
    std::memcpy(temp_paths[k], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temp_in_use[k] = 1;
    return k;
  }
  return -1;
}

void ReleaseTemp(int slot) {
  if (slot >= 0) temp_in_use[slot] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction previous_actions[std::size(kSignals)];

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void RemoveTempsAndRaise(int signal) {
  for (int k = 0; k < kSlots; ++k)
    if (temp_in_use[k]) ::unlink(temp_paths[k]);
  for (size_t s = 0; s < std::size(kSignals); ++s)
    if (kSignals[s] == signal) ::sigaction(signal, &previous_actions[s], nullptr);
  ::raise(signal);
}

// Installs the handler for as long as it lives; a signal the process ignores
// stays ignored.
class TempGuard {
 public:
  TempGuard() {
    for (size_t s = 0; s < std::size(kSignals); ++s) {
      ::sigaction(kSignals[s], nullptr, &previous_actions[s]);
      installed_[s] = previous_actions[s].sa_handler != SIG_IGN;
      if (!installed_[s]) continue;
      struct sigaction a {};
      a.sa_handler = RemoveTempsAndRaise;
      sigemptyset(&a.sa_mask);
      for (int other : kSignals) sigaddset(&a.sa_mask, other);
      ::sigaction(kSignals[s], &a, nullptr);
    }
  }
  ~TempGuard() {
    for (size_t s = 0; s < std::size(kSignals); ++s)
      if (installed_[s]) ::sigaction(kSignals[s], &previous_actions[s], nullptr);
  }
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;

 private:
  bool installed_[std::size(kSignals)] = {};
};

// The path a write through `path` lands on: symbolic links followed to their
// last target, which may not exist yet. A loop is left to open() to report.
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return path;
    target.resize(static_cast<size_t>(n));
    if (!target.empty() && target[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = target;
  }
  return path;
}

struct Pending {
  const OutputFile* file = nullptr;
  std::string target;  // where the content goes, links resolved
  bool direct = false; // a device, a pipe or standard output: written in place
  std::string temp;
  int slot = -1;
};

std::string Reason(const std::string& path, const char* what, int error) {
  return path + ": " + what + " (" + std::strerror(error) + ")";
}

bool WriteDirect(const Pending& p, std::string& why) {
  if (p.target == "-") {
    if (WriteContent(STDOUT_FILENO, *p.file)) return true;
    why = std::string("standard output: cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  const int fd = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    why = Reason(p.file->path, "cannot be written", errno);
    return false;
  }
  const bool ok = WriteContent(fd, *p.file);
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    why = Reason(p.file->path, "cannot be written", ok ? errno : saved);
    return false;
  }
  return true;
}

bool WriteTemp(Pending& p, std::string& why) {
  struct stat existing {};
  const bool exists = ::stat(p.target.c_str(), &existing) == 0;
  int fd = -1;
  // Beside the target, so that the rename stays on one file system.
  // A signal between creating the file and registering it would leave the
  // file behind: both happen with SIGINT and SIGTERM held back.
  sigset_t held, previous;
  sigemptyset(&held);
  for (int signal : kSignals) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous);
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    p.temp = p.target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(p.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  const int open_error = errno;
  if (fd >= 0) p.slot = RegisterTemp(p.temp);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) {
    why = Reason(p.file->path, "cannot be written", open_error);
    p.temp.clear();
    return false;
  }
  // The replacement keeps the permissions the file had.
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  const bool ok = WriteContent(fd, *p.file) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !ok) {
    why = Reason(p.file->path, "cannot be written", ok ? errno : saved);
    return false;
  }
  return true;
}

// The folder a file of that path is created in.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool CheckOutputPath(const std::string& path, std::string& why) {
  if (path == "-") return true;
  const std::string target = FinalTarget(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      why = path + ": cannot be written (is a directory)";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      if (::access(target.c_str(), W_OK) == 0) return true;
      why = Reason(path, "cannot be written", errno);
      return false;
    }
  } else if (errno != ENOENT && errno != ENOTDIR) {
    why = Reason(path, "cannot be written", errno);
    return false;
  }
  // A regular file is replaced by a new one made beside it.
  const std::string folder = Folder(target);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) {
    why = path + ": cannot be written (" +
          (errno == ENOENT ? "there is no folder " + folder : folder + ": " + std::strerror(errno)) + ")";
    return false;
  }
  if (!S_ISDIR(dir.st_mode)) {
    why = path + ": cannot be written (" + folder + " is not a folder)";
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    why = path + ": cannot be written (folder " + folder + ": " + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool WriteStandardOutput(const std::string& content, std::string& why) {
  if (WriteAll(STDOUT_FILENO, content)) return true;
  why = std::string("cannot be written (") + std::strerror(errno) + ")";
  return false;
}

bool WriteOutputFiles(const std::vector<OutputFile>& files, std::string& why) {
  TempGuard guard;
  std::vector<Pending> pending(files.size());
  auto discard = [&pending]() {
    for (Pending& p : pending) {
      if (!p.temp.empty()) ::unlink(p.temp.c_str());
      ReleaseTemp(p.slot);
      p.temp.clear();
      p.slot = -1;
    }
  };
  for (size_t k = 0; k < files.size(); ++k) {
    Pending& p = pending[k];
    p.file = &files[k];
    p.target = files[k].path == "-" ? "-" : FinalTarget(files[k].path);
    struct stat st {};
    if (p.target == "-") {
      p.direct = true;
    } else if (::stat(p.target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        why = files[k].path + ": cannot be written (is a directory)";
        return false;
      }
      p.direct = !S_ISREG(st.st_mode);
    }
  }
  for (Pending& p : pending) {
    if (!p.direct && !WriteTemp(p, why)) {
      discard();
      return false;
    }
  }
  // What cannot be taken back is written once every temporary file is complete.
  for (const Pending& p : pending) {
    if (p.direct && !WriteDirect(p, why)) {
      discard();
      return false;
    }
  }
  for (Pending& p : pending) {
    if (p.direct) continue;
    if (std::rename(p.temp.c_str(), p.target.c_str()) != 0) {
      why = Reason(p.file->path, "cannot be replaced", errno);
      // Files already renamed stay complete; the rest are dropped.
      discard();
      return false;
    }
    ReleaseTemp(p.slot);
    p.temp.clear();
    p.slot = -1;
  }
  return true;
}

}  // namespace segra::io
