// File connections: the series file, the curve files and the console
// output, each with the unit number and name that failure reports show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/list_writer.h"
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

/// One connected unit. Records written to it go to the system at once; a
/// refused write ends the run with failure 38 naming the unit. A record the
/// system took only in part before refusing the rest (a file-size limit, a
/// full disk) is cut back first when the unit is a regular file and those
/// bytes are its end, so the file ends with the last whole record: with 992
/// bytes of 32-byte rows written and a limit of 1000, a failing row leaves
/// 992 bytes, not 1000. A pipe takes each record whole anyway (records are
/// far below the size the system writes atomically); on a terminal the part
/// shown cannot be taken back.
class FileConnection : public RecordSink {
 public:
  FileConnection(int fd, std::int32_t unitNumber, std::string name)
      : fd_(fd), unitNumber_(unitNumber), name_(std::move(name)) {}
  FileConnection(FileConnection&& other) noexcept;
  FileConnection& operator=(FileConnection&&) = delete;
  ~FileConnection() override;

  int fd() const { return fd_; }
  std::int32_t unitNumber() const { return unitNumber_; }
  const std::string& name() const { return name_; }

  void putRecord(std::string_view record) override;

  /// Releases the connection; the file stays on disk. A refused close ends
  /// the run with 28 and the system's text.
  void close();

 private:
  int fd_;
  std::int32_t unitNumber_;
  std::string name_;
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

/// The console output, unit -1 "CONOUT$", on standard output.
FileConnection& consoleOutput();

/// Connects the series file (unit 7): opened for reading and writing, or
/// for reading only when that is refused for access. Every refusal ends the
/// run: a missing file or directory and an empty name with 29, access with
/// 9, a missing device with 42, a malformed or too long name with 43, too
/// many open files with 30, any other refusal with 30 and the system's text.
FileConnection openExisting(const NameField& field);

/// Creates a curve file (unit 8) only if no file of that name exists; an
/// existing file ends the run with 10 and is left untouched. Other refusals
/// as for openExisting.
FileConnection createNew(const NameField& field);

}  // namespace corrsum
