// The command line. The program is driven by its dialogue alone; the only
// arguments it answers are a request for its usage or its version, so that
// a user can learn what it is without starting a run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#ifndef CORRSUM_VERSION
#error "CORRSUM_VERSION is defined by the build, from the project's version"
#endif

namespace corrsum {

inline constexpr std::string_view kUsageText =
    "usage: corrsum             run the dialogue (answers from the keyboard,\n"
    "                           a file or a pipe, one per line)\n"
    "       corrsum --help      show this text\n"
    "       corrsum --version   show the version\n"
    "\n"
    "corrsum estimates the correlation integral C(r) of a time series. It asks\n"
    "for the series file, the number of values to use, the decorrelation time\n"
    "T, whether to widen the distance scale (1 widens it) and the embedding\n"
    "dimensions, each with the name of a new curve file of ln r against\n"
    "ln C(r). It never overwrites a file. Answers may come from a file:\n"
    "    corrsum < answers.txt\n"
    "Any other command line runs the dialogue; its arguments are ignored.\n"
    "See corrsum(1).\n";

inline constexpr std::string_view kVersionText = "corrsum " CORRSUM_VERSION "\n";

// The longest line of a text, for the check below.
constexpr std::size_t longestLine(std::string_view text) {
  std::size_t longest = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    longest = std::max(longest, end);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return longest;
}
// The usage must read on an 80-column console without wrapping.
static_assert(longestLine(kUsageText) < 80);

/// What the command line asks for instead of a run, or nothing when the
/// dialogue is to run. Exactly one argument that is exactly "--help" gives
/// kUsageText, exactly "--version" gives kVersionText. Every other command
/// line gives nothing and its arguments are ignored, so answer files and
/// scripts that pass arguments run as they always did.
/// Example: {"--version"} gives "corrsum 1.0\n"; {}, {"-h"} and
/// {"--help", "x"} give nothing.
std::optional<std::string_view> commandLineAnswer(std::span<const std::string_view> arguments);

/// main's first step: when the arguments after the program name ask for
/// the usage or the version, writes it to standard output and returns the
/// exit status (0, or 1 with a line on standard error when the text could
/// not be written); otherwise returns nothing and writes nothing.
std::optional<int> answerCommandLine(int argc, const char* const* argv);

}  // namespace corrsum
