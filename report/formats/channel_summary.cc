/*
 * Reduces an analysed channel to a ChannelSummary and prints runs of channels. formatChannelTable
 * lays summaries out as fixed-width rows plus each analysed channel's verdict.
 * formatChannelJsonLines writes each ChannelOutcome's own JSON report on one line, with its name
 * first.
 */
#include "report/formats/channel_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace corrsum::report {
namespace {

// "%.3f" of a value that is there, "-" otherwise.
std::string numberOr(bool there, double value) {
  // Absent values print as "-" so the columns stay aligned.
  if (!there) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

ChannelSummary summaryOf(const ChannelOutcome& outcome, const OptionNames& names) {
  ChannelSummary s;
  s.channel = outcome.channel;
  s.failure = outcome.failure;
  // A failed channel keeps only its name and reason; every number keeps its default.
  if (s.failure) return s;
  const SeriesAnalysis& a = outcome.analysis;
  s.length = a.length;
  s.delay = a.delay;
  s.theiler = a.theiler;
  // d is set only when the convergence converged and holds a value. uncertainty is copied either
  // way, but the table shows it only beside a d.
  if (a.convergence.converged() && a.convergence.value) s.d = a.convergence.value;
  s.uncertainty = a.convergence.uncertainty;
  if (a.evidence.takensComparison) s.takensD = a.evidence.takensComparison->dimension;
  if (a.surrogates) {
    s.p = a.surrogates->pValue;
    if (!a.surrogates->fallback) {
      // Statistics {2.1, none, 1.8, NaN} give band (1.8, 2.1); with no finite one the band stays
      // empty, and a fallback test gives none.
      for (const std::optional<double>& x : a.surrogates->statistics) {
        if (!x || !std::isfinite(*x)) continue;
        s.band = s.band ? std::pair{std::min(s.band->first, *x), std::max(s.band->second, *x)} : std::pair{*x, *x};
      }
    }
  }
  s.conclusion = a.conclusion;
  s.verdict = verdictText(a.judgement, names);
  return s;
}

std::string formatChannelTable(const std::string& title, std::span<const ChannelSummary> channels) {
  // At least 7 wide so the "channel" heading fits.
  std::size_t nameWidth = 7;  // "channel"
  for (const ChannelSummary& c : channels) nameWidth = std::max(nameWidth, c.channel.name.size());
  const int w = static_cast<int>(nameWidth);
  std::string out = title + "\n\n";
  char line[1024];
  std::snprintf(line, sizeof line, "%-*s  %9s  %4s  %5s  %6s  %5s  %6s  %5s  %s\n", w, "channel", "N", "T", "W", "D",
                "+-", "TT D", "p", "conclusion");
  out += line;
  for (const ChannelSummary& c : channels) {
    if (c.failure) {
      std::snprintf(line, sizeof line, "%-*s  %9s  %4s  %5s  %6s  %5s  %6s  %5s  ", w, c.channel.name.c_str(), "-",
                    "-", "-", "-", "-", "-", "-");
      // The reason is appended after the fixed-width part, so the 1024-byte buffer does not cut
      // it.
      out += line + ("failed: " + *c.failure) + "\n";
      continue;
    }
    std::snprintf(line, sizeof line, "%-*s  %9lld  %4d  %5d  %6s  %5s  %6s  %5s  %s\n", w, c.channel.name.c_str(),
                  c.length, c.delay, c.theiler, numberOr(c.d.has_value(), c.d.value_or(0.0)).c_str(),
                  numberOr(c.d.has_value(), c.uncertainty).c_str(),
                  numberOr(c.takensD.has_value(), c.takensD.value_or(0.0)).c_str(),
                  numberOr(c.p.has_value(), c.p.value_or(0.0)).c_str(), conclusionName(c.conclusion).c_str());
    out += line;
  }
  bool verdicts = false;
  for (const ChannelSummary& c : channels) {
    if (c.failure) continue;
    // A blank line comes before the first verdict only; if every channel failed, no blank line and
    // no verdicts are written.
    if (!verdicts) out += "\n";
    verdicts = true;
    out += c.channel.name + ": " + c.verdict + "\n";
  }
  return out;
}

std::string formatChannelJsonLines(std::span<const ChannelOutcome> channels, const JsonOptions& options) {
  std::string out;
  for (const ChannelOutcome& c : channels) {
    // ordered_json keeps insertion order, so "channel" stays first; dump without indent gives one
    // line per channel.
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
