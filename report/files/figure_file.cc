#include "report/files/figure_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "report/formats/figure.h"

namespace corrsum::report {
namespace {

// The one piece of state a signal handler must reach: the name of the
// temporary file being written. A handler can only see what lies in
// static storage, so it lives here, written before the file is created
// and cleared once the file is gone or renamed.
char pendingName[PATH_MAX + 1];
std::atomic<bool> pendingArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

std::string systemReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // Not there yet: the same name once resolved. Made absolute first, as a
  // relative name whose first part does not exist would stay relative.
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

void disarm() { pendingArmed.store(false); }

}  // namespace

Outcome<> checkFigurePath(std::string_view option, const std::string& path, std::span<const std::string> inputs,
                          const std::string& otherOutput, bool replace) {
  const std::string opt(option);
  if (path.empty()) return Failed{opt + ": the figure's file name is empty"};
  const std::string head = path + ": ";
  if (!figureFormatOf(path)) return Failed{head + opt + " needs a name ending in .svg, .png or .pdf"};
  for (const std::string& input : inputs) {
    if (sameFile(path, input)) return Failed{head + "is one of the run's inputs; " + opt + " needs a file of its own"};
  }
  if (!otherOutput.empty() && sameFile(path, otherOutput)) return Failed{head + "--plot and --stp name the same file"};
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
  if (type == std::filesystem::file_type::directory) return Failed{head + "is a folder; " + opt + " needs a file"};
  if (!replace && type != std::filesystem::file_type::not_found) {
    return Failed{head + "exists; " + opt + " replaces a file only with --force"};
  }
  return {};
}

Outcome<> writeFigureFile(const std::string& path, std::string_view bytes, bool replace) {
  const auto failed = [&](int error) {
    return Failed{path + ": cannot write the figure: " + systemReason(error), Failed::Kind::system, error};
  };
  const std::filesystem::path target(path);
  const std::string base = target.filename().string();
  const std::filesystem::path folder = target.parent_path();
  // A hidden name of this process beside the target; another try with a
  // number when one is taken.
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (folder / ("." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp"))
               .string();
    if (temp.size() > PATH_MAX) return failed(ENAMETOOLONG);
    std::memcpy(pendingName, temp.c_str(), temp.size() + 1);
    pendingArmed.store(true);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      disarm();
      if (error != EEXIST) return failed(error);
    }
  }
  if (fd < 0) return failed(EEXIST);

  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) {
    if (replace) {
      if (::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    } else if (::link(temp.c_str(), path.c_str()) == 0) {
      ::unlink(temp.c_str());
    } else if (errno == EEXIST) {
      error = EEXIST;
    } else {
      // A file system without hard links: the name was free a moment ago.
      std::error_code ec;
      if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
        error = EEXIST;
      } else if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
      }
    }
  }
  if (error != 0) ::unlink(temp.c_str());
  disarm();
  if (error != 0) return failed(error);
  return {};
}

void removePendingFigure() noexcept {
  if (pendingArmed.load()) ::unlink(pendingName);
}

}  // namespace corrsum::report
