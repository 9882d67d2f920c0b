// InputBytes: the whole of an input file, or standard input, read with
// every failure returned: a refused open or read, memory that ran out, a
// stream longer than its reader can use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corrsum {

enum class InputStatus {
  read,             ///< `bytes` holds the whole input
  openRefused,      ///< the system refused the open (a folder counts as EISDIR)
  readRefused,      ///< the system refused a read part way
  notEnoughMemory,  ///< the bytes could not be held; `size` says how many there were
  beyondLimit,      ///< more bytes than the caller's limit; nothing is kept
};

struct InputBytes {
  InputStatus status = InputStatus::read;
  /// The whole input for InputStatus::read, without a UTF-8 byte-order mark
  /// at its start; else empty.
  std::string bytes;
  int systemError = 0;
  /// The size of a regular file; for a pipe or a device, the bytes it had
  /// given when reading stopped.
  std::uint64_t size = 0;
  /// A pipe, a device or a terminal: its size was not known ahead.
  bool stream = false;
};

/// The path that names standard input.
inline constexpr std::string_view kStandardInputPath = "-";

/// Reads all of `path` ("-": standard input), to the end of the input:
/// nothing is analysed from part of a file. A regular file is refused when
/// it is longer than `limit` before a byte is read; a pipe or a device
/// (/dev/zero never ends) as soon as it has given more than `limit` bytes.
/// Every allocation failure comes back as notEnoughMemory, with the size
/// known so far, and lets go of what was read.
///
///   readInputBytes("s.txt", 1 << 20) on a file of "\xEF\xBB\xBF1\n2\n"
///   gives status read and bytes "1\n2\n".
InputBytes readInputBytes(const std::string& path, std::uint64_t limit);

/// The message for an input that was not read whole because the system
/// refused it or memory ran out, naming `path`: "s.txt: cannot open: No
/// such file or directory", "not enough memory to read big.txt (4.1 GB)".
/// Empty for InputStatus::read and beyondLimit, whose words depend on what
/// the caller reads.
std::string inputFailureText(const std::string& path, const InputBytes& input);

/// A size for a message, in decimal units with one decimal: 4100000000
/// gives "4.1 GB", 1536 "1.5 kB", 17 "17 bytes".
std::string sizeText(std::uint64_t bytes);

/// Up to `limit` bytes of `text` in double quotes for a one-line message,
/// CR and tab as \r and \t, every other control byte as \xNN, and "..."
/// after the quotes when more was left out: "1\t2\x01" for the bytes 1,
/// tab, 2, 0x01.
std::string quotedForMessage(std::string_view text, std::size_t limit = 60);

}  // namespace corrsum
