// Console events inside one process: the event table, the handler's own
// thread, and the signal mask later threads inherit.
#include "failure/console_events.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "tests/program_run.h"

namespace corrsum {
namespace {

// Each row pairs a signal with the exact report line the handler must write to the error stream
// and the exit status the run must end with; the statuses 0, 1 and 2 differ, so a test can tell
// which event ended a run.
struct EventCase {
  int signal;
  const char* report;
  int exitStatus;
};

const EventCase kEvents[] = {
    {SIGINT, "corrsum: error (200): program aborting due to control-C event\r\n", 0},
    {SIGQUIT, "corrsum: error (200): program aborting due to control-BREAK event\r\n", 1},
    {SIGHUP, "corrsum: error (200): program aborting due to window-CLOSE event\r\n", 2},
};

// Only SIGINT, SIGQUIT and SIGHUP stand for events, so SIGTERM must map to no event at all.
TEST(ConsoleEvents, SignalsStandForTheThreeEvents) {
  for (const EventCase& c : kEvents) {
    const auto event = consoleEventOf(c.signal);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(consoleEventReport(*event), c.report);
    EXPECT_EQ(event->exitStatus, static_cast<unsigned>(c.exitStatus));
  }
  EXPECT_FALSE(consoleEventOf(SIGTERM).has_value());
}

TEST(ConsoleEvents, HandlerThreadReportsAndEndsWhileMainThreadWorks) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.report);
    // Each event runs in a child process, because the handler's report and exit end the whole
    // process.
    const auto result = testing::runInChild([&] {
      // A mask or disposition inherited from the test runner could keep the signal from reaching
      // the handler, so the child starts with nothing blocked and the default actions restored.
      sigset_t none;
      sigemptyset(&none);
      ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
      for (int s : {SIGINT, SIGQUIT, SIGHUP}) ::signal(s, SIG_DFL);
      installConsoleEventHandler();
      ::kill(::getpid(), c.signal);
      // The main thread goes on working; the event ends the run under it.
      std::atomic<unsigned long> work{0};
      // The loop never ends by itself, so the expected report and status can only come from the
      // handler's thread ending the process under it.
      for (;;) work.fetch_add(1, std::memory_order_relaxed);
    });
    // A signal of 0 means the child exited rather than being killed by a default action.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, c.report);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
  }
}

// The handler is installed before the thread starts; a new thread takes its creator's signal mask,
// so all three signals must already be blocked in it, and any one that is not writes a line the
// test then sees on the output.
TEST(ConsoleEvents, ThreadsStartedLaterInheritTheBlockedEvents) {
  const auto result = testing::runInChild([] {
    installConsoleEventHandler();
    // What a worker of the pair counter would see.
    std::thread([] {
      sigset_t mask;
      ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      for (int s : {SIGINT, SIGQUIT, SIGHUP})
        if (sigismember(&mask, s) != 1) (void)::write(STDOUT_FILENO, "unblocked\n", 10);
    }).join();
    ::_exit(0);
  });
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exitStatus, 0);
}

// SIGHUP ignored before installation must stay ignored: its kill does nothing, the 100 ms pause
// leaves room for a wrong report to appear, and only the later SIGQUIT ends the run with the
// control-BREAK report and status 1.
TEST(ConsoleEvents, AnEventIgnoredAtStartStaysIgnored) {
  const auto result = testing::runInChild([] {
    for (int s : {SIGINT, SIGQUIT}) ::signal(s, SIG_DFL);
    ::signal(SIGHUP, SIG_IGN);  // as under a no-hang-up launcher
    installConsoleEventHandler();
    ::kill(::getpid(), SIGHUP);
    ::usleep(100000);
    ::kill(::getpid(), SIGQUIT);
    ::pause();
  });
  EXPECT_EQ(result.err, "corrsum: error (200): program aborting due to control-BREAK event\r\n");
  EXPECT_EQ(result.exitStatus, 1);
}

// The child exits 0 only if the write to a pipe with no reader fails with EPIPE instead of killing
// it, and raising SIGXFSZ also leaves it alive; 8 means the write was not refused that way, 9 that
// no pipe could be made.
TEST(ConsoleEvents, BrokenPipeAndFileSizeLimitBecomeWriteErrors) {
  const auto result = testing::runInChild([] {
    installConsoleEventHandler();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) ::_exit(9);
    ::close(pipeEnds[0]);
    const bool refused = ::write(pipeEnds[1], "x", 1) < 0 && errno == EPIPE;
    ::raise(SIGXFSZ);
    ::_exit(refused ? 0 : 8);
  });
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
}  // namespace corrsum
