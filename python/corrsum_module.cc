// corrsum._corrsum: the engine and the report's analysis for Python. The
// package's pure-Python layer (corrsum/__init__.py) turns array-likes into
// contiguous float32 arrays and checks them; this module checks the
// options with the report's own command-line parser, so a bad value is
// refused in the words corrsum-report uses, and then calls the very
// functions the programs call.
//
// Counting runs on a worker thread with the GIL released, while the
// calling thread wakes every kSignalPoll to let Python run its signal
// handlers: a KeyboardInterrupt sets the count's cancel flag, the worker
// stops before its next lag, and the exception is raised once the worker
// has ended. Nothing here writes to stdout or stderr or ends the
// process; every failure becomes a Python exception.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "report/files/curve_file.h"
#include "textio/input_bytes.h"
#include "report/report_arguments.h"
#include "report/analysis/number_text.h"
#include "report/analysis/parameters.h"
#include "report/formats/curves_figure.h"
#include "report/formats/report_json.h"
#include "report/formats/report_table.h"
#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"
#include "report/analysis/surrogates.h"

namespace py = pybind11;

namespace corrsum::python {
namespace {

// How often the waiting thread looks for a pending signal: well under the
// second within which Ctrl-C must stop a count.
constexpr std::chrono::milliseconds kSignalPoll{50};

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

std::span<const float> valuesOf(const FloatArray& x) {
  if (x.ndim() != 1) throw py::value_error("the series must be a 1-D array");
  return {x.data(), static_cast<std::size_t>(x.shape(0))};
}

// ---- Arguments: checked against the parameter table, refused in Python's
// words under the argument's Python name.

std::string typeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

// A whole number as Python sees one (int, numpy's integers: anything
// numbers.Integral admits), never a bool: a delay of True or 1.5 is a
// mistake, not a 1.
bool isWhole(py::handle value) {
  return !PyBool_Check(value.ptr()) &&
         py::isinstance(value, py::module_::import("numbers").attr("Integral"));
}
bool isReal(py::handle value) {
  return !PyBool_Check(value.ptr()) && py::isinstance(value, py::module_::import("numbers").attr("Real"));
}

// A whole number's value, or nothing beyond the range of long long (then
// out of every range); `text` gets its decimal digits for a message.
std::optional<long long> wholeValue(py::handle value, std::string& text) {
  const py::int_ whole(py::reinterpret_borrow<py::object>(value));
  text = py::str(whole.ptr());
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
  if (overflow != 0) return std::nullopt;
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}

std::string name(const report::Parameter& p) { return std::string(p.name); }

std::string wholeText(double value) { return std::to_string(static_cast<long long>(value)); }

// A whole-number parameter (whole, oddWhole): "surrogates: -1 is out of
// range; use 0 to 1000".
long long wholeArgument(const report::Parameter& p, py::handle value) {
  if (!isWhole(value)) throw py::type_error(name(p) + " must be a whole number, not " + typeName(value));
  std::string text;
  const std::optional<long long> v = wholeValue(value, text);
  if (!v || *v < p.lowest || *v > p.highest) {
    throw py::value_error(name(p) + ": " + text + " is out of range; use " + wholeText(p.lowest) + " to " +
                          wholeText(p.highest));
  }
  if (p.kind == report::ParameterKind::oddWhole && *v % 2 == 0) {
    throw py::value_error(name(p) + ": " + text + " is even; use an odd number from " + wholeText(p.lowest) +
                          " to " + wholeText(p.highest));
  }
  return *v;
}

std::uint64_t seedArgument(py::handle value) {
  const report::Parameter& p = report::kSeedParameter;
  if (!isWhole(value)) throw py::type_error(name(p) + " must be a whole number, not " + typeName(value));
  const py::int_ whole(py::reinterpret_borrow<py::object>(value));
  const unsigned long long v = PyLong_AsUnsignedLongLong(whole.ptr());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::value_error(name(p) + ": " + std::string(py::str(whole.ptr())) + " is out of range; use " +
                          report::parameterRangeText(p));
  }
  return v;
}

// A number as %g writes it, as Python's f"{x:g}" does: "0.1", "1e+18".
std::string shortNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// A real parameter (real, positiveReal), finite and within its range:
// "min_span: 0.01 is out of range; use 0.1 to 20".
double realArgument(const report::Parameter& p, py::handle value) {
  if (!isReal(value)) throw py::type_error(name(p) + " must be a number, not " + typeName(value));
  const py::float_ real(py::reinterpret_borrow<py::object>(value));
  const double v = real;
  const std::string text = py::repr(real);
  if (!std::isfinite(v)) throw py::value_error(name(p) + ": " + text + " is not finite");
  if (p.kind == report::ParameterKind::positiveReal) {
    if (!(v > p.lowest && v >= std::numeric_limits<double>::min())) {
      throw py::value_error(name(p) + ": " + text + " is out of range; use a number above " + shortNumber(p.lowest));
    }
  } else if (!(v >= p.lowest && v <= p.highest)) {
    throw py::value_error(name(p) + ": " + text + " is out of range; use " + shortNumber(p.lowest) + " to " +
                          shortNumber(p.highest));
  }
  return v;
}

// The delay: a whole number in range, or "auto" (then a.autoDelay).
void takeDelay(report::ReportArguments& a, py::handle value) {
  const report::Parameter& p = report::kDelayParameter;
  const std::string range = wholeText(p.lowest) + " to " + wholeText(p.highest) + " or '" +
                            std::string(report::kAutoDelay) + "'";
  if (py::isinstance<py::str>(value)) {
    if (std::string(py::str(value)) == report::kAutoDelay) {
      a.autoDelay = true;
      a.delay.reset();
      return;
    }
    throw py::value_error(name(p) + ": " + std::string(py::repr(value)) + " is neither a whole number nor '" +
                          std::string(report::kAutoDelay) + "'");
  }
  if (!isWhole(value)) {
    throw py::type_error(name(p) + " must be a whole number or '" + std::string(report::kAutoDelay) + "', not " +
                         typeName(value));
  }
  std::string text;
  const std::optional<long long> v = wholeValue(value, text);
  if (!v || *v < p.lowest || *v > p.highest) throw py::value_error(name(p) + ": " + text + " is out of range; use " + range);
  a.delay = static_cast<int>(*v);
  a.autoDelay = false;
}

// The dimensions: a whole number, or an iterable of distinct ones (a list,
// a range, a numpy array), each checked in the order given.
report::Dimensions dimensionsArgument(py::handle value) {
  const report::Parameter& p = report::kDimsParameter;
  const std::string allowed = "a whole number or a list of them";
  std::vector<py::object> items;
  if (isWhole(value)) {
    items.push_back(py::reinterpret_borrow<py::object>(value));
  } else if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) {
    throw py::type_error(name(p) + " must be " + allowed + ", not a string");
  } else {
    PyObject* iterator = PyObject_GetIter(value.ptr());
    if (iterator == nullptr) {
      PyErr_Clear();
      throw py::type_error(name(p) + " must be " + allowed + ", not " + typeName(value));
    }
    const py::object owner = py::reinterpret_steal<py::object>(iterator);
    while (PyObject* item = PyIter_Next(iterator)) items.push_back(py::reinterpret_steal<py::object>(item));
    if (PyErr_Occurred()) throw py::error_already_set();
  }
  if (items.empty()) throw py::value_error(name(p) + " is empty: give at least one embedding dimension");
  std::vector<int> dims;
  for (const py::object& item : items) {
    if (!isWhole(item)) throw py::type_error(name(p) + " must hold whole numbers, not " + typeName(item));
    std::string text;
    const std::optional<long long> d = wholeValue(item, text);
    if (!d || *d < p.lowest || *d > p.highest) {
      throw py::value_error(name(p) + ": " + text + " is not an embedding dimension; use " + wholeText(p.lowest) +
                            " to " + wholeText(p.highest));
    }
    if (std::find(dims.begin(), dims.end(), *d) != dims.end()) {
      throw py::value_error(name(p) + ": " + text + " is given twice");
    }
    dims.push_back(static_cast<int>(*d));
  }
  return *report::Dimensions::of(dims);
}

