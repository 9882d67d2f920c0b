/*
 * Formats the report as plain text: a title, a table with one row per embedding dimension, then
 * lines for the scales, stationarity, convergence, embedding evidence, surrogates and the verdict.
 * dimensionNote builds each row's note from its estimate's flags, and evidenceLines writes series
 * mode's delay, Cao and maximum-likelihood lines. seriesReportContent assembles the shared
 * ReportContent from a series analysis; its pointer members point into that analysis, so the
 * analysis must outlive the content.
 */
#include "report/formats/report_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/analysis/number_text.h"

namespace corrsum::report {

std::string dimensionNote(const CurveAnalysis& curve) {
  // Without an estimate, the curve's own note explains why.
  if (!curve.estimate) return curve.note;
  const DimensionEstimate& e = *curve.estimate;
  // The statistical part needs at least two segments; otherwise only the systematic part is given.
  std::string note = e.segmentsUsed >= 2 ? "statistical " + fixedText(e.statistical) + ", systematic " + fixedText(e.systematic)
                                         : "systematic only (no segments)";
  if (e.drifting) {
    note += "; drifting: local slopes " + fixedText(e.firstQuarterSlope) + " to " + fixedText(e.lastQuarterSlope) +
            " from the first to the last quarter";
  }
  if (e.changingBelow) {
    // The printed value is D shifted by smallerScales: D 2.1 with smallerScales 0.3 reads 2.4 just
    // below it.
    note += "; the local slopes still change below the region: " + fixedText(e.dimension + e.smallerScales) +
            " just below it";
  }
  return note;
}

ReportContent seriesReportContent(const SeriesAnalysis& analysis, std::string title, const OptionNames& names) {
  ReportContent content;
  content.title = std::move(title);
  content.curves = analysis.curves;
  // These members point into `analysis`, which therefore has to outlive the returned content.
  content.convergence = &analysis.convergence;
  content.surrogates = &analysis.surrogates;
  content.judgement = analysis.judgement;
  content.names = names;
  content.range = &analysis.range;
  content.stationarity = &analysis.stationarity;
  content.length = analysis.length;
  content.delay = analysis.delay;
  content.theiler = analysis.theiler;
  content.maxScale = analysis.maxScale;
  content.evidence = &analysis.evidence;
  return content;
}

std::string evidenceLines(const EmbeddingEvidence& evidence, int delay) {
  std::string out = "delay: T = " + std::to_string(delay);
  if (evidence.delayChoice) {
    const DelayChoice& d = *evidence.delayChoice;
    out += " by --delay auto (" + std::to_string(d.boxes) + " boxes, lags up to " + std::to_string(d.maxDelay) +
           "): " + d.reason + "; give --delay T to set another";
  } else {
    out += ", given";
  }
  out += "\n";
  if (evidence.cao) {
    const CaoResult& cao = *evidence.cao;
    if (cao.refusal) {
      out += "cao: none: " + *cao.refusal + "\n";
    } else {
      out += "cao: suggested m = " + (cao.dimension ? std::to_string(*cao.dimension) : std::string("none")) +
             "; " + cao.verdict + "\n";
    }
  }
  if (!evidence.takens.empty()) {
    std::string line = "maximum likelihood:";
    bool first = true;
    for (const TakensAtDimension& t : evidence.takens) {
      line += first ? " NDIM " : "; NDIM ";
      first = false;
      line += std::to_string(t.ndim) + " ";
      const TakensEstimate& e = t.estimate;
      // Each dimension gives either its refusal in parentheses or its D with interval and bounds,
      // so the line reads " NDIM 3 D = ...; NDIM 4 none (...)".
      line += e.refusal ? "none (" + *e.refusal + ")"
                        : "D = " + fixedText(e.dimension) + " in [" + fixedText(e.low) + ", " + fixedText(e.high) +
                              "] (cells " + fixedText(e.boundLow) + " .. " + fixedText(e.boundHigh) + ")";
    }
    // The scale range is taken from the first dimension that was actually estimated; if all of
    // them were refused, no range is given.
    const auto estimated = std::find_if(evidence.takens.begin(), evidence.takens.end(),
                                        [](const TakensAtDimension& t) { return !t.estimate.refusal; });
    if (estimated != evidence.takens.end()) {
      line += "; r = " + fixedText(estimated->estimate.rMin, 4) + " .. " + fixedText(estimated->estimate.rMax, 4);
    }
    if (evidence.takensComparison) {
      const TakensComparison& c = *evidence.takensComparison;
      line += c.disagrees ? "; disagrees with the slopes' D" : "; agrees with the slopes' D";
    }
    out += line + "\n";
  }
  if (evidence.eckmannRuelle) out += "eckmann-ruelle: " + evidence.eckmannRuelle->note + "\n";
  return out;
}

std::string formatReportTable(const ReportContent& c) {
  // Each row is formatted into this fixed buffer; snprintf stops at its size.
  char line[1024];
  std::string out = c.title + "\n\n";
  std::snprintf(line, sizeof line, "%4s  %-18s  %-20s  %6s  %5s  %s\n", "NDIM", "region in ln r", "C in the region",
                "D", "+-", "note");
  out += line;
  for (std::size_t i = 0; i < c.curves.size(); ++i) {
    const CurveAnalysis& a = c.curves[i];
    std::string note = dimensionNote(a);
    // When files are given they are indexed by curve, so there must be one file per curve.
    if (!c.files.empty()) note = c.files[i] + ": " + note;
    if (a.estimate) {
      const DimensionEstimate& e = *a.estimate;
      std::snprintf(line, sizeof line, "%4d  %7.3f .. %7.3f  %8.2e .. %8.2e  %6.3f  %5.3f  %s\n", a.ndim, e.lnRLow,
                    e.lnRHigh, e.cLow, e.cHigh, e.dimension, e.uncertainty, note.c_str());
    } else {
      // A row with no estimate puts a single "-" in place of all its numbers, and the note goes
      // last as usual.
      std::snprintf(line, sizeof line, "%4d  %-57s  %s\n", a.ndim, "-", note.c_str());
    }
    out += line;
  }
  out += "\n";
  if (c.range != nullptr) {
    std::string scales = "scales:";
    // The Theiler window appears only when it is known.
    if (c.theiler) scales += " Theiler window " + std::to_string(*c.theiler) + ";";
    scales += c.range->noiseLnR ? " noise below ln r = " + fixedText(*c.range->noiseLnR, 2)
                                : std::string(" no noise scale found");
    scales += c.range->low ? "; common range ln r = " + fixedText(*c.range->low, 2) + " .. " +
                                 fixedText(*c.range->high, 2)
                           : "; no common range: " + c.range->reason;
    out += scales + "\n";
  }
  if (c.stationarity != nullptr) out += "stationarity: " + c.stationarity->note + "\n";
  out += "convergence: " + convergenceStatement(*c.convergence) + "\n";
  // Without a known delay the evidence lines show T = 1.
  if (c.evidence != nullptr) out += evidenceLines(*c.evidence, c.delay.value_or(1));
  if (c.surrogates != nullptr && c.surrogates->has_value()) {
    const SurrogateTest& s = **c.surrogates;
    std::string values;
    // A lower bound of an unbounded slope reads ">=2.94".
    for (std::size_t k = 0; k < s.statistics.size(); ++k) {
      const std::optional<double>& d = s.statistics[k];
      // A missing lowerBounds entry counts as no bound.
      const bool bound = k < s.lowerBounds.size() && s.lowerBounds[k];
      values += std::string(bound ? " >=" : " ") + (d ? fixedText(*d, 2) : std::string("none"));
    }
    out += "surrogates: D of the data " + (s.data ? fixedText(*s.data) : std::string("none")) + ", of the " +
           std::to_string(s.count) + " IAAFT surrogates" + values +
           (s.pValue ? ": rank " + std::to_string(s.rank) + " of " + std::to_string(s.count + 1) + ", p = " +
                           fixedText(*s.pValue, 3) + (s.significant ? ", significant" : ", not significant")
                     : std::string(": no test")) +
           "\n";
  } else {
    out += "surrogates: none\n";
  }
  out += "verdict: " + verdictText(c.judgement, c.names) + "\n";
  return out;
}

}  // namespace corrsum::report
