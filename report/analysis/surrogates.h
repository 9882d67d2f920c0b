// Surrogate series for the test against a linear stochastic process: the
// iterative amplitude-adjusted Fourier-transform (IAAFT) surrogates of
// Schreiber and Schmitz (1996, 2000).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <vector>

namespace corrsum::report {

/// Rounds of the IAAFT loop at most (see IaaftGenerator). A series whose
/// ranks never settle (a few values swapping back and forth forever) stops
/// here; real series settle far sooner: the Henon map's x takes about 110
/// rounds at 2 * 10^4 values and 225 at 10^5.
inline constexpr int kIaaftMaxIterations = 1000;

/// Pieces of a series with gaps shorter than this are shuffled, not
/// IAAFT-surrogated (see IaaftGenerator).
inline constexpr std::size_t kIaaftShortestPiece = 16;

/// A uniform integer in [0, bound) from the generator's raw 64-bit output
/// by rejection, so that a seed gives the same draws with every standard
/// library (the library distributions are free to differ).
std::uint64_t uniformBelow(std::mt19937_64& generator, std::uint64_t bound);

/// The seed of surrogate `index`'s generator (a std::mt19937_64) in a run
/// seeded with `seed`: output index + 1 of SplitMix64 started at `seed`,
/// that is z = seed + (index + 1) * 0x9E3779B97F4A7C15 (mod 2^64), then
/// z ^= z >> 30, z *= 0xBF58476D1CE4E5B9, z ^= z >> 27,
/// z *= 0x94D049BB133111EB, z ^= z >> 31. Plain 64-bit integer arithmetic,
/// so every platform and standard library gives the same seeds, and each
/// surrogate's stream depends on the seed and its index alone: surrogate 3
/// is the same drawn alone, fourth of a batch, on any thread or process.
/// Seed 1 gives 0x910A2DEC89025CC1 for index 0, 0xBEEB8DA1658EEC67 for 1
/// and 0xF893A2EEFB32555E for 2.
std::uint64_t surrogateSeed(std::uint64_t seed, std::uint64_t index);

/// Makes IAAFT surrogates of one series. Each surrogate is a permutation
/// of the series' values, so its amplitude distribution is exactly the
/// data's, whose periodogram matches the data's as closely as the
/// iteration gets: starting from a random shuffle (Fisher-Yates from the
/// last place down, each place's partner drawn by uniformBelow), it
/// alternately imposes the data's Fourier amplitudes (keeping the phases)
/// and the data's values by rank (ties by position), and stops after the
/// first round whose ranks are those of the round before, or after
/// `maxIterations` rounds; the last step is always the rank step.
///
/// The FFT plans are made once per generator, for the series' length, and
/// shared by every draw: FFTW runs a plan on new arrays from any thread at
/// once. They are estimated, not measured: a measured plan is chosen by
/// timing, so it, and with it the last bits of every transform and maybe a
/// rank, could change from run to run. The draws are const and may run on
/// several threads at once; each has its own work arrays.
///
/// For example, surrogate(1, 0) of a series of 10^5 values shuffles it with
/// std::mt19937_64(0x910A2DEC89025CC1) and returns the same values in the
/// same order on every run, thread and process of one build.
///
/// A series with gaps (NaN, see hasGaps) is surrogated piece by piece: each
/// run of present values between gaps gets its own IAAFT surrogate (its own
/// spectrum and values) and the gaps stay in place, so every surrogate has
/// the data's gap structure and no piece borrows from another. The pieces
/// are drawn in order from the surrogate's one generator; a piece shorter
/// than kIaaftShortestPiece, too short for a spectrum to mean anything, is
/// only shuffled. 20 values, NaN, 30 values give surrogates with 20
/// values, the NaN at place 20, then 30 values, each part a permutation of
/// the data's.
class IaaftGenerator {
 public:
  explicit IaaftGenerator(std::span<const float> series, int maxIterations = kIaaftMaxIterations);
  ~IaaftGenerator();
  IaaftGenerator(const IaaftGenerator&) = delete;
  IaaftGenerator& operator=(const IaaftGenerator&) = delete;

  /// Surrogate `index` of a run seeded with `seed`: draw with a
  /// std::mt19937_64 seeded with surrogateSeed(seed, index).
  std::vector<float> surrogate(std::uint64_t seed, std::uint64_t index, int* iterations = nullptr) const;

  /// The surrogate drawn with `generator`: the same generator state gives
  /// the same surrogate. `iterations`, when given, receives the rounds it
  /// took (0 for fewer than two values, which are only shuffled; with gaps,
  /// the most any piece took).
  std::vector<float> draw(std::mt19937_64& generator, int* iterations = nullptr) const;

  /// Surrogates indices[0], indices[1], ... of `seed`, in that order, drawn
  /// on `threads` threads (0: one per available core) that each take the
  /// next index as they come free: the same surrogates for every thread
  /// count. A thread that cannot be started leaves its share to the
  /// others. When `cancel` is set meanwhile, the draws not yet begun are
  /// left empty.
  std::vector<std::vector<float>> surrogates(std::uint64_t seed, std::span<const std::uint64_t> indices,
                                             int threads = 0, const std::atomic<bool>* cancel = nullptr) const;

 private:
  struct Plans;
  // A run of present values of a series with gaps: [begin, begin + size),
  // with its own generator unless it is only shuffled.
  struct Piece {
    std::size_t begin = 0;
    std::size_t size = 0;
    std::unique_ptr<IaaftGenerator> iaaft;
    std::vector<float> values;
  };
  std::size_t length_ = 0;
  std::vector<Piece> pieces_;  // empty without gaps
  std::vector<float> sorted_;
  std::vector<double> amplitudes_;
  int maxIterations_;
  std::unique_ptr<Plans> plans_;
};

/// A value's sort key and position, for rankOrder.
struct RankEntry {
  std::uint32_t key;
  std::uint32_t position;
};

/// The order that sorts `values` ascending, ties (and -0 with +0) by
/// position: order[r] is the position of the r-th smallest, so values
/// {0.5, -1, 0.5, 0} give {1, 3, 0, 2}. The very order std::sort of the
/// positions by (value, position) gives, found by a stable radix sort of
/// the values rounded to single precision, then each run of values that
/// round alike sorted by (value, position): linear in their number but for
/// those runs. The values must not be NaN.
/// `work` is scratch space, kept between calls to save allocations.
void rankOrder(std::span<const double> values, std::vector<std::size_t>& order, std::vector<RankEntry>& work);

/// The periodogram |X(k)|^2, k = 0 .. n/2, of a series, for checks of the
/// surrogates' spectrum.
std::vector<double> periodogram(std::span<const float> series);

}  // namespace corrsum::report