// The options of both counts: the delay, the dimensions, the threads and
// the largest scale, straight into the structure the command line fills.
report::ReportArguments countArguments(py::handle delay, py::handle dims, py::handle threads, py::handle maxScale) {
  report::ReportArguments a;
  takeDelay(a, delay);
  a.dimensions = dimensionsArgument(dims);
  if (!threads.is_none()) a.threads = static_cast<int>(wholeArgument(report::kThreadsParameter, threads));
  if (!maxScale.is_none()) a.maxScale = realArgument(report::kMaxScaleParameter, maxScale);
  return a;
}

// Runs `work` on a worker thread with the GIL released, polling for
// signals; on a pending one (a KeyboardInterrupt, or whatever a handler
// raised) sets `cancel`, waits for the worker and raises it. `work`
// touches no Python object. An exception thrown by `work` is rethrown
// here. Where no thread can be started, `work` runs on this one, still
// without the GIL, and cannot be interrupted.
template <typename Work>
void runInterruptibly(Work&& work, std::atomic<bool>& cancel) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr failure;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    std::thread worker;
    try {
      worker = std::thread([&] {
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
      });
    } catch (const std::system_error&) {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      done = true;
    }
    if (worker.joinable()) {
      std::unique_lock<std::mutex> lock(mutex);
      while (!finished.wait_for(lock, kSignalPoll, [&] { return done; })) {
        if (interrupted) continue;
        lock.unlock();
        {
          py::gil_scoped_acquire acquire;
          // The handler's exception stays set on this thread until
          // error_already_set below takes it.
          if (PyErr_CheckSignals() != 0) interrupted = true;
        }
        if (interrupted) cancel.store(true);
        lock.lock();
      }
      lock.unlock();
      worker.join();
    }
  }
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
}

