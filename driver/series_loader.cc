/*
 * Reads the series values into entries 1 to n of the series table, records how many were read, and
 * finds their extremes over those entries only. Entry 0 is left unused, matching the 1-based
 * x(1)..x(n).
 */
#include "driver/series_loader.h"

#include <algorithm>
#include <span>

#include "driver/unit_failures.h"
#include "textio/list_reader.h"
#include "textio/record_source.h"

namespace corrsum {

void loadSeries(FileConnection& seriesFile, std::int32_t requestedCount, ListWriter& console, Series& series) {
  RecordSource records = RecordSource::forFile(seriesFile.fd());
  ListReader reader(records, seriesFile.unitNumber(), seriesFile.name());
  std::int32_t loaded = requestedCount;
  for (std::int32_t i = 1; i <= requestedCount; ++i) {
    float& entry = series.values[static_cast<std::size_t>(i)];
    if (!readSeriesValue(reader, entry)) {
      // The end of the file at the k-th read leaves k-1 values: with 5 asked for and 3 lines
      // present, loaded is 3.
      loaded = i - 1;
      break;
    }
  }
  series.count = loaded;
  console.writeList({" Number of points in the input-Filename =", loaded});
  closeOrEnd(seriesFile);
  console.writeList({" ****START CALCULATIONS *****"});
}

SeriesExtremes findExtremes(const Series& series) {
  // Entries past the count hold 0.0, so no values give x(1) = 0.0 for both.
  const std::int32_t count = std::max<std::int32_t>(series.count, 0);
  return extremesOf(std::span<const float>(series.values).subspan(1, static_cast<std::size_t>(count)));
}

}  // namespace corrsum
