// The parameters of a series' analysis, each once: its name in Python and
// on the command line, its kind, its range, its default and its help. The
// command line (report_arguments.cc) sets up its options from this table,
// the Python module checks its arguments against it and takes its
// defaults from it, and docs/parameters.md is written from it
// (parameterTableMarkdown), so that a range or a default lives in one
// place.
//
// For example kWindowParameter says: Python's `window`, the command line's
// --window, an odd whole number from 3 to 1001, default 31.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "report/analysis/dimensions.h"
#include "report/analysis/local_slopes.h"
#include "report/analysis/scaling_region.h"
#include "report/analysis/series_analysis.h"

namespace corrsum::report {

enum class ParameterKind {
  /// A whole number within [lowest, highest], or "auto".
  delay,
  /// One or more distinct whole numbers within [lowest, highest].
  dimensions,
  /// A whole number within [lowest, highest].
  whole,
  /// An odd whole number within [lowest, highest].
  oddWhole,
  /// A whole number from 0 to 2^64 - 1 (lowest and highest unused).
  seed,
  /// A finite real number within [lowest, highest].
  real,
  /// A finite real number above lowest (0; highest unused), from the
  /// smallest normal double on: a scale below that means nothing.
  positiveReal,
};

struct Parameter {
  /// The Python argument, as the docs name it: "min_span".
  std::string_view name;
  /// The command-line option: "--min-span".
  std::string_view option;
  ParameterKind kind;
  double lowest = 0.0;
  double highest = 0.0;
  /// The value taken when none is given; nothing when the parameter must
  /// be given or is found from the series.
  std::optional<double> defaultValue;
  /// The default in words, where a number alone would not say it: "ln 4",
  /// "from the series".
  std::string_view defaultNote;
  /// The unit of the value, empty for counts.
  std::string_view unit;
  /// The command line's help for the option.
  std::string_view help;
};

inline constexpr std::uint64_t kLargestSeed = std::numeric_limits<std::uint64_t>::max();

inline constexpr Parameter kDelayParameter{
    "delay", "--delay", ParameterKind::delay, 1, 500, std::nullopt, "must be given", "samples",
    "the delay T, or auto to choose it from the series (series mode; with --points, the T of the curve files)"};
inline constexpr Parameter kDimsParameter{
    "dims", "--dims", ParameterKind::dimensions, Dimensions::kSmallest, Dimensions::kLargest, std::nullopt,
    "must be given", "",
    "embedding dimensions: A..B or a list 1,2,3 (curve files: one per file, default the number in each name)"};
inline constexpr Parameter kSurrogatesParameter{
    "surrogates", "--surrogates", ParameterKind::whole, 0, 1000, kDefaultSurrogates, "", "",
    "IAAFT surrogates for the significance test (0: none)"};
inline constexpr Parameter kTheilerParameter{
    "theiler", "--theiler", ParameterKind::whole, 0, 1 << 30, std::nullopt,
    "from the series", "samples",
    "leave out pairs of delay vectors W or fewer steps apart in time (default: the first lag where the "
    "autocorrelation falls below 1/e; 0: every pair)"};
inline constexpr Parameter kSeedParameter{
    "seed", "--seed", ParameterKind::seed, 0, 0, static_cast<double>(kDefaultSeed), "", "",
    "seed of the surrogates' random numbers, 0 to 18446744073709551615"};
inline constexpr Parameter kMaxScaleParameter{
    "max_scale", "--max-scale", ParameterKind::positiveReal, 0, 0, std::nullopt, "every pair", "the series' units",
    "series: count the pairs of delay vectors only up to this distance R (in the series' units), for records too "
    "long to count every pair"};
inline constexpr Parameter kThreadsParameter{
    "threads", "--threads", ParameterKind::whole, 0, 1024, 0, "every available core", "",
    "counting threads (default: every available core)"};
inline constexpr Parameter kWindowParameter{
    "window", "--window", ParameterKind::oddWhole, 3, 1001, kDefaultSlopeWindow, "", "points",
    "points in the sliding window of the local slopes (odd)"};
inline constexpr Parameter kMinSpanParameter{
    "min_span", "--min-span", ParameterKind::real, 0.1, 20.0, kDefaultMinSpan, "ln 4", "ln r",
    "shortest scaling region in ln r (default ln 4)"};
inline constexpr Parameter kMinPairsParameter{
    "min_pairs", "--min-pairs", ParameterKind::real, 0.0, 1e18, kDefaultMinPairs, "", "pairs",
    "pairs at the lower end of a region"};
inline constexpr Parameter kMaxCParameter{
    "max_c", "--max-c", ParameterKind::real, 1e-12, 1.0, kDefaultMaxC, "", "C",
    "leave out the top of each curve, above this C"};

/// Every parameter of a series' analysis, in the order of Python's
/// corrsum.analyse.
inline constexpr std::array kSeriesParameters{
    kDelayParameter,   kDimsParameter,    kSurrogatesParameter, kSeedParameter,
    kTheilerParameter, kWindowParameter,  kMinSpanParameter,    kMinPairsParameter,
    kMaxCParameter,    kThreadsParameter, kMaxScaleParameter};

/// The range of `p` in words: "0 to 1000", "3 to 1001, odd", "0.1 to 20",
/// "above 0", "1 to 500, or auto", "1 to 50 each, distinct".
std::string parameterRangeText(const Parameter& p);

/// The default of `p` in words: "19", "1.38629 (ln 4)", "from the series".
std::string parameterDefaultText(const Parameter& p);

/// The table of kSeriesParameters in Markdown, as docs/parameters.md holds
/// it: a title, a paragraph and one row per parameter (Python name,
/// option, range, default, unit, help).
std::string parameterTableMarkdown();

}  // namespace corrsum::report
