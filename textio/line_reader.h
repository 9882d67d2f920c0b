// LineReader: a whole line as a 64-byte name field.
#pragma once

#include <cstdint>
#include <string>

#include "textio/list_reader.h"
#include "textio/name_field.h"
#include "textio/record_source.h"

namespace corrsum {

/// Takes exactly one record, even an empty or blank one, and keeps its first
/// 64 bytes, blank-padded; nothing is interpreted. Returns ReadStatus::value
/// with the field filled, or, leaving the field as it was, endOfInput (no
/// record left), readError (with the system's error number) or
/// recordTooLong. Nothing here ends the run: the caller decides what a
/// missing line means, with the unit this reader names.
///
///   "  data.txt  \n" fills "  data.txt  " and 52 blanks; "" gives endOfInput.
class LineReader {
 public:
  LineReader(RecordSource& source, std::int32_t unitNumber, std::string unitName)
      : source_(source), unitNumber_(unitNumber), unitName_(std::move(unitName)) {}

  ReadResult readLine(NameField& field);

  std::int32_t unitNumber() const { return unitNumber_; }
  const std::string& unitName() const { return unitName_; }

 private:
  RecordSource& source_;
  std::int32_t unitNumber_;
  std::string unitName_;
};

}  // namespace corrsum
