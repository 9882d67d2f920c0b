// Runs the built corrsum executable as a user would: answers on a pipe, a
// working directory of the test's own, and the three results captured.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corrsum::testing {

/// A fresh directory under the system's temporary directory, removed with
/// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  /// Writes `bytes` to the file `name` in this directory.
  void write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

// AddressSanitizer and ThreadSanitizer replace operator new with one that
// reports running out of memory and ends the process instead of throwing
// std::bad_alloc, so the reader never sees the failure it turns into 22.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAllocatorThrows = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kAllocatorThrows = false;
#else
inline constexpr bool kAllocatorThrows = true;
#endif
#else
inline constexpr bool kAllocatorThrows = true;
#endif

// The build a test runs in, for the few tests that cannot or need not run in
// every build. Such a test skips itself (GTEST_SKIP with the reason) rather
// than being left out by name in a preset or a CI script: the condition then
// moves with the test when it is renamed, and ctest counts it as skipped.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kUnderThreadSanitizer = true;
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderThreadSanitizer = false;
#endif
// A cross build runs the tests, and the programs they start, under the
// toolchain's emulator (CORRSUM_LAUNCHER names it).
#ifdef CORRSUM_LAUNCHER
inline constexpr bool kUnderEmulator = true;
#else
inline constexpr bool kUnderEmulator = false;
#endif

struct ProgramResult {
  std::string out;
  std::string err;
  int exitStatus = -1;  ///< the process's exit status, or -1 when a signal ended it
  int signal = 0;       ///< the signal that ended it, or 0
};

struct ProgramOptions {
  /// Standard output goes to this file instead of a pipe (e.g. "/dev/full"),
  /// opened for writing from its first byte without truncating it (as
  /// `1<>file` would), or for appending (as `>>file`).
  std::string stdoutPath;
  bool stdoutAppend = false;
  /// Standard output is a pipe whose reading end is already closed.
  bool stdoutReaderGone = false;
  /// Standard input comes from this path (opened for reading) instead of
  /// the pipe that carries `input`, which is then not written.
  std::string stdinPath;
  /// RLIMIT_FSIZE in bytes for the child, or -1. SIGXFSZ keeps its default
  /// action, as under `prlimit --fsize`: the program must ignore it itself.
  long long fileSizeLimit = -1;
  /// RLIMIT_AS in bytes for the child, or -1: `prlimit --as`, a memory
  /// shortage on demand.
  long long addressSpaceLimit = -1;
  /// Standard descriptors (0, 1, 2) closed in the child before it starts,
  /// as `<&-`, `>&-` and `2>&-` leave them.
  std::vector<int> closedStandardStreams;
  /// Keep standard input open after `input` is written (for signal tests).
  bool keepInputOpen = false;
  /// Any extra executable to run instead of corrsum (corrsum-report ...).
  std::string executable;
  /// Whether `executable` is a program of this build, run through the
  /// build's launcher (launcherWords) like corrsum; false for a program of
  /// the host such as /bin/sh.
  bool ofThisBuild = true;
  std::vector<std::string> arguments;
};

/// A started program. Its standard output and error are collected while the
/// test waits for them.
class RunningProgram {
 public:
  RunningProgram(std::string_view input, const std::filesystem::path& workdir, const ProgramOptions& options = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// Waits until standard output holds `text`; false after `timeout`.
  bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void sendSignal(int signal) const;
  /// Writes more answers to standard input (kept open by keepInputOpen).
  void sendInput(std::string_view input) const;
  /// Whether the program has ended within `timeout`, without reading its
  /// output: a program blocked on a full output pipe has not.
  bool endsWithin(std::chrono::milliseconds timeout) const;
  /// Closes standard input, waits for the end and returns what it left.
  ProgramResult finish();
  pid_t pid() const { return pid_; }

 private:
  void collect(int timeoutMs);
  pid_t pid_ = -1;
  int inFd_ = -1, outFd_ = -1, errFd_ = -1;
  ProgramResult result_;
};

/// Runs corrsum in `workdir` with `input` on its standard input (then closed)
/// and returns its output, error stream and exit status.
ProgramResult runCorrsum(std::string_view input, const std::filesystem::path& workdir,
                         const ProgramOptions& options = {});

#ifdef CORRSUM_REPORT_EXECUTABLE
/// Runs corrsum-report in `dir` with `arguments` and nothing on standard
/// input; `fileSizeLimit` as at ProgramOptions.
inline ProgramResult runReportProgram(const TempDir& dir, std::vector<std::string> arguments,
                                      long long fileSizeLimit = -1) {
  ProgramOptions options;
  options.executable = CORRSUM_REPORT_EXECUTABLE;
  options.arguments = std::move(arguments);
  options.fileSizeLimit = fileSizeLimit;
  return runCorrsum("", dir.path(), options);
}
#endif

/// The path of the corrsum executable under test.
std::string corrsumExecutable();

/// The command words that run a program of the build: empty for a native
/// build, the emulator (qemu-aarch64 -L ...) for a cross build.
std::vector<std::string> launcherWords();

/// An executable file that the kernel is running while the tests run
/// (so that opening it for writing is refused as "text file busy"): the
/// corrsum executable, or in a cross build the emulator, since the
/// target's programs are then only read by it.
std::string aRunningExecutable();

/// Runs `body` in a forked child of the test process, with standard output
/// and error captured, and returns what it left; a body that returns exits
/// with status 0. For code that ends the process.
ProgramResult runInChild(const std::function<void()>& body);

/// The full path the program shows for `name` in the directory `dir`.
std::string fullPathIn(const TempDir& dir, std::string_view name);

/// Empty when `block` is a traceback block: the exact header, then 1 to 20
/// frame lines in the fixed column layout, each ended by a line feed alone,
/// the first one in the image `firstImage`; otherwise what is wrong.
std::string tracebackBlockFault(std::string_view block, std::string_view firstImage);

}  // namespace corrsum::testing
