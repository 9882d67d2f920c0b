#include "report/formats/channel_summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corrsum::report {
namespace {

// "%.3f" of a value that is there, "-" otherwise.
std::string numberOr(bool there, double value) {
  if (!there) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::string formatChannelTable(const std::string& title, std::span<const ChannelOutcome> channels,
                               const OptionNames& names) {
  std::size_t nameWidth = 7;  // "channel"
  for (const ChannelOutcome& c : channels) nameWidth = std::max(nameWidth, c.channel.name.size());
  const int w = static_cast<int>(nameWidth);
  std::string out = title + "\n\n";
  char line[1024];
  std::snprintf(line, sizeof line, "%-*s  %9s  %4s  %5s  %6s  %5s  %6s  %5s  %s\n", w, "channel", "N", "T", "W", "D",
                "+-", "TT D", "p", "conclusion");
  out += line;
  for (const ChannelOutcome& c : channels) {
    std::string row;
    if (c.failure) {
      std::snprintf(line, sizeof line, "%-*s  %9s  %4s  %5s  %6s  %5s  %6s  %5s  ", w, c.channel.name.c_str(), "-",
                    "-", "-", "-", "-", "-", "-");
      out += line + ("failed: " + *c.failure) + "\n";
      continue;
    }
    const SeriesAnalysis& a = c.analysis;
    const bool converged = a.convergence.converged() && a.convergence.value.has_value();
    const bool takens = a.evidence.takensComparison.has_value();
    const bool p = a.surrogates && a.surrogates->pValue.has_value();
    std::snprintf(line, sizeof line, "%-*s  %9lld  %4d  %5d  %6s  %5s  %6s  %5s  %s\n", w, c.channel.name.c_str(),
                  a.length, a.delay, a.theiler, numberOr(converged, converged ? *a.convergence.value : 0.0).c_str(),
                  numberOr(converged, a.convergence.uncertainty).c_str(),
                  numberOr(takens, takens ? a.evidence.takensComparison->dimension : 0.0).c_str(),
                  numberOr(p, p ? *a.surrogates->pValue : 0.0).c_str(), conclusionName(a.conclusion).c_str());
    out += line;
  }
  bool verdicts = false;
  for (const ChannelOutcome& c : channels) {
    if (c.failure) continue;
    if (!verdicts) out += "\n";
    verdicts = true;
    out += c.channel.name + ": " + verdictText(c.analysis.judgement, names) + "\n";
  }
  return out;
}

std::string formatChannelJsonLines(std::span<const ChannelOutcome> channels, const JsonOptions& options) {
  std::string out;
  for (const ChannelOutcome& c : channels) {
    nlohmann::ordered_json line;
    line["channel"] = c.channel.name;
    if (c.failure) {
      line["error"] = *c.failure;
    } else {
      // The channel's own report, member by member after its name.
      const nlohmann::ordered_json report = reportJsonValue(c.content(), options);
      for (auto it = report.begin(); it != report.end(); ++it) line[it.key()] = it.value();
    }
    out += line.dump() + "\n";
  }
  return out;
}

}  // namespace corrsum::report
