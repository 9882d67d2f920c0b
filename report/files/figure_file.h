// Writing a figure's file so that nothing half-written is ever left under
// its name: the bytes go to a temporary file beside it, which is renamed
// into place only once complete and flushed, and removed on any failure.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "report/outcome.h"

namespace corrsum::report {

/// Why `path` cannot take a figure of this run, or nothing: an empty path;
/// a name without .svg, .png or .pdf; one of the run's `inputs` (the same
/// file by device and inode, or by resolved path when it does not exist
/// yet); `otherOutput` (the run's other figure, "" for none); or an
/// existing file (or anything else under that name) when `replace` is
/// false. `option` names the option in the text: checkFigurePath("--plot",
/// "c1.svg", {"c1.svg"}, "", true) fails with "c1.svg: is one of the run's
/// inputs; --plot needs a file of its own".
Outcome<> checkFigurePath(std::string_view option, const std::string& path, std::span<const std::string> inputs,
                          const std::string& otherOutput, bool replace);

/// Writes `bytes` to a new temporary file in the folder of `path`, flushes
/// it to the disk and renames it to `path`; when `replace` is false the
/// rename refuses a file that appeared meanwhile. Fails naming the file and
/// the system's reason ("f.svg: cannot write the figure: File too large"),
/// after removing the temporary; `path` is then untouched. While the temporary exists its
/// name is held where removePendingFigure finds it.
Outcome<> writeFigureFile(const std::string& path, std::string_view bytes, bool replace);

/// Removes the temporary file that writeFigureFile is writing, if any.
/// Only async-signal-safe calls: for a program's handler of SIGINT and
/// SIGTERM, before it lets the signal end the process.
void removePendingFigure() noexcept;

}  // namespace corrsum::report
