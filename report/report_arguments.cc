/*
 * Parses corrsum-report's command line with CLI11 in two stages. addOptions binds options either
 * directly into ReportArguments or, when they need checks CLI11 cannot make, into RawOptions.
 * parseReportArguments then converts those raw values, keeps optionals only for options actually
 * given, and checks the mode with seriesModeError or curveModeError. Help, version and error texts
 * are returned in ArgumentsResult rather than printed. Later, resolveAutoDelay sets the delay for
 * --delay auto, and seriesOptionsOf copies the finished arguments into SeriesOptions.
 */
#include "report/report_arguments.h"

#include "report/files/path_name.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <set>

#include "report/analysis/delay_choice.h"
#include "report/analysis/parameters.h"

namespace corrsum::report {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The whole text must be a number: "12x" and "" give nothing, while "-3" converts to -3, so
// callers check the range themselves. from_chars accepts neither a leading "+" nor spaces.
std::optional<int> wholeInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// CLI11's ranges let NaN through (no comparison with it fails): every real
// option must be a finite number before its range is checked.
const CLI::Validator kFinite(
    [](std::string& v) {
      char* end = nullptr;
      const double x = std::strtod(v.c_str(), &end);
      // Empty text, trailing characters, "inf" and "nan" are all refused here.
      return end != v.c_str() && *end == '\0' && std::isfinite(x) ? std::string()
                                                                   : "\"" + v + "\" is not a finite number";
    },
    "FINITE");

// 0 .. 2^64 - 1 in decimal digits, nothing else (no sign, no wrap).
std::optional<std::uint64_t> wholeSeed(std::string_view text) {
  std::uint64_t value = 0;
  // Requiring a leading digit refuses empty text and any sign. A value past 2^64 - 1 makes
  // from_chars report out of range instead of wrapping.
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

constexpr std::string_view kDescription =
    "Reads the correlation dimension off correlation-integral curves.\n"
    "  curve files:  corrsum-report [options] FILE...\n"
    "                (the curve files of one corrsum run, one per embedding dimension)\n"
    "  a series:     corrsum-report --series FILE --delay T --dims A..B [options]\n"
    "                (counts the curves itself, with error bars from segments of the series\n"
    "                and a test against IAAFT surrogates)";

}  // namespace

std::optional<std::vector<int>> parseDimensionList(std::string_view text) {
  std::vector<int> dims;
  // The A..B form: both ends must be whole numbers within the allowed dimensions and B at least A,
  // so "3..3" gives {3} and "5..2" gives nothing.
  const std::size_t range = text.find("..");
  if (range != std::string_view::npos) {
    const std::optional<int> a = wholeInt(text.substr(0, range));
    const std::optional<int> b = wholeInt(text.substr(range + 2));
    if (!a || !b || *a < Dimensions::kSmallest || *b < *a || *b > Dimensions::kLargest) return std::nullopt;
    for (int m = *a; m <= *b; ++m) dims.push_back(m);
    return dims;
  }
  std::size_t pos = 0;
  // The comma list: an empty item, as in "1,,2" or a trailing comma, fails because wholeInt("")
  // gives nothing. Repeated dimensions are kept here and refused later by the mode checks.
  while (true) {
    const std::size_t comma = text.find(',', pos);
    const std::optional<int> d =
        wholeInt(text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos));
    if (!d || *d < Dimensions::kSmallest || *d > Dimensions::kLargest) return std::nullopt;
    dims.push_back(*d);
    if (comma == std::string_view::npos) return dims;
    pos = comma + 1;
  }
}

