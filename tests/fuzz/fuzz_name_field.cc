// The name field and the file name formed from it: the field holds the
// first 64 bytes of the record, blank-padded, unchanged; the file name is
// the field without its leading blanks and trailing blanks and 0 bytes; its
// full path is either absolute and at most 256 bytes, or the name itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "textio/file_connection.h"
#include "textio/name_field.h"
#include "textio/record_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corrsum::RecordSource source = corrsum::RecordSource::fromText(std::string(bytes));
  std::string line;
  while (source.next(line) == corrsum::RecordStatus::record) {
    const corrsum::NameField field = corrsum::NameField::fromLine(line);
    const std::string_view view = field.view();
    const std::size_t kept = std::min(line.size(), corrsum::kNameFieldLength);
    FUZZ_CHECK(view.substr(0, kept) == std::string_view(line).substr(0, kept));
    FUZZ_CHECK(view.find_first_not_of(' ', kept) == std::string_view::npos);

    const std::string name = corrsum::fileNameOf(field);
    const std::size_t lead = view.find_first_not_of(' ');
    if (lead == std::string_view::npos) {
      FUZZ_CHECK(name.empty());
    } else {
      FUZZ_CHECK(view.substr(lead, name.size()) == name);
      FUZZ_CHECK(view.substr(lead + name.size()).find_first_not_of(std::string_view(" \0", 2)) ==
                 std::string_view::npos);
      FUZZ_CHECK(name.empty() || (name.back() != ' ' && name.back() != '\0'));
    }

    const std::string full = corrsum::fullPathOf(name);
    FUZZ_CHECK(full == name || (full.front() == '/' && full.size() <= corrsum::kFullPathLimit));
  }
  return 0;
}
