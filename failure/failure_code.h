// FailureCode: the 32-bit identity of a failure, and the catalog of the texts
// that this program can report.
#pragma once

#include <cstdint>
#include <string_view>

namespace corrsum {

/// Severity, kept in bits 31-30 of a FailureCode.
enum class Severity : std::uint32_t { info = 1, error = 2, severe = 3 };

/// Bits 31-30 severity, bits 29-16 zero, bits 15-0 the number the report
/// shows. A severe code is 3221225472 plus its number: file not found (29)
/// is 3221225501.
class FailureCode {
 public:
  constexpr FailureCode(Severity severity, std::uint16_t number)
      : value_((static_cast<std::uint32_t>(severity) << 30) | number) {}

  constexpr std::uint32_t value() const { return value_; }
  constexpr std::uint16_t number() const { return static_cast<std::uint16_t>(value_ & 0xFFFFu); }
  constexpr Severity severity() const { return static_cast<Severity>(value_ >> 30); }
  constexpr bool operator==(const FailureCode&) const = default;

 private:
  std::uint32_t value_;
};

/// The names by which the program raises its failures. The numbers below
/// 161 and 200 are the catalog's own; 171 to 174 are this program's
/// refusals of input that its tables or its scale cannot take.
namespace failures {
inline constexpr FailureCode permissionDenied{Severity::severe, 9};
inline constexpr FailureCode cannotOverwrite{Severity::severe, 10};
inline constexpr FailureCode recordTooLong{Severity::severe, 22};
inline constexpr FailureCode endOfFileDuringRead{Severity::severe, 24};
inline constexpr FailureCode closeError{Severity::severe, 28};
inline constexpr FailureCode fileNotFound{Severity::severe, 29};
inline constexpr FailureCode openFailure{Severity::severe, 30};
inline constexpr FailureCode errorDuringWrite{Severity::severe, 38};
inline constexpr FailureCode errorDuringRead{Severity::severe, 39};
inline constexpr FailureCode insufficientMemory{Severity::severe, 41};
inline constexpr FailureCode noSuchDevice{Severity::severe, 42};
inline constexpr FailureCode fileNameSpecification{Severity::severe, 43};
inline constexpr FailureCode syntaxError{Severity::severe, 59};
inline constexpr FailureCode conversionError{Severity::severe, 64};
inline constexpr FailureCode decorrelationTimeOutOfRange{Severity::severe, 171};
inline constexpr FailureCode dimensionOutOfRange{Severity::severe, 172};
inline constexpr FailureCode pointCountOutOfRange{Severity::severe, 173};
inline constexpr FailureCode seriesWithoutSpread{Severity::severe, 174};
inline constexpr FailureCode consoleEvent{Severity::error, 200};
}  // namespace failures

/// One failure and its text, ending in CR LF, with its placeholders still in
/// it. A text has no placeholder, ends in "unit %d, file %s" (the unit
/// number, then the unit's file name), holds "%d" for the value a refusal
/// names and possibly "%s" for the limit it was held against, or holds one
/// "%s" (a console event's name).
struct CatalogEntry {
  FailureCode code;
  std::string_view text;
};

/// Every failure the program can reach, and nothing else.
inline constexpr CatalogEntry kFailureCatalog[] = {
    {failures::permissionDenied, "permission to access file denied, unit %d, file %s\r\n"},
    {failures::cannotOverwrite, "cannot overwrite existing file, unit %d, file %s\r\n"},
    {failures::recordTooLong, "input record too long, unit %d, file %s\r\n"},
    {failures::endOfFileDuringRead, "end-of-file during read, unit %d, file %s\r\n"},
    {failures::closeError, "CLOSE error, unit %d, file %s\r\n"},
    {failures::fileNotFound, "file not found, unit %d, file %s\r\n"},
    {failures::openFailure, "open failure, unit %d, file %s\r\n"},
    {failures::errorDuringWrite, "error during write, unit %d, file %s\r\n"},
    {failures::errorDuringRead, "error during read, unit %d, file %s\r\n"},
    {failures::insufficientMemory, "insufficient virtual memory\r\n"},
    {failures::noSuchDevice, "no such device, unit %d, file %s\r\n"},
    {failures::fileNameSpecification, "file name specification error, unit %d, file %s\r\n"},
    {failures::syntaxError, "list-directed I/O syntax error, unit %d, file %s\r\n"},
    {failures::conversionError, "input conversion error, unit %d, file %s\r\n"},
    {failures::decorrelationTimeOutOfRange, "decorrelation time T=%d is out of range, allowed are 1 to 2147483647\r\n"},
    {failures::dimensionOutOfRange, "embedding dimension NDIM=%d is out of range, allowed are 1 to 2147483647\r\n"},
    // The capacity is filled in by the refusal, from the series table's own size.
    {failures::pointCountOutOfRange, "number of points %d is out of range, allowed are at most %s\r\n"},
    {failures::seriesWithoutSpread, "the series has no spread, no distance bin can be formed, unit %d, file %s\r\n"},
    {failures::consoleEvent, "program aborting due to %s event\r\n"},
};

namespace catalog_checks {
constexpr bool numbersAreDistinct() {
  for (const CatalogEntry& a : kFailureCatalog) {
    int same = 0;
    for (const CatalogEntry& b : kFailureCatalog) same += a.code.number() == b.code.number() ? 1 : 0;
    if (same != 1) return false;
  }
  return true;
}
constexpr bool textsEndInCrLf() {
  for (const CatalogEntry& entry : kFailureCatalog)
    if (!entry.text.ends_with("\r\n")) return false;
  return true;
}
static_assert(numbersAreDistinct(), "a report number names one text");
static_assert(textsEndInCrLf(), "every catalog text ends its line");
}  // namespace catalog_checks

/// The catalog text of a code, its entry's text above: failures::fileNotFound
/// gives the text that begins "file not found". A code not in the catalog
/// gives an empty view.
constexpr std::string_view catalogText(FailureCode code) {
  for (const CatalogEntry& entry : kFailureCatalog)
    if (entry.code == code) return entry.text;
  return {};
}

/// "info", "error" or "severe".
std::string_view severityWord(Severity severity);

}  // namespace corrsum
