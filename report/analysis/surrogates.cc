#include "report/analysis/surrogates.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <exception>
#include <cmath>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/fast_pair_counter.h"

namespace corrsum::report {
namespace {

// FFTW's planner is not thread-safe; every plan is made and destroyed
// under this lock. Running a plan (fftw_execute_dft_r2c and _c2r on new
// arrays) needs no lock.
std::mutex& plannerLock() {
  static std::mutex lock;
  return lock;
}

// The radix sort's digits: 11 bits, three passes over a 32-bit key.
constexpr int kDigitBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
constexpr int kDigits = (32 + kDigitBits - 1) / kDigitBits;

// A 32-bit key whose unsigned order follows the value's: the value rounded
// to single precision (rounding never reverses an order), the sign bit set
// for positive values, every bit flipped for negative ones. Adding +0
// first turns -0 into +0, so the two tie as they compare. Different values
// may share a key; never does a smaller value get a larger key.
std::uint32_t sortKey(double value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(value + 0.0));
  constexpr std::uint32_t sign = std::uint32_t{1} << 31;
  return (bits & sign) != 0 ? ~bits : bits | sign;
}

// Arrays from fftw_malloc, whose alignment every plan here was made for;
// freed with fftw_free.
struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};
using RealArray = std::unique_ptr<double[], FftwFree>;
using ComplexArray = std::unique_ptr<fftw_complex[], FftwFree>;

RealArray realArray(std::size_t n) {
  double* p = fftw_alloc_real(n);
  if (p == nullptr) throw std::bad_alloc();
  return RealArray(p);
}

ComplexArray complexArray(std::size_t n) {
  fftw_complex* p = fftw_alloc_complex(n);
  if (p == nullptr) throw std::bad_alloc();
  return ComplexArray(p);
}

}  // namespace

std::uint64_t uniformBelow(std::mt19937_64& generator, std::uint64_t bound) {
  // Lemire's rejection-free threshold: accept r with r % bound unbiased.
  const std::uint64_t threshold = (0 - bound) % bound;
  while (true) {
    const std::uint64_t r = generator();
    if (r >= threshold) return r % bound;
  }
}

std::uint64_t surrogateSeed(std::uint64_t seed, std::uint64_t index) {
  std::uint64_t z = seed + (index + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void rankOrder(std::span<const double> values, std::vector<std::size_t>& order, std::vector<RankEntry>& work) {
  const std::size_t n = values.size();
  order.resize(n);
  const auto before = [&](std::size_t a, std::size_t b) {
    return values[a] < values[b] || (values[a] == values[b] && a < b);
  };
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), before);
    return;
  }
  work.resize(2 * n);
  RankEntry* from = work.data();
  RankEntry* to = work.data() + n;
  // Every digit's histogram in one read of the keys.
  std::array<std::array<std::uint32_t, kBuckets>, kDigits> counts{};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t key = sortKey(values[i]);
    from[i] = RankEntry{key, static_cast<std::uint32_t>(i)};
    for (int d = 0; d < kDigits; ++d) ++counts[d][(key >> (d * kDigitBits)) & (kBuckets - 1)];
  }
  // Least significant digit first; each pass is stable, and the entries
  // start in position order, so equal keys stay in position order. A digit
  // all keys share (the top of the exponent, often) moves nothing.
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::uint32_t, kBuckets>& c = counts[d];
    const int shift = d * kDigitBits;
    if (n == 0 || c[(from[0].key >> shift) & (kBuckets - 1)] == n) continue;
    std::uint32_t start = 0;
    for (std::uint32_t& bucket : c) {
      const std::uint32_t size = bucket;
      bucket = start;
      start += size;
    }
    for (std::size_t i = 0; i < n; ++i) to[c[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  // Values that round to one float share a key: each such run, short but
  // for ties, is put in the order of the values themselves.
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first + 1;
    while (last < n && from[last].key == from[first].key) ++last;
    if (last - first > 1) {
      std::sort(from + first, from + last,
                [&](const RankEntry& a, const RankEntry& b) { return before(a.position, b.position); });
    }
    first = last;
  }
  for (std::size_t r = 0; r < n; ++r) order[r] = from[r].position;
}

// The length's two plans, made on arrays of its own; every draw runs them
// on its own arrays of the same alignment.
struct IaaftGenerator::Plans {
  std::size_t n;
  fftw_plan forward = nullptr;
  fftw_plan backward = nullptr;
  explicit Plans(std::size_t count) : n(count) {
    const RealArray real = realArray(n);
    const ComplexArray spectrum = complexArray(n / 2 + 1);
    std::lock_guard<std::mutex> guard(plannerLock());
    forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), real.get(), spectrum.get(), FFTW_ESTIMATE);
    backward = fftw_plan_dft_c2r_1d(static_cast<int>(n), spectrum.get(), real.get(), FFTW_ESTIMATE);
  }
  ~Plans() {
    std::lock_guard<std::mutex> guard(plannerLock());
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;
};

