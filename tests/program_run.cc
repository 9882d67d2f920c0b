/*
 * Starts the program under test, or a forked copy of the test process, and collects what it
 * writes, for the tests. RunningProgram forks, connects the child's standard streams to
 * close-on-exec pipes or to files, resets signals and limits, then execs the program, with the
 * launcher words in front when asked, and writes the given input. collect drains stdout and stderr
 * into result_. finish closes the input, drains both pipes until they close, then reaps the child
 * and records its exit status or signal; the destructor kills and reaps a child that finish never
 * reaped. runInChild drains a forked function the same way, and tracebackBlockFault checks a
 * traceback block's layout.
 */
#include "tests/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace corrsum::testing {

// Draws random names until create_directory reports that it made a new directory, so a directory
// that already exists is never taken over; other filesystem errors throw out of the constructor.
TempDir::TempDir() {
  std::random_device random;
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("corrsum-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

// Owner permissions go back on the directory itself first, so a test that took them away still
// gets it removed; errors are ignored because the destructor must not throw.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string corrsumExecutable() { return CORRSUM_EXECUTABLE; }

namespace {

// A pipe whose ends the programs started later do not inherit; pipe2 where
// the platform has it (atomic with a fork on another thread), else pipe
// and fcntl (macOS).
bool closeOnExecPipe(int fds[2]) {
#if defined(__linux__)
  return ::pipe2(fds, O_CLOEXEC) == 0;
#else
  if (::pipe(fds) != 0) return false;
  return ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
#endif
}

}  // namespace

// A launcher word with a slash is used as it is; otherwise each PATH entry is tried in order, with
// "/usr/bin:/bin" when PATH is unset. For PATH "/a:/b" that is /a/word, then /b/word, then the
// bare word if neither is executable.
std::string aRunningExecutable() {
  const std::vector<std::string> launcher = launcherWords();
  if (launcher.empty()) return corrsumExecutable();
  if (launcher[0].find('/') != std::string::npos) return launcher[0];
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / launcher[0];
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return launcher[0];
}

// CORRSUM_LAUNCHER is split at each '|': "x|y" gives x and y, "a||b" keeps an empty middle word,
// and a trailing bar adds nothing because the rest is then empty.
std::vector<std::string> launcherWords() {
  std::vector<std::string> words;
#ifdef CORRSUM_LAUNCHER
  std::string_view rest = CORRSUM_LAUNCHER;
  while (!rest.empty()) {
    const std::size_t bar = rest.find('|');
    words.emplace_back(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
#endif
  return words;
}

// argv points into argumentStore's strings, so the store must outlive execvp; both are built
// before fork, leaving the child only descriptor and signal calls before exec.
RunningProgram::RunningProgram(std::string_view input, const std::filesystem::path& workdir,
                               const ProgramOptions& options) {
  int in[2], out[2], err[2];
  if (!closeOnExecPipe(in) || !closeOnExecPipe(out) || !closeOnExecPipe(err))
    throw std::runtime_error("pipe");
  const std::string executable = options.executable.empty() ? corrsumExecutable() : options.executable;
  std::vector<std::string> argumentStore;
  if (options.ofThisBuild) argumentStore = launcherWords();
  argumentStore.push_back(executable);
  argumentStore.insert(argumentStore.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argumentStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    if (options.stdinPath.empty()) {
      ::dup2(in[0], STDIN_FILENO);
    } else {
      int fd = ::open(options.stdinPath.c_str(), O_RDONLY);
      ::dup2(fd, STDIN_FILENO);
    }
    // The read end is closed at once, so the program's first write to stdout meets a pipe with no
    // reader; SIGPIPE is set back to default below.
    if (options.stdoutReaderGone) {
      int gone[2];
      if (::pipe(gone) != 0) ::_exit(126);
      ::close(gone[0]);
      ::dup2(gone[1], STDOUT_FILENO);
    } else if (options.stdoutPath.empty()) {
      ::dup2(out[1], STDOUT_FILENO);
    } else {
      // Opened without O_CREAT, so the file must already exist.
      int fd = ::open(options.stdoutPath.c_str(), O_WRONLY | (options.stdoutAppend ? O_APPEND : 0));
      ::dup2(fd, STDOUT_FILENO);
    }
    ::dup2(err[1], STDERR_FILENO);
    // Exit status 126 marks a failure while setting up the child; 127 below marks a failed exec.
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    // The test binary may have signals blocked or ignored; the program
    // starts as it would from a shell.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(s, SIG_DFL);
    // Closed after every dup2, so the program starts with exactly these descriptors missing.
    for (int fd : options.closedStandardStreams) ::close(fd);
    if (options.fileSizeLimit >= 0) {
#if defined(__SANITIZE_THREAD__)
      // ThreadSanitizer's runtime writes a file of its own before main; at
      // a small limit that write raises SIGXFSZ before the program has had
      // the chance to ignore it. Only then does the harness ignore it.
      ::signal(SIGXFSZ, SIG_IGN);
#endif
      // Soft and hard limits are both set, so the program cannot raise its own limit back.
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit), static_cast<rlim_t>(options.addressSpaceLimit)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends are closed just above; without that, the read pipes would never reach end of
  // file when the program exits.
  inFd_ = in[1];
  outFd_ = out[0];
  errFd_ = err[0];
  // A program that stops reading early must not make the test fail on SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // All input is written before the constructor returns, so a large input waits until the program
  // reads it or exits; with stdinPath the input string is not used.
  std::string_view rest = options.stdinPath.empty() ? input : std::string_view();
  while (!rest.empty()) {
    ssize_t written = ::write(inFd_, rest.data(), rest.size());
    if (written <= 0) break;  // the program has gone: it read what it wanted
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // Closing gives the program end of input; keepInputOpen leaves the pipe open for sendInput.
  if (!options.keepInputOpen) {
    ::close(inFd_);
    inFd_ = -1;
  }
}

// pid_ is still positive only when finish never ran, so a program left running is killed and
// reaped here.
RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {inFd_, outFd_, errFd_})
    if (fd >= 0) ::close(fd);
}

// One read of up to 64 KiB per ready stream per call. A read of 0 or an error closes that stream
// and sets its descriptor to -1, and poll skips negative descriptors. On timeout or a poll error
// nothing is read.
void RunningProgram::collect(int timeoutMs) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (::poll(fds, 2, timeoutMs) <= 0) return;
  char buffer[65536];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      (i == 0 ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(got));
    } else {
      ::close(fds[i].fd);
      (i == 0 ? outFd_ : errFd_) = -1;
    }
  }
}

// Looks at stdout only; returns false once the deadline passes or stdout has closed without the
// text.
bool RunningProgram::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (result_.out.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || outFd_ < 0) return false;
    collect(50);
  }
  return true;
}

