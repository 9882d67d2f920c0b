/*
 * Reads one record from the shared RecordSource as a name field, translating the source's record
 * status into the reader's ReadResult.
 */
#include "textio/line_reader.h"

namespace corrsum {

ReadResult LineReader::readLine(NameField& field) {
  std::string record;
  switch (source_.next(record)) {
    case RecordStatus::record: field = NameField::fromLine(record); return {ReadStatus::value};
    case RecordStatus::endOfInput: return {ReadStatus::endOfInput};
    case RecordStatus::readError: return {ReadStatus::readError, source_.systemError()};
    case RecordStatus::tooLong: return {ReadStatus::recordTooLong};
  }
  // Taken only for a status outside the four enumerators handled above.
  return {ReadStatus::endOfInput};
}

}  // namespace corrsum
