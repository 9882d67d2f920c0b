// File connections: the series file, the curve files and the console
// output, each with the unit number and name that failure reports show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textio/name_field.h"

namespace corrsum {

inline constexpr std::int32_t kSeriesUnit = 7;
inline constexpr std::int32_t kCurveUnit = 8;
inline constexpr std::int32_t kConsoleInputUnit = -4;
inline constexpr std::int32_t kConsoleOutputUnit = -1;
inline constexpr std::string_view kConsoleInputName = "CONIN$";
inline constexpr std::string_view kConsoleOutputName = "CONOUT$";

/// Paths longer than this are used as given rather than resolved.
inline constexpr std::size_t kFullPathLimit = 256;

/// The full path a file name is connected under: made absolute against the
/// working directory and normalised lexically ("." and ".." resolved,
/// doubled slashes merged, no links followed). An empty name, or one whose
/// full path would exceed 256 bytes, is returned unchanged.
std::string fullPathOf(const std::string& fileName);

/// One connected unit. Records written to it go to the system at once. A
/// record the system took only in part before refusing the rest (a
/// file-size limit, a full disk) is cut back first when the unit is a
/// regular file and those bytes are its end, so the file ends with the last
/// whole record: with 992 bytes of 32-byte rows written and a limit of
/// 1000, a failing row leaves 992 bytes, not 1000. A pipe takes each record
/// whole anyway (records are far below the size the system writes
/// atomically); on a terminal the part shown cannot be taken back. Refusals
/// come back as the system's error number; reporting them, with the unit
/// number and name kept here, is the caller's part.
class FileConnection {
 public:
  FileConnection(int fd, std::int32_t unitNumber, std::string name)
      : fd_(fd), unitNumber_(unitNumber), name_(std::move(name)) {}
  FileConnection(FileConnection&& other) noexcept;
  FileConnection& operator=(FileConnection&&) = delete;
  ~FileConnection();

  int fd() const { return fd_; }
  std::int32_t unitNumber() const { return unitNumber_; }
  const std::string& name() const { return name_; }

  /// Writes one whole record; 0, or the errno of the refused write.
  int writeRecord(std::string_view record);

  /// Releases the connection; the file stays on disk. 0, or the errno of a
  /// refused close (the descriptor is released either way).
  int close();

 private:
  int fd_;
  std::int32_t unitNumber_;
  std::string name_;
};

/// An open that was asked for: the connection, or the system's reason for
/// refusing it. A name the system is never asked about gets the error the
/// system would have given: an empty name ENOENT, a name with a 0 byte
/// inside (which open() would silently cut short) EINVAL.
struct OpenResult {
  std::optional<FileConnection> connection;
  /// The full path tried, as the connection would be named.
  std::string path;
  int systemError = 0;
};

/// Keeps descriptors 0, 1 and 2 from ever being given to a file the run
/// opens. A program started with a standard stream closed (`2>&-`) would
/// otherwise get its series file or a curve file on that descriptor, and
/// prompts or a failure report would be written into it. Each one found
/// closed is taken by /dev/null opened the other way round (write-only for
/// input, read-only for the two outputs), so a read or write on it is still
/// refused with EBADF exactly as on a closed descriptor: the run fails as it
/// would have, with failure 39 or 38, or writes its report nowhere. Called
/// first thing in main, before anything is opened. Where /dev/null cannot be
/// opened, every open of this file moves its descriptor above 2 instead.
void reserveStandardDescriptors();

/// The console output, unit -1 "CONOUT$", on standard output. Its
/// descriptor is never closed by the connection.
FileConnection consoleOutput();

/// Connects the series file (unit 7): opened for reading and writing, or
/// for reading only when that is refused for access. A refusal comes back
/// with its errno, nothing is reported.
OpenResult openExisting(const NameField& field);

/// Creates a curve file (unit 8) only if no file of that name exists; an
/// existing file gives EEXIST and is left untouched.
OpenResult createNew(const NameField& field);

}  // namespace corrsum
