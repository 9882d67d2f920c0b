// Figures reach their file whole or not at all: the refusals before any
// work, a write that fails, and a signal in the middle of the write.
#include "report/files/figure_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_run.h"

namespace corrsum::report {
namespace {

using corrsum::testing::ProgramResult;
using corrsum::testing::readFile;
using corrsum::testing::runInChild;
using corrsum::testing::TempDir;

std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReportFigureFile, RefusesPathsThatCannotTakeTheFigure) {
  TempDir dir;
  dir.write("s.tms", "1\n2\n");
  dir.write("old.svg", "precious");
  std::filesystem::create_directory(dir / "folder.svg");
  std::filesystem::create_symlink(dir / "s.tms", dir / "link.svg");
  const std::string d = dir.path().string() + "/";
  const std::vector<std::string> inputs{d + "s.tms"};
  const struct {
    std::string path, other;
    bool replace;
    std::string refusal;  // "" for none
  } cases[] = {
      {"", "", true, "--plot: the figure's file name is empty"},
      {d + "f.eps", "", true, d + "f.eps: --plot needs a name ending in .svg, .png or .pdf"},
      {d + "old.svg", "", false, d + "old.svg: exists; --plot replaces a file only with --force"},
      {d + "old.svg", "", true, ""},
      {d + "new.png", "", false, ""},
      // The input under another name: by a link, and by a detour.
      {d + "link.svg", "", true, d + "link.svg: is one of the run's inputs; --plot needs a file of its own"},
      {d + "folder.svg/../link.svg", "", true,
       d + "folder.svg/../link.svg: is one of the run's inputs; --plot needs a file of its own"},
      {d + "folder.svg", "", true, d + "folder.svg: is a folder; --plot needs a file"},
      {d + "a.svg", d + "./a.svg", true, d + "a.svg: --plot and --stp name the same file"},
      {d + "a.svg", d + "b.svg", true, ""},
  };
  for (const auto& c : cases) {
    const Outcome<> checked = checkFigurePath("--plot", c.path, inputs, c.other, c.replace);
    EXPECT_EQ(checked ? std::string() : checked.why(), c.refusal) << c.path;
  }
  // An input named as the figure, lexically, though it does not exist.
  EXPECT_FALSE(checkFigurePath("--stp", d + "c1.svg", std::vector<std::string>{d + "./c1.svg"}, "", true));
}

TEST(ReportFigureFile, WritesWholeReplacesOnlyWhenToldAndLeavesNoTemporary) {
  TempDir dir;
  const std::string path = (dir / "f.svg").string();
  // The failure's text, "" when written.
  const auto failure = [](const Outcome<>& written) { return written ? std::string() : written.why(); };
  EXPECT_EQ(failure(writeFigureFile(path, "first", false)), "");
  EXPECT_EQ(readFile(path), "first");
  // A file that appeared since the refusals were checked stays.
  EXPECT_EQ(failure(writeFigureFile(path, "second", false)), path + ": cannot write the figure: File exists");
  EXPECT_EQ(readFile(path), "first");
  EXPECT_EQ(failure(writeFigureFile(path, "third", true)), "");
  EXPECT_EQ(readFile(path), "third");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"f.svg"});
  // Created as any file of the user's: read and write for all, less the umask.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  EXPECT_EQ(failure(writeFigureFile((dir / "none/f.svg").string(), "x", true)),
            (dir / "none/f.svg").string() + ": cannot write the figure: No such file or directory");
}

TEST(ReportFigureFile, AFailedWriteLeavesNeitherFigureNorTemporary) {
  TempDir dir;
  const std::string path = (dir / "f.png").string();
  const ProgramResult child = runInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10000, 10000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Outcome<> written = writeFigureFile(path, std::string(50000, 'x'), true);
    std::printf("%s", written ? "written" : written.why().c_str());
    std::fflush(stdout);
  });
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.out, path + ": cannot write the figure: File too large");
  EXPECT_TRUE(namesIn(dir).empty());
  // The next run is not hindered by anything left over.
  EXPECT_TRUE(writeFigureFile(path, std::string(50000, 'x'), false));
}

// The kernel signals a write past the file size limit in its midst: a
// handler that removes the pending temporary and lets the signal end the
// process, as the program's own does for SIGINT and SIGTERM, leaves
// nothing behind.
extern "C" void removeAndDie(int signal) {
  removePendingFigure();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

TEST(ReportFigureFile, ASignalDuringTheWriteLeavesNeitherFigureNorTemporary) {
  TempDir dir;
  dir.write("keep.svg", "old");
  for (const bool replace : {false, true}) {
    const std::string path = (dir / (replace ? "keep.svg" : "f.svg")).string();
    const ProgramResult child = runInChild([&] {
      std::signal(SIGXFSZ, removeAndDie);
      const rlimit limit{10000, 10000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      writeFigureFile(path, std::string(50000, 'x'), replace);
      std::printf("survived");
      std::fflush(stdout);
    });
    EXPECT_EQ(child.signal, SIGXFSZ) << child.out;
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"keep.svg"});
    EXPECT_EQ(readFile(dir / "keep.svg"), "old");
  }
}

}  // namespace
}  // namespace corrsum::report
