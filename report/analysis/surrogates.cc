#include "report/analysis/surrogates.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numeric>

namespace corrsum::report {
namespace {

// FFTW's planner is not thread-safe; every plan is made and destroyed
// under this lock.
std::mutex& plannerLock() {
  static std::mutex lock;
  return lock;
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

struct FftPlans {
  std::size_t n;
  double* real;
  fftw_complex* spectrum;
  fftw_plan forward;
  fftw_plan backward;
  explicit FftPlans(std::size_t count) : n(count) {
    std::lock_guard<std::mutex> guard(plannerLock());
    real = fftw_alloc_real(n);
    spectrum = fftw_alloc_complex(n / 2 + 1);
    forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), real, spectrum, FFTW_ESTIMATE);
    backward = fftw_plan_dft_c2r_1d(static_cast<int>(n), spectrum, real, FFTW_ESTIMATE);
  }
  ~FftPlans() {
    std::lock_guard<std::mutex> guard(plannerLock());
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(real);
    fftw_free(spectrum);
  }
  FftPlans(const FftPlans&) = delete;
  FftPlans& operator=(const FftPlans&) = delete;
};

struct IaaftGenerator::Plans : FftPlans {
  using FftPlans::FftPlans;
};

IaaftGenerator::IaaftGenerator(std::span<const float> series, int maxIterations)
    : sorted_(series.begin(), series.end()), maxIterations_(maxIterations) {
  std::sort(sorted_.begin(), sorted_.end());
  if (series.size() < 2) return;
  plans_ = std::make_unique<Plans>(series.size());
  std::copy(series.begin(), series.end(), plans_->real);
  fftw_execute(plans_->forward);
  amplitudes_.resize(series.size() / 2 + 1);
  for (std::size_t k = 0; k < amplitudes_.size(); ++k) {
    amplitudes_[k] = std::hypot(plans_->spectrum[k][0], plans_->spectrum[k][1]);
  }
}

IaaftGenerator::~IaaftGenerator() = default;

std::vector<float> IaaftGenerator::next(std::mt19937_64& generator) {
  const std::size_t n = sorted_.size();
  std::vector<float> out = sorted_;
  // Fisher-Yates with the portable draw.
  for (std::size_t i = n; i > 1; --i) std::swap(out[i - 1], out[uniformBelow(generator, i)]);
  lastIterations_ = 0;
  if (plans_ == nullptr) return out;

  std::vector<std::size_t> order(n), previous;
  std::vector<double> ranked(n);
  for (int iteration = 0; iteration < maxIterations_; ++iteration) {
    ++lastIterations_;
    // Impose the data's Fourier amplitudes, keep the phases.
    std::copy(out.begin(), out.end(), plans_->real);
    fftw_execute(plans_->forward);
    for (std::size_t k = 0; k < amplitudes_.size(); ++k) {
      const double re = plans_->spectrum[k][0];
      const double im = plans_->spectrum[k][1];
      const double size = std::hypot(re, im);
      if (size > 0.0) {
        plans_->spectrum[k][0] = re / size * amplitudes_[k];
        plans_->spectrum[k][1] = im / size * amplitudes_[k];
      } else {
        plans_->spectrum[k][0] = amplitudes_[k];
        plans_->spectrum[k][1] = 0.0;
      }
    }
    fftw_execute(plans_->backward);  // unnormalised: only the ranks matter
    for (std::size_t i = 0; i < n; ++i) ranked[i] = plans_->real[i];
    // Impose the data's values by rank; ties by position, so the order is
    // fixed whatever the sort's stability.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return ranked[a] < ranked[b] || (ranked[a] == ranked[b] && a < b);
    });
    for (std::size_t r = 0; r < n; ++r) out[order[r]] = sorted_[r];
    if (order == previous) break;
    previous.swap(order);
    order.resize(n);
  }
  return out;
}

std::vector<double> periodogram(std::span<const float> series) {
  const std::size_t n = series.size();
  if (n < 2) return {};
  FftPlans plans(n);
  std::copy(series.begin(), series.end(), plans.real);
  fftw_execute(plans.forward);
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) {
    power[k] = plans.spectrum[k][0] * plans.spectrum[k][0] + plans.spectrum[k][1] * plans.spectrum[k][1];
  }
  return power;
}

}  // namespace corrsum::report
