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
#include <cmath>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "report/files/curve_file.h"
#include "textio/input_bytes.h"
#include "report/report_arguments.h"
#include "report/formats/report_json.h"
#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"
#include "report/analysis/surrogates.h"

namespace py = pybind11;

namespace corrsum::python {
namespace {

// How often the waiting thread looks for a pending signal: well under the
// second within which Ctrl-C must stop a count.
constexpr std::chrono::milliseconds kSignalPoll{50};

// The series argument's stand-in for the command-line parser, which wants
// a file name; the parser never opens it.
const std::string kSeriesPlaceholder = "<array>";

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

std::span<const float> valuesOf(const FloatArray& x) {
  if (x.ndim() != 1) throw py::value_error("the series must be a 1-D array");
  return {x.data(), static_cast<std::size_t>(x.shape(0))};
}

// The command line's checks of the options, with its words. The parser
// sees "--series <array>" and then `options`, exactly as corrsum-report
// would see them.
report::ReportArguments parseOptions(const std::vector<std::string>& options) {
  std::vector<std::string> args{"--series", kSeriesPlaceholder};
  args.insert(args.end(), options.begin(), options.end());
  report::ArgumentsResult parsed = report::parseReportArguments(args);
  if (!parsed.arguments) {
    throw py::value_error(parsed.error.empty() ? "the options ask for no analysis" : parsed.error);
  }
  return std::move(*parsed.arguments);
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

// curves(values, options, theiler) -> [(ndim, ln_r, ln_c, pairs)] in
// increasing NDIM: every row corrsum writes, repeated rows included, as
// float32; pairs of vectors whose indices differ by `theiler` or less left
// out.
py::list curves(const FloatArray& x, const std::vector<std::string>& options, int theiler) {
  const std::span<const float> values = valuesOf(x);
  report::ReportArguments a = parseOptions(options);
  if (values.empty()) throw py::value_error("the series is empty");
  if (const report::DelayResolution delay = report::resolveAutoDelay(a, values); delay.error) {
    throw py::value_error(*delay.error);
  }
  if (const std::optional<std::string> refusal = report::CurveCounter::refusal(values.size())) {
    throw py::value_error(*refusal);
  }
  if (theiler < 0) throw py::value_error("theiler must be 0 or more, not " + std::to_string(theiler));
  std::vector<report::SeriesCurve> counted;
  report::CountProgress progress;
  runInterruptibly(
      [&] {
        report::CurveCounter engine(a.threads);
        counted = engine.curvesBelow(values, *a.delay, a.dims, theiler, a.maxScale.value_or(INFINITY), &progress);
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

// analyse(values, options) -> (json, [(ndim, ln_r, ln_c, local_slope)]):
// the JSON text corrsum-report --series FILE OPTIONS --json prints for the
// same values, and the curves the report analysed (each distinct finite
// row once) with their local slopes.
py::tuple analyse(const FloatArray& x, const std::vector<std::string>& options) {
  const std::span<const float> values = valuesOf(x);
  report::ReportArguments a = parseOptions(options);
  if (const report::DelayResolution delay = report::resolveAutoDelay(a, values); delay.error) {
    throw py::value_error(*delay.error);
  }
  report::SeriesOptions seriesOptions = report::seriesOptionsOf(a);
  // corrsum-report's own checks of a series, in its words (without the
  // file's name).
  const report::Outcome<int> check = report::checkSeries(values, seriesOptions);
  if (!check) throw py::value_error(check.why());
  seriesOptions.theiler = *check;

  report::SeriesAnalysis analysis;
  std::string json;
  // A KeyboardInterrupt cancels the count under way; the analysis then
  // ends without starting another, and the exception is raised.
  report::CountProgress progress;
  runInterruptibly(
      [&] {
        report::CurveCounter engine(a.threads);
        analysis = report::analyseSeries(values, seriesOptions, engine, &progress);
        json = report::reportJson(analysis);
      },
      progress.pass.cancel);
  py::list curveList;
  for (const report::CurveAnalysis& c : analysis.curves) {
    curveList.append(py::make_tuple(c.ndim, column<double>(c.points, &report::CurvePoint::lnR),
                                    column<double>(c.points, &report::CurvePoint::lnC), doubles(c.slopes)));
  }
  return py::make_tuple(json, curveList);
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
  m.def("curves", &cp::curves, py::arg("values"), py::arg("options"), py::arg("theiler"));
  m.def("analyse", &cp::analyse, py::arg("values"), py::arg("options"));
  m.def("iaaft", &cp::iaaft, py::arg("values"), py::arg("count"), py::arg("seed"));
  m.def("read_curve", &cp::readCurve, py::arg("path"));
  m.attr("LONGEST_SERIES") = corrsum::report::kLongestSeries;
}