// One coordinate of `points` as a new numpy array of T.
template <typename T, typename Field>
py::array_t<T> column(const std::vector<report::CurvePoint>& points, Field field) {
  py::array_t<T> out(static_cast<py::ssize_t>(points.size()));
  T* data = out.mutable_data();
  for (std::size_t i = 0; i < points.size(); ++i) data[i] = static_cast<T>(points[i].*field);
  return out;
}

py::array_t<double> doubles(const std::vector<double>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), out.mutable_data());
  return out;
}

// curves(values, dims, delay, theiler, threads, max_scale) -> [(ndim,
// ln_r, ln_c, pairs)] in increasing NDIM: every row corrsum writes,
// repeated rows included, as float32; pairs of vectors whose indices
// differ by `theiler` or less left out.
py::list curves(const FloatArray& x, py::handle dims, py::handle delay, py::handle theilerArgument, py::handle threads,
                py::handle maxScale, bool gaps) {
  const std::span<const float> values = valuesOf(x);
  report::ReportArguments a = countArguments(delay, dims, threads, maxScale);
  const int theiler = static_cast<int>(wholeArgument(report::kTheilerParameter, theilerArgument));
  if (values.empty()) throw py::value_error("the series is empty");
  if (const report::DelayResolution resolved = report::resolveAutoDelay(a, values, gaps); resolved.error) {
    throw py::value_error(*resolved.error);
  }
  if (const std::optional<std::string> refusal = report::CurveCounter::refusal(values.size())) {
    throw py::value_error(*refusal);
  }
  if (gaps && report::hasGaps(values)) {
    // Curves normalised by no pair at all would say nothing: the largest
    // dimension must keep a pair of vectors that avoid the gaps.
    if (const std::optional<std::string> refusal =
            report::gapRefusal(values, a.dimensions.largest(), *a.delay, theiler)) {
      throw py::value_error(*refusal);
    }
  }
  std::vector<report::SeriesCurve> counted;
  report::CountProgress progress;
  runInterruptibly(
      [&] {
        report::CurveCounter engine(a.threads);
        const double scale = a.maxScale.value_or(INFINITY);
        counted = engine.curvesBelow(values, *a.delay, a.dimensions, theiler, scale, &progress, scale);
      },
      progress.pass.cancel);
  py::list out;
  for (const report::SeriesCurve& curve : counted) {
    py::array_t<float> lnR(static_cast<py::ssize_t>(curve.rows.size()));
    py::array_t<float> lnC(static_cast<py::ssize_t>(curve.rows.size()));
    for (std::size_t i = 0; i < curve.rows.size(); ++i) {
      lnR.mutable_data()[i] = curve.rows[i].lnR;
      lnC.mutable_data()[i] = curve.rows[i].lnC;
    }
    out.append(py::make_tuple(curve.ndim, lnR, lnC, static_cast<std::int64_t>(curve.pairs)));
  }
  return out;
}

