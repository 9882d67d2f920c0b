// Unit failures: where the console program turns what its readers, its
// connections and its writes return into the report that ends its run.
// The text readers and connections only return; this is the one place that
// decides which failure each outcome is.
#pragma once

#include <cstdint>
#include <string>

#include "failure/run_failure.h"
#include "textio/file_connection.h"
#include "textio/line_reader.h"
#include "textio/list_reader.h"
#include "textio/list_writer.h"

namespace corrsum {

/// The failure of a read that stopped with `result` on a unit: end of input
/// 24, a refused read 39 with the system's error number, syntaxError 59,
/// conversionError 64, recordTooLong 22. Not for a value or a null value.
/// {ReadStatus::readError, EISDIR} on -4 "CONIN$" gives failure 39, unit -4,
/// file CONIN$, system error EISDIR.
RunFailure readFailure(const ReadResult& result, std::int32_t unitNumber, const std::string& unitName);

/// The failure of a refused open, by the system's error number: a missing
/// file or directory (and an empty name) 29, an existing file 10, access 9,
/// a missing device 42, a malformed or too long name 43, too many open
/// files 30, any other refusal 30 with the system's text.
RunFailure openFailure(int systemError, std::int32_t unitNumber, const std::string& path);

/// A console answer into `target`: a value or a null value (target kept);
/// anything else ends the run, naming the reader's unit.
void readAnswer(ListReader& reader, std::int32_t& target);
/// A file name answer: the next whole line; its end of input or a refused
/// read ends the run.
void readAnswer(LineReader& reader, NameField& field);
/// A series value. False at the end of the series; a null value counts as
/// read and leaves `target` as it was; every failure ends the run.
bool readSeriesValue(ListReader& reader, float& target);

/// The connection an open gave, or the end of the run on its refusal.
FileConnection connectedOrEnd(OpenResult opened, std::int32_t unitNumber);
/// Closes `connection`; a refused close ends the run with 28.
void closeOrEnd(FileConnection& connection);

/// Records for a connection, each written under the output gate; a refused
/// write ends the run with 38 naming the unit.
class UnitSink : public RecordSink {
 public:
  explicit UnitSink(FileConnection& connection) : connection_(connection) {}
  void putRecord(std::string_view record) override;

 private:
  FileConnection& connection_;
};

}  // namespace corrsum