IaaftGenerator::IaaftGenerator(std::span<const float> series, int maxIterations)
    : length_(series.size()), maxIterations_(maxIterations) {
  if (std::any_of(series.begin(), series.end(), [](float v) { return std::isnan(v); })) {
    for (std::size_t i = 0; i < series.size();) {
      if (std::isnan(series[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < series.size() && !std::isnan(series[end])) ++end;
      Piece piece;
      piece.begin = i;
      piece.size = end - i;
      const std::span<const float> values = series.subspan(i, end - i);
      if (piece.size >= kIaaftShortestPiece) {
        piece.iaaft = std::make_unique<IaaftGenerator>(values, maxIterations);
      } else {
        piece.values.assign(values.begin(), values.end());
      }
      pieces_.push_back(std::move(piece));
      i = end;
    }
    return;
  }
  sorted_.assign(series.begin(), series.end());
  std::sort(sorted_.begin(), sorted_.end());
  if (series.size() < 2) return;
  plans_ = std::make_unique<Plans>(series.size());
  const RealArray real = realArray(series.size());
  const ComplexArray spectrum = complexArray(series.size() / 2 + 1);
  std::copy(series.begin(), series.end(), real.get());
  fftw_execute_dft_r2c(plans_->forward, real.get(), spectrum.get());
  amplitudes_.resize(series.size() / 2 + 1);
  for (std::size_t k = 0; k < amplitudes_.size(); ++k) amplitudes_[k] = std::hypot(spectrum[k][0], spectrum[k][1]);
}

IaaftGenerator::~IaaftGenerator() = default;

std::vector<float> IaaftGenerator::surrogate(std::uint64_t seed, std::uint64_t index, int* iterations) const {
  std::mt19937_64 generator(surrogateSeed(seed, index));
  return draw(generator, iterations);
}

std::vector<float> IaaftGenerator::draw(std::mt19937_64& generator, int* iterations) const {
  if (!pieces_.empty()) {
    std::vector<float> out(length_, std::numeric_limits<float>::quiet_NaN());
    int most = 0;
    for (const Piece& piece : pieces_) {
      int rounds = 0;
      std::vector<float> drawn = piece.values;
      if (piece.iaaft) {
        drawn = piece.iaaft->draw(generator, &rounds);
      } else {
        for (std::size_t i = drawn.size(); i > 1; --i) std::swap(drawn[i - 1], drawn[uniformBelow(generator, i)]);
      }
      most = std::max(most, rounds);
      std::copy(drawn.begin(), drawn.end(), out.begin() + static_cast<std::ptrdiff_t>(piece.begin));
    }
    if (iterations != nullptr) *iterations = most;
    return out;
  }
  const std::size_t n = sorted_.size();
  std::vector<float> out = sorted_;
  // Fisher-Yates with the portable draw.
  for (std::size_t i = n; i > 1; --i) std::swap(out[i - 1], out[uniformBelow(generator, i)]);
  if (iterations != nullptr) *iterations = 0;
  if (plans_ == nullptr) return out;

  const RealArray real = realArray(n);
  const ComplexArray spectrum = complexArray(n / 2 + 1);
  const std::span<const double> ranked(real.get(), n);
  std::vector<std::size_t> order, previous;
  std::vector<RankEntry> work;
  int rounds = 0;
  while (rounds < maxIterations_) {
    ++rounds;
    // Impose the data's Fourier amplitudes, keep the phases.
    std::copy(out.begin(), out.end(), real.get());
    fftw_execute_dft_r2c(plans_->forward, real.get(), spectrum.get());
    for (std::size_t k = 0; k < amplitudes_.size(); ++k) {
      const double re = spectrum[k][0];
      const double im = spectrum[k][1];
      const double size = std::hypot(re, im);
      if (size > 0.0) {
        spectrum[k][0] = re / size * amplitudes_[k];
        spectrum[k][1] = im / size * amplitudes_[k];
      } else {
        spectrum[k][0] = amplitudes_[k];
        spectrum[k][1] = 0.0;
      }
    }
    fftw_execute_dft_c2r(plans_->backward, spectrum.get(), real.get());  // unnormalised: only the ranks matter
    // Impose the data's values by rank; ties by position, so the order is
    // fixed whatever the sort.
    rankOrder(ranked, order, work);
    for (std::size_t r = 0; r < n; ++r) out[order[r]] = sorted_[r];
    if (order == previous) break;
    previous.swap(order);
  }
  if (iterations != nullptr) *iterations = rounds;
  return out;
}

std::vector<std::vector<float>> IaaftGenerator::surrogates(std::uint64_t seed, std::span<const std::uint64_t> indices,
                                                           int threads, const std::atomic<bool>* cancel) const {
  std::vector<std::vector<float>> out(indices.size());
  std::atomic<std::size_t> next{0};
  // A draw that fails (no memory for its arrays) stops its thread; the
  // first failure is raised here once every thread has ended.
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto drawAll = [&] {
    try {
      for (std::size_t i = next.fetch_add(1); i < indices.size(); i = next.fetch_add(1)) {
        if (cancel != nullptr && cancel->load()) return;
        out[i] = surrogate(seed, indices[i]);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> guard(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  const std::size_t wanted =
      std::min(indices.size(), static_cast<std::size_t>(threads > 0 ? threads : availableCores()));
  std::vector<std::thread> workers;
  for (std::size_t w = 1; w < wanted; ++w) {
    try {
      workers.emplace_back(drawAll);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  drawAll();
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  return out;
}

std::vector<double> periodogram(std::span<const float> series) {
  const std::size_t n = series.size();
  if (n < 2) return {};
  const RealArray real = realArray(n);
  const ComplexArray spectrum = complexArray(n / 2 + 1);
  fftw_plan forward;
  {
    std::lock_guard<std::mutex> guard(plannerLock());
    forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), real.get(), spectrum.get(), FFTW_ESTIMATE);
  }
  std::copy(series.begin(), series.end(), real.get());
  fftw_execute(forward);
  {
    std::lock_guard<std::mutex> guard(plannerLock());
    fftw_destroy_plan(forward);
  }
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) {
    power[k] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
  }
  return power;
}

}  // namespace corrsum::report