// ---- The result of an analysis, as Python objects made here from the
// analysis itself (no JSON text in between).

// The report's JSON value as Python objects: what json.loads makes of the
// text corrsum-report --json prints (objects in the text's key order).
py::object toPython(const nlohmann::ordered_json& j) {
  using Type = nlohmann::ordered_json::value_t;
  switch (j.type()) {
    case Type::boolean: return py::bool_(j.get<bool>());
    case Type::number_integer: return py::int_(j.get<std::int64_t>());
    case Type::number_unsigned: return py::int_(j.get<std::uint64_t>());
    case Type::number_float: {
      // The text writes a non-finite number as null.
      const double v = j.get<double>();
      return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none());
    }
    case Type::string: return py::str(j.get_ref<const std::string&>());
    case Type::array: {
      py::list out;
      for (const nlohmann::ordered_json& item : j) out.append(toPython(item));
      return out;
    }
    case Type::object: {
      py::dict out;
      for (const auto& [key, item] : j.items()) out[py::str(key)] = toPython(item);
      return out;
    }
    default: return py::none();
  }
}

py::object optionalFloat(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? py::object(py::float_(*v)) : py::object(py::none());
}

py::array_t<double> optionalDoubles(const std::vector<std::optional<double>>& values) {
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) out.mutable_data()[i] = values[i].value_or(NAN);
  return out;
}

// The options a verdict may advise, as a Python user passes them. The
// JSON (to_dict, to_json) stays the command line's text, which names
// --theiler; what a notebook shows in words (verdict, the table, the
// figure) names the keyword arguments.
constexpr report::OptionNames kPythonNames{"theiler=", "surrogates="};

// What corrsum.analyse returns: the analysis with the options it ran with
// (the figure reads the region settings from them).
struct AnalysisResult {
  report::SeriesAnalysis analysis;
  report::AnalysisOptions options;

  report::ReportContent content() const { return report::seriesReportContent(analysis, title(), kPythonNames); }
  std::string title() const {
    return "series: N = " + std::to_string(analysis.length) + ", T = " + std::to_string(analysis.delay);
  }
  const report::ConvergenceVerdict& convergence() const { return analysis.convergence; }
};

std::string escapeHtml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// "<corrsum.Analysis: D = 1.22 +- 0.04, low_dimensional, p = 0.05>".
std::string briefOf(const AnalysisResult& r) {
  const report::ConvergenceVerdict& v = r.convergence();
  std::string text = "<corrsum.Analysis: ";
  if (v.converged()) {
    text += "D = " + report::fixedText(*v.value, 2) + " +- " + report::fixedText(v.uncertainty, 2);
  } else {
    text += "D not converged";
  }
  text += ", " + report::conclusionName(r.analysis.conclusion);
  if (r.analysis.surrogates && r.analysis.surrogates->pValue) {
    text += ", p = " + report::fixedText(*r.analysis.surrogates->pValue, 3);
  } else {
    text += ", no surrogate test";
  }
  return text + ">";
}

py::object conclusionOf(const AnalysisResult& r) {
  return py::module_::import("corrsum").attr("Conclusion")(report::conclusionName(r.analysis.conclusion));
}

