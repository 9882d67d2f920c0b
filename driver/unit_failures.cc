/*
 * Turns the read, open, close and write outcomes of the text layer into run failures and ends the
 * run with them. The dialogue, the loader and the driver call these helpers, so each failure
 * carries the unit number and the name of the file or console it came from.
 */
#include "driver/unit_failures.h"

#include <cerrno>

#include "failure/run_end.h"

namespace corrsum {

RunFailure readFailure(const ReadResult& result, std::int32_t unitNumber, const std::string& unitName) {
  // syntaxError is only the starting value; each failing status below sets its own code.
  FailureCode code = failures::syntaxError;
  int systemError = 0;
  switch (result.status) {
    case ReadStatus::endOfInput: code = failures::endOfFileDuringRead; break;
    case ReadStatus::readError:
      code = failures::errorDuringRead;
      // Only a read error carries the system's error number; the other statuses describe the text
      // rather than the system.
      systemError = result.systemError;
      break;
    case ReadStatus::syntaxError: code = failures::syntaxError; break;
    case ReadStatus::conversionError: code = failures::conversionError; break;
    case ReadStatus::recordTooLong: code = failures::recordTooLong; break;
    case ReadStatus::value:
    case ReadStatus::nullValue: break;  // never a failure; not asked for them
  }
  return RunFailure{code, unitNumber, unitName, systemError};
}

// Only the refusals without a number of their own carry the system's text.
RunFailure openFailure(int systemError, std::int32_t unitNumber, const std::string& path) {
  // For example, EEXIST from creating a curve file gives cannotOverwrite with no system text,
  // while an unlisted code such as ENOSPC gives openFailure carrying that code.
  const auto failure = [&](FailureCode code, int carried = 0) { return RunFailure{code, unitNumber, path, carried}; };
  switch (systemError) {
    case ENOENT:
    case ENOTDIR: return failure(failures::fileNotFound);
    case EEXIST: return failure(failures::cannotOverwrite);
    case EACCES:
    case EPERM:
    case EROFS: return failure(failures::permissionDenied);
    case ENXIO:
    case ENODEV: return failure(failures::noSuchDevice);
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
    case EILSEQ: return failure(failures::fileNameSpecification);
    case EMFILE:
    case ENFILE: return failure(failures::openFailure);
    default: return failure(failures::openFailure, systemError);
  }
}

void readAnswer(ListReader& reader, std::int32_t& target) {
  const ReadResult result = reader.readIntegerValue(target);
  // A null answer is accepted like a value; every other status ends the run.
  if (result.status != ReadStatus::value && result.status != ReadStatus::nullValue)
    endRun(readFailure(result, reader.unitNumber(), reader.unitName()));
}

void readAnswer(LineReader& reader, NameField& field) {
  const ReadResult result = reader.readLine(field);
  // Unlike the integer reader, a name must come back as a value, so a null result ends the run
  // too.
  if (result.status != ReadStatus::value) endRun(readFailure(result, reader.unitNumber(), reader.unitName()));
}

bool readSeriesValue(ListReader& reader, float& target) {
  const ReadResult result = reader.readRealValue(target);
  // End of input is the only outcome that returns false; the loader uses it to notice that the
  // series ended early, while any other failure ends the run.
  if (result.status == ReadStatus::endOfInput) return false;
  if (result.status != ReadStatus::value && result.status != ReadStatus::nullValue)
    endRun(readFailure(result, reader.unitNumber(), reader.unitName()));
  return true;
}

FileConnection connectedOrEnd(OpenResult opened, std::int32_t unitNumber) {
  // The failed open brings its error number and path, so openFailure can choose the code and name
  // the file.
  if (!opened.connection) endRun(openFailure(opened.systemError, unitNumber, opened.path));
  // Reached only with a connection, since endRun does not come back.
  return std::move(*opened.connection);
}

void closeOrEnd(FileConnection& connection) {
  if (const int error = connection.close(); error != 0)
    endRun(RunFailure{failures::closeError, connection.unitNumber(), connection.name(), error});
}

// The gate is held across the write and, when it is refused, across the end
// of the run as well: nothing else reaches the output in between.
void UnitSink::putRecord(std::string_view record) {
  OutputGateHold hold;
  if (const int error = connection_.writeRecord(record); error != 0)
    endRun(RunFailure{failures::errorDuringWrite, connection_.unitNumber(), connection_.name(), error});
}

}  // namespace corrsum
