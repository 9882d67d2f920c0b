// The record cutter against a model of its rules, written here without any
// of its buffering: every line feed ends a record, one carriage return right
// before it is dropped, a last line without a line feed is still a record,
// and a record that is exactly 0x1A ends the input. The same bytes are cut
// from memory, from a file read in blocks and from a file read one byte at a
// time, the way standard input is read when it is not a terminal.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "textio/record_source.h"

namespace {

std::vector<std::string> modelRecords(std::string_view bytes) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lineFeed = bytes.find('\n', start);
    std::string record;
    if (lineFeed == std::string_view::npos) {
      record = bytes.substr(start);
      start = bytes.size();
    } else {
      record = bytes.substr(start, lineFeed - start);
      if (!record.empty() && record.back() == '\r') record.pop_back();
      start = lineFeed + 1;
    }
    if (record == "\x1a") break;
    records.push_back(std::move(record));
  }
  return records;
}

void expectRecords(corrsum::RecordSource source, const std::vector<std::string>& expected) {
  std::string record;
  for (const std::string& want : expected) {
    FUZZ_CHECK(source.next(record) == corrsum::RecordStatus::record);
    FUZZ_CHECK(record == want);
  }
  FUZZ_CHECK(source.next(record) == corrsum::RecordStatus::endOfInput);
  FUZZ_CHECK(source.next(record) == corrsum::RecordStatus::endOfInput);
}

int fileHolding(std::string_view bytes) {
  static const int fd = ::memfd_create("records", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::ftruncate(fd, 0) == 0);
  FUZZ_CHECK(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = modelRecords(bytes);
  expectRecords(corrsum::RecordSource::fromText(std::string(bytes)), expected);
  expectRecords(corrsum::RecordSource::forFile(fileHolding(bytes)), expected);
  expectRecords(corrsum::RecordSource::forConsole(fileHolding(bytes)), expected);
  return 0;
}