void bindAnalysis(py::module_& m) {
  py::class_<AnalysisResult>(m, "Analysis", R"(The result of corrsum.analyse.

Attributes hold the numbers as numpy arrays and plain values; to_dict()
is the JSON object corrsum-report --json prints for the same series and
options, to_json() its very text. result["D"] reads to_dict()["D"].)")
      .def_property_readonly(
          "dimension", [](const AnalysisResult& r) { return r.convergence().converged() ? optionalFloat(r.convergence().value) : py::object(py::none()); },
          "The correlation dimension D, or None when the estimates do not converge.")
      .def_property_readonly(
          "uncertainty", [](const AnalysisResult& r) { return r.convergence().converged() ? py::object(py::float_(r.convergence().uncertainty)) : py::object(py::none()); },
          "The uncertainty of D (dimensionless, as D), or None.")
      .def_property_readonly("converged", [](const AnalysisResult& r) { return r.convergence().converged(); },
                             "Whether the estimates of D settle as the dimension grows.")
      .def_property_readonly("conclusion", &conclusionOf, "The conclusion, a corrsum.Conclusion (a str).")
      .def_property_readonly("verdict", [](const AnalysisResult& r) { return report::verdictText(r.analysis.judgement, kPythonNames); },
                             "The conclusion in words, why, and what would decide it, naming the keyword "
                             "arguments (theiler=, surrogates=) where it advises one.")
      .def_property_readonly("n", [](const AnalysisResult& r) { return r.analysis.length; }, "Values analysed.")
      .def_property_readonly("delay", [](const AnalysisResult& r) { return r.analysis.delay; }, "The delay T in samples.")
      .def_property_readonly("theiler", [](const AnalysisResult& r) { return r.analysis.theiler; },
                             "The Theiler window used, in samples.")
      .def_property_readonly(
          "dims",
          [](const AnalysisResult& r) {
            py::array_t<int> out(static_cast<py::ssize_t>(r.analysis.curves.size()));
            for (std::size_t i = 0; i < r.analysis.curves.size(); ++i) out.mutable_data()[i] = r.analysis.curves[i].ndim;
            return out;
          },
          "The embedding dimensions analysed, increasing (int array).")
      .def_property_readonly(
          "estimates",
          [](const AnalysisResult& r) {
            std::vector<std::optional<double>> d;
            for (const report::CurveAnalysis& c : r.analysis.curves) {
              d.push_back(c.estimate ? std::optional<double>(c.estimate->dimension) : std::nullopt);
            }
            return optionalDoubles(d);
          },
          "D of each dimension's scaling region, in the order of dims (NaN without a region).")
      .def_property_readonly(
          "regions",
          [](const AnalysisResult& r) {
            py::array_t<double> out({static_cast<py::ssize_t>(r.analysis.curves.size()), py::ssize_t{2}});
            for (std::size_t i = 0; i < r.analysis.curves.size(); ++i) {
              const std::optional<report::DimensionEstimate>& e = r.analysis.curves[i].estimate;
              out.mutable_at(i, 0) = e ? e->lnRLow : NAN;
              out.mutable_at(i, 1) = e ? e->lnRHigh : NAN;
            }
            return out;
          },
          "Each dimension's scaling region as (ln r low, ln r high), shape (len(dims), 2); NaN without one.")
      .def_property_readonly("noise_ln_r", [](const AnalysisResult& r) { return optionalFloat(r.analysis.range.noiseLnR); },
                             "ln r below which noise shapes the curves, or None.")
      .def_property_readonly(
          "range_ln_r",
          [](const AnalysisResult& r) -> py::object {
            if (!r.analysis.range.low || !r.analysis.range.high) return py::none();
            return optionalDoubles({r.analysis.range.low, r.analysis.range.high});
          },
          "The stretch of ln r common to the compared dimensions, [low, high], or None.")
      .def_property_readonly(
          "curves",
          [](const AnalysisResult& r) {
            const py::object slopeCurve = py::module_::import("corrsum").attr("SlopeCurve");
            py::list out;
            for (const report::CurveAnalysis& c : r.analysis.curves) {
              out.append(slopeCurve(c.ndim, column<double>(c.points, &report::CurvePoint::lnR),
                                    column<double>(c.points, &report::CurvePoint::lnC), doubles(c.slopes)));
            }
            return out;
          },
          "The analysed curves, a list of corrsum.SlopeCurve (ln r, ln C, local slopes; float64).")
      .def_property_readonly(
          "surrogate_statistics",
          [](const AnalysisResult& r) -> py::object {
            if (!r.analysis.surrogates) return py::none();
            return optionalDoubles(r.analysis.surrogates->statistics);
          },
          "The test's statistic of each surrogate (NaN where it has none), or None without a test.")
      .def_property_readonly(
          "surrogate_data",
          [](const AnalysisResult& r) -> py::object {
            return r.analysis.surrogates ? optionalFloat(r.analysis.surrogates->data) : py::object(py::none());
          },
          "The data's value of the test's statistic, or None.")
      .def_property_readonly(
          "p_value",
          [](const AnalysisResult& r) -> py::object {
            return r.analysis.surrogates ? optionalFloat(r.analysis.surrogates->pValue) : py::object(py::none());
          },
          "The surrogate test's p (rank / (surrogates + 1)), or None.")
      .def(
          "to_dict",
          [](const AnalysisResult& r, bool curves) { return toPython(report::reportJsonValue(r.analysis, {curves})); },
          py::arg("curves") = false,
          "The JSON object of corrsum-report --json (with curves: --json --curves) as a new dict.")
      .def(
          "to_json",
          [](const AnalysisResult& r, bool curves) { return report::reportJson(r.analysis, {curves}); },
          py::arg("curves") = false, "The text corrsum-report --json (--curves) prints, byte for byte.")
      .def_property_readonly(
          "report", [](const AnalysisResult& r) { return toPython(report::reportJsonValue(r.analysis)); },
          "to_dict(), for code written against earlier versions.")
      .def("__getitem__",
           [](const AnalysisResult& r, const py::object& key) {
             const py::object report = toPython(report::reportJsonValue(r.analysis));
             return py::object(report[key]);
           },
           "to_dict()[key].")
      .def("table", [](const AnalysisResult& r) { return report::formatReportTable(r.content()); },
           "The report's table, as corrsum-report prints it.")
      .def(
          "figure",
          [](const AnalysisResult& r, const std::string& format) {
            report::FigureFormat f = report::FigureFormat::kSvg;
            if (format == "png") {
              f = report::FigureFormat::kPng;
            } else if (format == "pdf") {
              f = report::FigureFormat::kPdf;
            } else if (format != "svg") {
              throw py::value_error("format: " + format + " is not a figure format; use 'svg', 'png' or 'pdf'");
            }
            const report::Outcome<report::RenderedFigure> figure =
                report::renderPlot(report::plotOf(r.content(), r.options), f);
            if (!figure) throw std::runtime_error("the figure could not be drawn: " + figure.why());
            return py::bytes(figure->bytes);
          },
          py::arg("format") = "svg",
          "The report's figure as corrsum-report --plot draws it, as the bytes of an SVG, PNG or PDF file; the "
          "surrogates' local slopes reach as far as the test counted them (--plot counts them at every scale).")
      .def("__repr__", &briefOf)
      .def("_repr_html_", [](const AnalysisResult& r) {
        std::string html = "<div><pre>" + escapeHtml(report::formatReportTable(r.content())) + "</pre>";
        const report::Outcome<report::RenderedFigure> figure =
            report::renderPlot(report::plotOf(r.content(), r.options), report::FigureFormat::kSvg);
        if (figure) {
          std::string svg = figure->bytes;
          // The XML declaration has no place inside an HTML page.
          if (svg.rfind("<?xml", 0) == 0) svg.erase(0, svg.find("?>") + 2);
          html += svg;
        }
        return html + "</div>";
      });
}