void RunningProgram::sendSignal(int signal) const { ::kill(pid_, signal); }

void RunningProgram::sendInput(std::string_view input) const {
  while (!input.empty() && inFd_ >= 0) {
    const ssize_t written = ::write(inFd_, input.data(), input.size());
    if (written <= 0) return;
    input.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Polls every 10 ms without reaping, so this can be called repeatedly before finish.
bool RunningProgram::endsWithin(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child to finish(), which collects it.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    ::usleep(10000);
  }
}

// Closing the input first lets a program that reads to end of input finish. Both pipes are drained
// before waitpid, because a child blocked on a full pipe would never exit.
ProgramResult RunningProgram::finish() {
  if (inFd_ >= 0) {
    ::close(inFd_);
    inFd_ = -1;
  }
  while (outFd_ >= 0 || errFd_ >= 0) {
    collect(1000);
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Cleared so the destructor does not kill an already reaped process id.
  pid_ = -1;
  // Only the matching field is set; the other keeps ProgramResult's default.
  if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

ProgramResult runCorrsum(std::string_view input, const std::filesystem::path& workdir,
                         const ProgramOptions& options) {
  RunningProgram program(input, workdir, options);
  return program.finish();
}

// The body runs in a forked copy of the test process, and _exit(0) keeps the child from returning
// into the test framework.
ProgramResult runInChild(const std::function<void()>& body) {
  int out[2], err[2];
  if (!closeOnExecPipe(out) || !closeOnExecPipe(err)) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    body();
    ::_exit(0);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // Twenty seconds with no data on either pipe ends the loop; the kill makes waitpid below
    // report SIGKILL.
    if (::poll(fds, 2, 20000) <= 0) {
      ::kill(pid, SIGKILL);  // a hung child shows as killed, not as a hung test
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string fullPathIn(const TempDir& dir, std::string_view name) {
  // The program resolves names against the working directory as the system
  // reports it, with every link in it resolved.
  return (std::filesystem::canonical(dir.path()) / name).string();
}

// Returns an empty string when the block has the expected header, 1 to 20 well-formed frame lines
// each ending in a line feed, and a first frame in firstImage; otherwise a short description of
// the first fault found.
std::string tracebackBlockFault(std::string_view block, std::string_view firstImage) {
  constexpr std::string_view kHeader =
      "Image              PC        Routine            Line        Source             \n";
  if (block.substr(0, kHeader.size()) != kHeader) return "header differs: " + std::string(block.substr(0, 80));
  block.remove_prefix(kHeader.size());
  // Image name in 17 columns, no directory; address in 8 upper-case hex
  // digits; "Unknown" in 17 columns, right-aligned in 10, then plain.
  static const std::regex frameLine("([^ /\r\n][^/\r\n]{16})  [0-9A-F]{8}  Unknown {10}     Unknown  Unknown");
  int lines = 0;
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos) return "frame line without a line feed";
    const std::string line(block.substr(0, end));
    std::smatch match;
    if (!std::regex_match(line, match, frameLine)) return "frame line " + std::to_string(lines + 1) + " malformed: '" + line + "'";
    if (lines == 0) {
      std::string image = match[1];
      // The regex forbids a leading blank, so find_last_not_of never returns npos here;
      // "corrsum_tests" padded to 17 columns trims back to its 13 characters, while a longer name
      // stays cut to 17.
      image.erase(image.find_last_not_of(' ') + 1);
      if (image != firstImage) return "first frame in " + image + ", not in " + std::string(firstImage);
    }
    ++lines;
    block.remove_prefix(end + 1);
  }
  // An empty block after the header gives "0 frame lines", and 21 lines give "21 frame lines".
  if (lines < 1 || lines > 20) return std::to_string(lines) + " frame lines";
  return {};
}

}  // namespace corrsum::testing