std::optional<int> dimensionFromFileName(std::string_view path) {
  const std::string_view name = stemOf(path);
  std::size_t end = name.size();
  while (end > 0 && !isDigit(name[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && isDigit(name[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  const std::string_view digits = name.substr(begin, end - begin);
  // More than seven digits is refused before conversion, so the value cannot overflow int; the
  // result must also lie in 1 to 1000000.
  if (digits.size() > 7) return std::nullopt;
  const std::optional<int> d = wholeInt(digits);
  if (!d || *d < 1 || *d > 1000000) return std::nullopt;
  return d;
}

namespace {

// What the command line gives as text to be checked here, or as a value
// kept only when the option was given.
struct RawOptions {
  std::string dims;
  double maxScale = 0.0;
  long long points = 0;
  std::string delay;
  int theiler = 0;
  // The seed is kept as text so that wholeSeed can check the full unsigned 64-bit range, which
  // CLI11's integer conversion would not.
  std::string seed = std::to_string(kDefaultSeed);
};

// The option, help and range of a parameter from the table, in CLI11's
// terms. A whole number's range is checked as int, a real's as double, as
// CLI11 words its messages after the type ("Value 0 not in range 1 to 500").
std::string optionOf(const Parameter& p) { return std::string(p.option); }
std::string helpOf(const Parameter& p) { return std::string(p.help); }
// Whole-number limits are cast to int so that CLI11 checks and words its message as for an int.
CLI::Range wholeRange(const Parameter& p) {
  return CLI::Range(static_cast<int>(p.lowest), static_cast<int>(p.highest));
}
CLI::Range realRange(const Parameter& p) { return CLI::Range(p.lowest, p.highest); }

void addOptions(CLI::App& app, ReportArguments& a, RawOptions& raw) {
  app.set_version_flag("--version", std::string("corrsum-report ") + CORRSUM_VERSION);
  app.add_option("FILE", a.files, "curve files, one per embedding dimension");
  app.add_option("--series", a.seriesPath, "analyse this series file (one value per line; - reads standard input)");
  app.add_option("--column", a.column, "series: the column K (from 1) or the header's NAME holding the series; all, or a list such as 2,5,7 or Fz,Cz, "
                 "analyses each as a channel of its own");
  app.add_option(optionOf(kDimsParameter), raw.dims, helpOf(kDimsParameter));
  const CLI::Range delayRange = wholeRange(kDelayParameter);
  // The delay is kept as text because it is either the kAutoDelay word or a whole number within
  // kDelayParameter's range.
  app.add_option(optionOf(kDelayParameter), raw.delay, helpOf(kDelayParameter))
      ->type_name("INT")
      ->check(CLI::Validator(
          [delayRange](std::string& v) { return v == kAutoDelay ? std::string() : delayRange(v); },
          "INT in [" + std::to_string(static_cast<int>(kDelayParameter.lowest)) + " - " +
              std::to_string(static_cast<int>(kDelayParameter.highest)) + "] or " + std::string(kAutoDelay)));
  app.add_option("--points", raw.points,
                 "series: use the first N values (default all); curve files: the N they were made from")
      ->check(CLI::Range(1LL, 1LL << 40));
  app.add_option(optionOf(kSurrogatesParameter), a.surrogates, helpOf(kSurrogatesParameter))
      ->capture_default_str()
      ->check(wholeRange(kSurrogatesParameter));
  app.add_option(optionOf(kTheilerParameter), raw.theiler, helpOf(kTheilerParameter))
      ->check(wholeRange(kTheilerParameter));
  app.add_option(optionOf(kSeedParameter), raw.seed, helpOf(kSeedParameter))->capture_default_str();
  // kFinite runs first, so NaN is refused before the positivity check, which NaN would pass.
  app.add_option(optionOf(kMaxScaleParameter), raw.maxScale, helpOf(kMaxScaleParameter))
      ->check(kFinite & CLI::PositiveNumber);
  app.add_option(optionOf(kThreadsParameter), a.threads, helpOf(kThreadsParameter))
      ->check(wholeRange(kThreadsParameter));
  app.add_flag("--json", a.json, "print one JSON object instead of the table");
  app.add_flag("--curves", a.curves, "with --json: each dimension's ln r, ln C and local slopes too");
  app.add_option("--plot", a.plotPath, "draw curves, local slopes and regions into this .svg, .png or .pdf file (several channels: a folder DIR/)");
  app.add_option("--stp", a.stpPath, "draw the space-time separation plot into this .svg, .png or .pdf file");
  app.add_flag("--force", a.force, "let --plot and --stp replace an existing file");
  app.add_flag("--verbose", a.verbose, "series mode: say on standard error which counting kernel ran and why");
  // The window must be both within its range and odd; wholeInt is used again because the validator
  // sees only the text.
  app.add_option(optionOf(kWindowParameter), a.analysis.window, helpOf(kWindowParameter))
      ->capture_default_str()
      ->check(wholeRange(kWindowParameter) & CLI::Validator(
                                        [](std::string& v) {
                                          const std::optional<int> w = wholeInt(v);
                                          return w && *w % 2 == 1 ? std::string() : "the window must be odd";
                                        },
                                        "ODD"));
  app.add_option(optionOf(kMinSpanParameter), a.analysis.region.minSpan, helpOf(kMinSpanParameter))
      ->capture_default_str()
      ->check(kFinite & realRange(kMinSpanParameter));
  app.add_option(optionOf(kMinPairsParameter), a.analysis.region.minPairs, helpOf(kMinPairsParameter))
      ->capture_default_str()
      ->check(kFinite & realRange(kMinPairsParameter));
  app.add_option(optionOf(kMaxCParameter), a.analysis.region.maxC, helpOf(kMaxCParameter))
      ->capture_default_str()
      ->check(kFinite & realRange(kMaxCParameter));

}

// Series mode: no curve files, a delay, and distinct dimensions (sorted).
std::optional<std::string> seriesModeError(ReportArguments& a, const std::optional<std::vector<int>>& givenDims) {
  // Series mode refuses curve files and needs either a numeric or an automatic delay, plus
  // dimensions; Dimensions::of returns nothing when a dimension repeats.
  if (!a.files.empty()) return "--series and curve files exclude each other (" + a.files.front() + ")";
  if (!a.delay && !a.autoDelay) return "--series needs --delay T";
  if (!givenDims) return "--series needs --dims, such as 1..10";
  std::optional<Dimensions> dims = Dimensions::of(*givenDims);
  if (!dims) return "--dims: a dimension is given twice";
  a.dimensions = std::move(*dims);
  return std::nullopt;
}

// Curve-file mode: no series options, and one distinct dimension per file,
// given or read from the file's name.
std::optional<std::string> curveModeError(ReportArguments& a, const CLI::App& app,
                                          const std::optional<std::vector<int>>& givenDims) {
  // These options act only on a series, so giving any of them without --series is an error rather
  // than being ignored.
  for (const char* option : {"--surrogates", "--seed", "--theiler", "--column", "--stp", "--max-scale"}) {
    if (app.count(option) > 0) return std::string(option) + " needs --series";
  }
  if (a.files.empty()) return "no curve file given (and no --series)";
  if (a.autoDelay) return "--delay auto needs --series: curve files were made with a delay of their own";
  // --points and --delay must be given together or not at all for curve files.
  if (a.points.has_value() != a.delay.has_value()) return "--points and --delay go together for curve files";
  if (givenDims) {
    // With --dims there must be exactly one dimension per file, matched in order.
    if (givenDims->size() != a.files.size()) {
      return "--dims gives " + std::to_string(givenDims->size()) + " dimension" +
             (givenDims->size() == 1 ? "" : "s") + " for " + std::to_string(a.files.size()) + " file" +
             (a.files.size() == 1 ? "" : "s");
    }
    a.dims = *givenDims;
  } else {
    for (const std::string& file : a.files) {
      const std::optional<int> d = dimensionFromFileName(file);
      if (!d) {
        return "cannot tell the embedding dimension of " + file +
               ": its name holds no number; give the dimensions with --dims";
      }
      a.dims.push_back(*d);
    }
  }
  // a.dims holds one entry per file in both branches, so a.files[i] names the file that repeats a
  // dimension.
  std::set<int> seen;
  for (std::size_t i = 0; i < a.dims.size(); ++i) {
    if (!seen.insert(a.dims[i]).second) {
      return "embedding dimension " + std::to_string(a.dims[i]) + " is given twice (" + a.files[i] + ")";
    }
  }
  return std::nullopt;
}

}  // namespace

ArgumentsResult parseReportArguments(std::span<const std::string> args) {
  ArgumentsResult result;
  ReportArguments a;
  RawOptions raw;
  CLI::App app{std::string(kDescription), "corrsum-report"};
  addOptions(app, a, raw);

  // CLI11's parse of a vector takes the arguments in reverse order, so they are reversed first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    result.text = app.help();
    return result;
  } catch (const CLI::CallForVersion& e) {
    result.text = std::string(e.what()) + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    result.error = e.what();
    return result;
  }
  // Each later check returns through fail, which leaves the arguments unset and the message in
  // error.
  const auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  if (const std::optional<std::uint64_t> seed = wholeSeed(raw.seed)) {
    a.seed = *seed;
  } else {
    return fail("--seed: \"" + raw.seed + "\" is not a whole number from 0 to 18446744073709551615");
  }
  if (a.curves && !a.json) return fail("--curves needs --json");
  // points, theiler and maxScale are copied only when given, so has_value() means the user set
  // them.
  if (app.count("--points") > 0) a.points = raw.points;
  if (app.count("--delay") > 0) {
    if (raw.delay == kAutoDelay) {
      a.autoDelay = true;
    } else {
      // The text passed the range check; it converts as CLI11 converts a
      // whole number (0x10 and +5 included).
      int delay = 0;
      // The message repeats the range check's wording for a text that passed that check but does
      // not convert.
      if (!CLI::detail::lexical_cast(raw.delay, delay)) return fail("--delay: Value " + raw.delay + " not in range 1 to 500");
      a.delay = delay;
    }
  }
  if (app.count("--theiler") > 0) a.theiler = raw.theiler;
  if (app.count("--max-scale") > 0) a.maxScale = raw.maxScale;
  for (const char* option : {"--plot", "--stp"}) {
    // The third character tells "--plot" ('p') from "--stp" ('s'), so this picks the matching
    // path.
    if (app.count(option) > 0 && (option[2] == 'p' ? a.plotPath : a.stpPath).empty()) {
      return fail(std::string(option) + ": the figure's file name is empty");
    }
  }
  std::optional<std::vector<int>> givenDims;
  if (app.count("--dims") > 0) {
    givenDims = parseDimensionList(raw.dims);
    if (!givenDims) return fail("--dims: \"" + raw.dims + "\" is not A..B or a list such as 1,2,3 of dimensions 1 to 50");
  }
  // seriesMode decides which set of checks runs; both may fill in a.dimensions or a.dims.
  const std::optional<std::string> error = a.seriesMode() ? seriesModeError(a, givenDims) : curveModeError(a, app, givenDims);
  if (error) return fail(*error);
  result.arguments = std::move(a);
  return result;
}

// Does nothing without --delay auto. Otherwise it chooses a delay from the series values, and on
// success sets a.delay and a.delayChoice and returns a note. On failure it returns the choice's
// reason as an error and leaves a.delay unset.
DelayResolution resolveAutoDelay(ReportArguments& a, std::span<const float> values, bool gaps) {
  DelayResolution resolution;
  if (!a.autoDelay) return resolution;
  DelayOptions options;
  options.gaps = gaps;
  const DelayChoice choice = chooseDelay(values, options);
  if (!choice.delay) {
    resolution.error = "--delay auto: " + choice.reason;
    return resolution;
  }
  a.delay = *choice.delay;
  a.delayChoice = choice;
  resolution.note = "--delay auto: T = " + std::to_string(*choice.delay) + ", " + choice.reason;
  return resolution;
}

SeriesOptions seriesOptionsOf(const ReportArguments& a) {
  SeriesOptions options;
  // a.delay must be set by now, either from --delay T or by resolveAutoDelay, because it is
  // dereferenced without a check.
  options.delay = *a.delay;
  options.dims = a.dimensions;
  options.surrogates = a.surrogates;
  options.theiler = a.theiler;
  options.seed = a.seed;
  options.threads = a.threads;
  options.analysis = a.analysis;
  // The figure draws the surrogates' local slopes at every scale.
  options.surrogateCurvesInFull = !a.plotPath.empty();
  options.maxScale = a.maxScale;
  options.delayChoice = a.delayChoice;
  return options;
}

}  // namespace corrsum::report
