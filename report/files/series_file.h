// Reading a series file for the series mode: a series as researchers keep
// it (comments, a header, several columns), read through the same record
// rules and the same number conversion as corrsum's own series file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/outcome.h"

namespace corrsum::report {

/// The most a pipe or a device may give as a series: 256 MB of text is some
/// ten million values, whose pairs no analysis can count in a day. A
/// regular file is read whole whatever its size, as far as memory allows.
inline constexpr std::uint64_t kSeriesStreamLimit = 256'000'000;

/// Which column holds the series: its 1-based number ("2") or its name in
/// the header ("x"); empty when every line must hold one number.
struct SeriesReadOptions {
  std::optional<long long> limit;  ///< read at most this many values
  std::string column;
};

/// The values of a series file, or where and why reading stopped.
struct SeriesReadResult {
  std::vector<float> values;
  /// The header line's text and its line, when there was one.
  std::string header;
  int headerLine = 0;
  /// 0 when the series was read; else the 1-based line at fault, or -1 for
  /// a fault of the whole file (a column no header names).
  int faultLine = 0;
  std::string fault;
  bool ok() const { return faultLine == 0; }
};

/// Reads the values of `bytes`, one line each. Lines are cut as corrsum
/// cuts its records (a CR before the LF dropped, a line that is exactly the
/// byte 0x1A ends the series). Blank lines and lines whose first non-blank
/// byte is '#' are passed over. The first other line is a header when its
/// first field is not a number; its fields name the columns. Fields are
/// separated by blanks and tabs, or by one comma or semicolon (with blanks
/// around it allowed); "1,,3" has an empty second field. Without a column,
/// a line with more than one field is a fault naming the count. Each value
/// must be a plain decimal number, a sign, digits with at most one point,
/// and an exponent after E or e: "-1.5e-3", ".5", "7." are, "T", "3*1.5",
/// "1/2", "1-2" and "2.5d-1" are not (corrsum's console reads those, a
/// series file of the report must not mean them). A plain value converts
/// exactly as corrsum converts it: "0.1" gives the float nearest 0.1.
///
///   "# run 7\ntime x\n0 1.5\n1 2.5\n" with column "x" gives {1.5, 2.5}
///   and the header "time x" of line 2.
SeriesReadResult readSeries(std::string_view bytes, const SeriesReadOptions& options = {});

/// A whole series file or standard input ("-") read and its values taken,
/// or the one-line failure; a series that stopped at a bad line keeps what
/// was read before it, its header among that.
using SeriesFile = Outcome<SeriesReadResult>;

/// Reads `path` with readInputBytes and readSeries. A refused open or read
/// names the file and the system's reason; memory that runs out anywhere
/// on the way gives "not enough memory to read big.txt (4.1 GB)"; a stream
/// beyond kSeriesStreamLimit is refused with that limit; a bad line as
/// "s.txt: line 3: malformed number: \"x7\"".
SeriesFile readSeriesFile(const std::string& path, const SeriesReadOptions& options);

/// A series file's text, read once for a run that takes several columns
/// of it, or its failure as readSeriesFile words it.
using SeriesText = Outcome<std::string>;
SeriesText readSeriesText(const std::string& path);

/// The columns a series text shows on its first line that is neither blank
/// nor a comment: the header's names (quotes taken off) when that line is a
/// header, else nothing in `names` and `count` the fields of that first
/// line of numbers; 0 for a text without such a line.
///
///   "# run 7\ntime x\n0 1.5\n" gives names {"time", "x"}, count 2;
///   "0 1.5 2\n" gives no names, count 3.
struct SeriesColumns {
  std::vector<std::string> names;
  std::size_t count = 0;
};
SeriesColumns seriesColumns(std::string_view bytes);

}  // namespace corrsum::report
