// Whole inputs: what arrives, what is refused and why, and the texts that
// name sizes and bad bytes in messages.
#include "textio/input_bytes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace corrsum {
namespace {

// Writes the given bytes to a file in the temporary directory named after the process id, so all
// instances in one run share a path; each test keeps at most one alive at a time.
struct ScratchFile {
  explicit ScratchFile(const std::string& bytes)
      : path(std::filesystem::temp_directory_path() / ("input_bytes_" + std::to_string(::getpid()))) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~ScratchFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

TEST(InputBytes, WholeFilesWithoutTheirByteOrderMark) {
  struct Case {
    std::string bytes;
    std::string read;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" "1\n2\n", "1\n2\n"},
      {"1\n\xEF\xBB\xBF", "1\n\xEF\xBB\xBF"},  // only at the start
      {"\xEF\xBB", "\xEF\xBB"},                // not a whole mark
      {"", ""},
      {std::string(200000, 'x') + "\n", std::string(200000, 'x') + "\n"},  // beyond one read block
  };
  for (const Case& c : cases) {
    const ScratchFile file(c.bytes);
    // A limit of 1 << 20 = 1048576 bytes is above every case, the 200001-byte one included, so
    // each read must complete.
    const InputBytes input = readInputBytes(file.path.string(), 1 << 20);
    EXPECT_EQ(input.status, InputStatus::read);
    EXPECT_EQ(input.bytes, c.read);
    // The size counts the bytes on disk, mark included: the first case holds 7 bytes while the
    // returned bytes are the 4 after the mark.
    EXPECT_EQ(input.size, c.bytes.size());
    EXPECT_FALSE(input.stream);
  }
}

TEST(InputBytes, RefusalsComeBackWithTheirReason) {
  const InputBytes missing = readInputBytes("/nonexistent/s.tms", 100);
  EXPECT_EQ(missing.status, InputStatus::openRefused);
  EXPECT_EQ(missing.systemError, ENOENT);
  const InputBytes folder = readInputBytes("/", 100);
  EXPECT_EQ(folder.status, InputStatus::openRefused);
  EXPECT_EQ(folder.systemError, EISDIR);

  // 101 bytes against a limit of 100 is refused while a limit of 101 reads them, so a file exactly
  // at the limit is accepted.
  const ScratchFile file(std::string(101, '1'));
  const InputBytes big = readInputBytes(file.path.string(), 100);
  EXPECT_EQ(big.status, InputStatus::beyondLimit);
  EXPECT_EQ(big.size, 101u);
  EXPECT_TRUE(big.bytes.empty());
  EXPECT_EQ(readInputBytes(file.path.string(), 101).status, InputStatus::read);

  // /dev/zero never ends, so it is reported as a stream whose size passed the limit.
  const InputBytes endless = readInputBytes("/dev/zero", 100000);
  EXPECT_EQ(endless.status, InputStatus::beyondLimit);
  EXPECT_TRUE(endless.stream);
  EXPECT_GT(endless.size, 100000u);
}

TEST(InputBytes, SizesAndQuotedTextsForMessages) {
  // Units step by 1000 with one decimal: 1536 is 1.536 kB, shown as 1.5 kB, and 999960 is 0.99996
  // MB, shown as 1.0 MB.
  EXPECT_EQ(sizeText(0), "0 bytes");
  EXPECT_EQ(sizeText(1), "1 byte");
  EXPECT_EQ(sizeText(999), "999 bytes");
  EXPECT_EQ(sizeText(1536), "1.5 kB");
  EXPECT_EQ(sizeText(999'960), "1.0 MB");
  EXPECT_EQ(sizeText(20'971'520), "21.0 MB");
  EXPECT_EQ(sizeText(4'100'000'000), "4.1 GB");

  // Tab and carriage return get their backslash letters, other control bytes such as 0x01 and 0x7f
  // get a two-digit hex escape, and the whole text is wrapped in double quotes.
  EXPECT_EQ(quotedForMessage("1\t2\x01\r\x7f"), "\"1\\t2\\x01\\r\\x7f\"");
  // Over 60 bytes the text is cut to its first 60 and marked by ... after the closing quote;
  // exactly 60 bytes stay whole.
  EXPECT_EQ(quotedForMessage(std::string(61, 'a')), "\"" + std::string(60, 'a') + "\"...");
  EXPECT_EQ(quotedForMessage(std::string(60, 'a')), "\"" + std::string(60, 'a') + "\"");
}

}  // namespace
}  // namespace corrsum
