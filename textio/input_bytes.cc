/*
 * Reads a whole input, a named file or standard input, into memory and reports a refused open or
 * read, exhausted memory or input past a limit as a status instead of a partial result.
 * readInputBytes opens the path (or takes descriptor 0 for "-"), hands the descriptor to readAll
 * and closes it afterwards. readAll sizes a regular file from fstat up front and grows a buffer
 * for streams. inputFailureText, sizeText and quotedForMessage turn results and raw bytes into
 * message text.
 */
#include "textio/input_bytes.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace corrsum {
namespace {

constexpr std::size_t kReadBlock = 65536;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads from `fd` to the end of its input into `bytes`. A regular file's
// size is known ahead and taken in one allocation; anything else grows.
InputBytes readAll(int fd, std::uint64_t limit) {
  InputBytes result;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {InputStatus::readRefused, {}, errno};
  if (S_ISDIR(status.st_mode)) return {InputStatus::openRefused, {}, EISDIR};
  const bool regular = S_ISREG(status.st_mode);
  result.stream = !regular;
  if (regular) {
    result.size = static_cast<std::uint64_t>(status.st_size);
    if (result.size > limit) return {InputStatus::beyondLimit, {}, 0, result.size};
  }
  try {
    // One block beyond the file's size leaves room for the final read that returns 0, so a file of
    // known size needs no regrowth.
    if (regular) result.bytes.reserve(static_cast<std::size_t>(result.size) + kReadBlock);
    std::size_t used = 0;
    for (;;) {
      if (result.bytes.size() - used < kReadBlock) {
        // Grown by doubling, but never past what the limit lets through:
        // a stream refused at the limit never costs twice the limit.
        const std::size_t needed = used + kReadBlock;
        if (needed > result.bytes.capacity()) {
          // The cap holds the limit plus one byte plus a free block, enough for a read that
          // crosses the limit to be seen; clamping first keeps the sum inside size_t. With a limit
          // of 100000 the cap is 165537, so doubling 131072 stops there instead of reaching
          // 262144.
          const std::uint64_t cap = std::min<std::uint64_t>(limit, SIZE_MAX - 2 * kReadBlock) + kReadBlock + 1;
          result.bytes.reserve(static_cast<std::size_t>(
              std::min<std::uint64_t>(std::max<std::uint64_t>(2 * std::uint64_t{result.bytes.capacity()}, needed), cap)));
        }
        result.bytes.resize(needed);
      }
      const ssize_t got = ::read(fd, result.bytes.data() + used, result.bytes.size() - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        // The size reported is the larger of the file's known size and the bytes already read.
        return {InputStatus::readRefused, {}, errno, std::max<std::uint64_t>(result.size, used), !regular};
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
      // A file that grows while it is read is read to its end all the same,
      // within the limit.
      if (used > limit) return {InputStatus::beyondLimit, {}, 0, used, !regular};
    }
    result.bytes.resize(used);
    if (!regular) result.size = used;
  } catch (const std::bad_alloc&) {
    const std::uint64_t known = regular ? result.size : static_cast<std::uint64_t>(result.bytes.size());
    return {InputStatus::notEnoughMemory, {}, 0, known, !regular};
  }
  // The mark is removed only after the whole input has been read, so limits and sizes count it.
  if (std::string_view(result.bytes).starts_with(kByteOrderMark)) result.bytes.erase(0, kByteOrderMark.size());
  return result;
}

}  // namespace

InputBytes readInputBytes(const std::string& path, std::uint64_t limit) {
  if (path == kStandardInputPath) return readAll(STDIN_FILENO, limit);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {InputStatus::openRefused, {}, errno};
  InputBytes result = readAll(fd, limit);
  ::close(fd);
  return result;
}

std::string inputFailureText(const std::string& path, const InputBytes& input) {
  switch (input.status) {
    case InputStatus::openRefused: return path + ": cannot open: " + std::strerror(input.systemError);
    case InputStatus::readRefused: return path + ": cannot read: " + std::strerror(input.systemError);
    case InputStatus::notEnoughMemory: return "not enough memory to read " + path + " (" + sizeText(input.size) + ")";
    case InputStatus::read:
    case InputStatus::beyondLimit: break;
  }
  return std::string();
}

std::string sizeText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // The threshold is where one decimal would print 1000.0: 1000000 bytes gives 1000.0 kB, which
  // moves on to 1.0 MB; EB is the last unit, however large.
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string quotedForMessage(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  // The trailing "..." appears only when text had more bytes than limit.
  return out + (text.size() > limit ? "\"..." : "\"");
}

}  // namespace corrsum
