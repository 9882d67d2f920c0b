/*
 * Turns the arguments after the program name into either a text to print and an exit status, or
 * nothing, in which case the dialogue runs; commandLineAnswer decides and answerCommandLine
 * writes.
 */
#include "driver/command_line.h"

#include <cstdio>
#include <vector>

namespace corrsum {

std::optional<std::string_view> commandLineAnswer(std::span<const std::string_view> arguments) {
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--help") return kUsageText;
  if (arguments[0] == "--version") return kVersionText;
  return std::nullopt;
}

std::optional<int> answerCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const std::optional<std::string_view> answer = commandLineAnswer(arguments);
  if (!answer) return std::nullopt;
  std::fwrite(answer->data(), 1, answer->size(), stdout);
  // Checking after the flush catches a failed write, such as a closed pipe, that the buffered
  // fwrite may not have reported yet.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("corrsum: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace corrsum