// analyse(values, delay, dims, surrogates, seed, theiler, window,
// min_span, min_pairs, max_c, threads, max_scale) -> Analysis, with the
// options of corrsum-report --series FILE: the arguments are checked
// against the parameter table and go straight into the command line's
// option structure; theiler, window, min_span, min_pairs, max_c, threads
// and max_scale may be None (the analysis's choice or default).
AnalysisResult analyse(const FloatArray& x, py::handle delay, py::handle dims, py::handle surrogates, py::handle seed,
                       py::handle theiler, py::handle window, py::handle minSpan, py::handle minPairs, py::handle maxC,
                       py::handle threads, py::handle maxScale, bool gaps) {
  const std::span<const float> values = valuesOf(x);
  report::ReportArguments a = countArguments(delay, dims, threads, maxScale);
  a.surrogates = static_cast<int>(wholeArgument(report::kSurrogatesParameter, surrogates));
  a.seed = seedArgument(seed);
  if (!theiler.is_none()) a.theiler = static_cast<int>(wholeArgument(report::kTheilerParameter, theiler));
  if (!window.is_none()) a.analysis.window = static_cast<int>(wholeArgument(report::kWindowParameter, window));
  if (!minSpan.is_none()) a.analysis.region.minSpan = realArgument(report::kMinSpanParameter, minSpan);
  if (!minPairs.is_none()) a.analysis.region.minPairs = realArgument(report::kMinPairsParameter, minPairs);
  if (!maxC.is_none()) a.analysis.region.maxC = realArgument(report::kMaxCParameter, maxC);
  if (const report::DelayResolution resolved = report::resolveAutoDelay(a, values, gaps); resolved.error) {
    throw py::value_error(*resolved.error);
  }
  report::SeriesOptions seriesOptions = report::seriesOptionsOf(a);
  // corrsum-report's own checks of a series, in its words (without the
  // file's name).
  const report::Outcome<int> check = report::checkSeries(values, seriesOptions);
  if (!check) throw py::value_error(check.why());
  seriesOptions.theiler = *check;

  AnalysisResult result;
  result.options = a.analysis;
  // A KeyboardInterrupt cancels the count under way; the analysis then
  // ends without starting another, and the exception is raised.
  report::CountProgress progress;
  runInterruptibly(
      [&] {
        report::CurveCounter engine(a.threads);
        result.analysis = report::analyseSeries(values, seriesOptions, engine, &progress);
      },
      progress.pass.cancel);
  return result;
}

