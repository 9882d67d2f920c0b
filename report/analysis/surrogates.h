// Surrogate series for the test against a linear stochastic process: the
// iterative amplitude-adjusted Fourier-transform (IAAFT) surrogates of
// Schreiber and Schmitz (1996, 2000).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace corrsum::report {

/// A uniform integer in [0, bound) from the generator's raw 64-bit output
/// by rejection, so that a seed gives the same draws with every standard
/// library (the library distributions are free to differ).
std::uint64_t uniformBelow(std::mt19937_64& generator, std::uint64_t bound);

/// Makes IAAFT surrogates of one series. Each surrogate is a permutation
/// of the series' values, so its amplitude distribution is exactly the
/// data's, whose periodogram matches the data's as closely as the
/// iteration gets: starting from a random shuffle, it alternately imposes
/// the data's Fourier amplitudes (keeping the phases) and the data's
/// values (by rank), until the ranks stop changing or `maxIterations` have
/// run; the last step is always the rank step. The FFT plans are made once
/// (FFTW, estimated rather than measured, so that the plan and hence every
/// rounding is the same on each run).
class IaaftGenerator {
 public:
  explicit IaaftGenerator(std::span<const float> series, int maxIterations = 1000);
  ~IaaftGenerator();
  IaaftGenerator(const IaaftGenerator&) = delete;
  IaaftGenerator& operator=(const IaaftGenerator&) = delete;

  /// The next surrogate, drawn with `generator`: the same generator state
  /// gives the same surrogate.
  std::vector<float> next(std::mt19937_64& generator);
  /// Iterations the last surrogate took.
  int lastIterations() const { return lastIterations_; }

 private:
  struct Plans;
  std::vector<float> sorted_;
  std::vector<double> amplitudes_;
  int maxIterations_;
  int lastIterations_ = 0;
  std::unique_ptr<Plans> plans_;
};

/// The periodogram |X(k)|^2, k = 0 .. n/2, of a series, for checks of the
/// surrogates' spectrum.
std::vector<double> periodogram(std::span<const float> series);

}  // namespace corrsum::report
