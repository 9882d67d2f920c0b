/*
 * Turns the parameter table into text. parameterRangeText and parameterDefaultText word one
 * parameter's range and default, and parameterTableMarkdown joins them into a Markdown table with
 * one row per entry of kSeriesParameters, in its order.
 */
#include "report/analysis/parameters.h"

#include <cstdio>

namespace corrsum::report {
namespace {

// A number as %g writes it: "0.1", "1e+18", "1.38629".
std::string shortNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

std::string parameterRangeText(const Parameter& p) {
  // Only real and positiveReal print their bounds with %g; every other kind truncates them to
  // whole numbers, so 1 << 30 reads 1073741824.
  const bool whole = p.kind != ParameterKind::real && p.kind != ParameterKind::positiveReal;
  const std::string span =
      whole ? std::to_string(static_cast<long long>(p.lowest)) + " to " + std::to_string(static_cast<long long>(p.highest))
            : shortNumber(p.lowest) + " to " + shortNumber(p.highest);
  switch (p.kind) {
    case ParameterKind::delay: return span + ", or auto";
    case ParameterKind::dimensions: return span + " each, distinct";
    case ParameterKind::whole:
    case ParameterKind::real: return span;
    case ParameterKind::oddWhole: return span + ", odd";
    // A seed ignores its bounds and prints the full unsigned 64-bit range from kLargestSeed.
    case ParameterKind::seed: return "0 to " + std::to_string(kLargestSeed);
    case ParameterKind::positiveReal: return "above " + shortNumber(p.lowest);
  }
  // This return is reached only for a kind outside the enumerators.
  return span;
}

std::string parameterDefaultText(const Parameter& p) {
  // Without a number the note alone is the default. With one, the note follows in parentheses, as
  // in "1.38629 (ln 4)".
  if (!p.defaultValue) return std::string(p.defaultNote);
  std::string text = shortNumber(*p.defaultValue);
  if (!p.defaultNote.empty()) text += " (" + std::string(p.defaultNote) + ")";
  return text;
}

std::string parameterTableMarkdown() {
  std::string text =
      "# The parameters of a series' analysis\n"
      "\n"
      "The same parameters, with the same ranges and defaults, in Python (`corrsum.analyse`) and on the command\n"
      "line (`corrsum-report --series`). This file is written from the table in `report/analysis/parameters.h`;\n"
      "the test `report_parameters_test` fails when the two differ and prints the text to put here.\n"
      "\n"
      "| Python | command line | range | default | unit | meaning |\n"
      "|---|---|---|---|---|---|\n";
  for (const Parameter& p : kSeriesParameters) {
    text += "| `" + std::string(p.name) + "` | `" + std::string(p.option) + "` | " + parameterRangeText(p) + " | " +
            parameterDefaultText(p) + " | " + std::string(p.unit) + " | " + std::string(p.help) + " |\n";
  }
  return text;
}

}  // namespace corrsum::report