// The parameter table for Python: {name: default} of the parameters with
// a default (whole numbers as int), and the table's rows as dicts.
py::dict parameterDefaults() {
  py::dict out;
  for (const report::Parameter& p : report::kSeriesParameters) {
    if (!p.defaultValue) continue;
    const bool whole = p.kind == report::ParameterKind::whole || p.kind == report::ParameterKind::oddWhole;
    if (p.kind == report::ParameterKind::seed) {
      out[py::str(std::string(p.name))] = py::int_(report::kDefaultSeed);
    } else if (whole) {
      out[py::str(std::string(p.name))] = py::int_(static_cast<long long>(*p.defaultValue));
    } else {
      out[py::str(std::string(p.name))] = py::float_(*p.defaultValue);
    }
  }
  return out;
}

py::list parameterRows() {
  py::list out;
  for (const report::Parameter& p : report::kSeriesParameters) {
    py::dict row;
    row["name"] = std::string(p.name);
    row["option"] = std::string(p.option);
    row["range"] = report::parameterRangeText(p);
    row["default"] = report::parameterDefaultText(p);
    row["unit"] = std::string(p.unit);
    row["help"] = std::string(p.help);
    out.append(row);
  }
  return out;
}

// iaaft(values, count, seed) -> float32 array (count, n): surrogates 0 ..
// count - 1 of the seed, those the report's test draws with it, drawn on
// every core (the surrogates never depend on the threads).
py::array_t<float> iaaft(const FloatArray& x, long long count, std::uint64_t seed) {
  const std::span<const float> values = valuesOf(x);
  if (values.empty()) throw py::value_error("the series is empty");
  if (count < 0) throw py::value_error("count must be 0 or more, not " + std::to_string(count));
  const std::size_t n = values.size();
  py::array_t<float> out({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(n)});
  float* data = out.mutable_data();
  std::atomic<bool> cancel{false};
  runInterruptibly(
      [&] {
        const report::IaaftGenerator generator(values);
        std::vector<std::uint64_t> indices(static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = k;
        const std::vector<std::vector<float>> drawn = generator.surrogates(seed, indices, 0, &cancel);
        for (std::size_t k = 0; k < drawn.size() && !cancel.load(); ++k) {
          std::copy(drawn[k].begin(), drawn[k].end(), data + k * n);
        }
      },
      cancel);
  return out;
}

// read_curve(path) -> (ln_r, ln_c) as float64, each repeated row once,
// read through corrsum-report's own reader with its cap on the bytes, so
// that /dev/zero, an endless pipe or a huge file is refused, not read until
// memory runs out. `path` is the file system's bytes (os.fsencode). A
// refused open or read raises OSError with the errno and the path (so a
// missing file is FileNotFoundError), memory that ran out MemoryError, a
// file beyond the cap or a malformed row ValueError in the report's words.
// The GIL is released while reading, so a Python thread may feed a FIFO.
// Raises `type` with `message`, whose file names are the file system's
// bytes: decoded as Python decodes file names, so that a name that is no
// UTF-8 still reads back as the str it came from.
[[noreturn]] void raiseWithPath(PyObject* type, const std::string& message) {
  const py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (text) PyErr_SetObject(type, text.ptr());
  throw py::error_already_set();
}

py::tuple readCurve(const py::bytes& path) {
  const std::string name = path;
  std::optional<report::CurveFile> read;
  {
    py::gil_scoped_release release;
    read.emplace(report::readCurveFile(name));
  }
  const report::CurveFile& file = *read;
  if (!file) {
    const report::Failed& failed = file.failure();
    switch (failed.kind) {
      case report::Failed::Kind::system: {
        // OSError(errno, strerror, filename) picks the subclass of the errno.
        const py::object filename = py::reinterpret_steal<py::object>(
            PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
        if (!filename) throw py::error_already_set();
        const py::object error = py::reinterpret_steal<py::object>(PyObject_CallFunction(
            PyExc_OSError, "isO", failed.systemError, std::strerror(failed.systemError), filename.ptr()));
        if (!error) throw py::error_already_set();
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
      }
      case report::Failed::Kind::memory: raiseWithPath(PyExc_MemoryError, failed.why);
      case report::Failed::Kind::invalid: raiseWithPath(PyExc_ValueError, failed.why);
    }
  }
  return py::make_tuple(column<double>(file->points, &report::CurvePoint::lnR),
                        column<double>(file->points, &report::CurvePoint::lnC));
}

}  // namespace
}  // namespace corrsum::python

PYBIND11_MODULE(_corrsum, m) {
  namespace cp = corrsum::python;
  m.doc() = "The corrsum engine and analysis; use the corrsum package, not this module.";
  m.attr("__version__") = CORRSUM_VERSION;
  cp::bindAnalysis(m);
  m.def("curves", &cp::curves, py::arg("values"), py::arg("dims"), py::arg("delay"), py::arg("theiler"),
        py::arg("threads"), py::arg("max_scale"), py::arg("gaps") = false);
  m.def("analyse", &cp::analyse, py::arg("values"), py::arg("delay"), py::arg("dims"), py::arg("surrogates"),
        py::arg("seed"), py::arg("theiler"), py::arg("window"), py::arg("min_span"), py::arg("min_pairs"),
        py::arg("max_c"), py::arg("threads"), py::arg("max_scale"), py::arg("gaps") = false);
  m.attr("DEFAULTS") = cp::parameterDefaults();
  m.attr("PARAMETERS") = cp::parameterRows();
  m.def("iaaft", &cp::iaaft, py::arg("values"), py::arg("count"), py::arg("seed"));
  m.def("read_curve", &cp::readCurve, py::arg("path"));
  m.attr("LONGEST_SERIES") = corrsum::report::kLongestSeries;
}
