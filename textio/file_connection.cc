#include "textio/file_connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <utility>


namespace corrsum {
namespace {

bool refusedForAccess(int error) { return error == EACCES || error == EPERM || error == EROFS; }

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  // Only when a standard descriptor was closed and could not be reserved:
  // a file on 0, 1 or 2 would receive prompts or failure reports.
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int moveError = errno;
    ::close(fd);
    errno = moveError;
    fd = moved;
  }
  return fd;
}

// Cuts the `written` bytes of a record that the system took only in part
// off the end of a regular file, so that it ends with its last whole record
// when the failure is reported. Only bytes that are the file's own end are
// cut: behind a descriptor positioned inside a file that the user handed in
// (`1<>file`) they replaced bytes that cannot be restored, and the rest of
// that file is not the run's to remove. The offset goes back as well, so a
// report sharing the descriptor (`>log 2>&1`) follows the last whole record
// instead of leaving a hole.
void cutPartialRecord(int fd, std::size_t written) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || end != status.st_size || static_cast<std::uintmax_t>(end) < written) return;
  const off_t start = end - static_cast<off_t>(written);
  if (::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
}

// What open() itself cannot check: an empty name names nothing, and a name
// with a 0 byte inside would be cut short silently by the system call. The
// error the name gets, or 0.
int nameError(const std::string& path) {
  if (path.empty()) return ENOENT;
  if (path.find('\0') != std::string::npos) return EINVAL;
  return 0;
}

}  // namespace

std::string fullPathOf(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(fileName, error);
  if (error) return fileName;
  std::string normal = full.lexically_normal().string();
  // A trailing separator left by normalising "dir/." or "dir/.." names the
  // same directory; keep the root alone.
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  if (normal.size() > kFullPathLimit) return fileName;
  return normal;
}

FileConnection::FileConnection(FileConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), unitNumber_(other.unitNumber_), name_(std::move(other.name_)) {}

FileConnection::~FileConnection() {
  if (fd_ > STDERR_FILENO) ::close(fd_);
}

int FileConnection::writeRecord(std::string_view record) {
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t written = ::write(fd_, record.data() + done, record.size() - done);
    if (written < 0) {
      const int writeError = errno;
      if (writeError == EINTR) continue;
      if (done > 0) cutPartialRecord(fd_, done);
      return writeError;
    }
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

void reserveStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower ones are all taken by now, so the open lands on `fd`.
    const int reserved = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (reserved >= 0 && reserved != fd) ::close(reserved);
  }
}

FileConnection consoleOutput() {
  return FileConnection(STDOUT_FILENO, kConsoleOutputUnit, std::string(kConsoleOutputName));
}

OpenResult openExisting(const NameField& field) {
  OpenResult result{std::nullopt, fullPathOf(fileNameOf(field))};
  if ((result.systemError = nameError(result.path)) != 0) return result;
  int fd = openRetrying(result.path, O_RDWR);
  if (fd < 0 && refusedForAccess(errno)) fd = openRetrying(result.path, O_RDONLY);
  if (fd < 0) {
    result.systemError = errno;
    return result;
  }
  result.connection.emplace(fd, kSeriesUnit, result.path);
  return result;
}

OpenResult createNew(const NameField& field) {
  OpenResult result{std::nullopt, fullPathOf(fileNameOf(field))};
  if ((result.systemError = nameError(result.path)) != 0) return result;
  constexpr mode_t kMode = 0666;  // the umask decides, as for any new file
  int fd = openRetrying(result.path, O_RDWR | O_CREAT | O_EXCL, kMode);
  if (fd < 0 && refusedForAccess(errno)) {
    const int firstError = errno;
    fd = openRetrying(result.path, O_RDONLY | O_CREAT | O_EXCL, kMode);
    if (fd < 0 && errno != EEXIST) errno = firstError;
  }
  if (fd < 0) {
    result.systemError = errno;
    return result;
  }
  result.connection.emplace(fd, kCurveUnit, result.path);
  return result;
}

int FileConnection::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0) return 0;
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace corrsum
