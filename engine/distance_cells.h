// Distance cells: the coarsest partition of the scaled squared distance that
// still tells every sampled bin of the correlation curve apart.
#pragma once

#include <array>
#include <cstdint>

#include "engine/correlation_curve.h"
#include "engine/sampling_schedule.h"

namespace corrsum {

/// A pair in bin b (b = trunc(x) + 1 for the scaled distance x = s * Rat)
/// matters to the curve only through which sampled bins lie at or above b.
/// Every sampled bin of a decade of kScaleDecades is a multiple of the
/// decade's stride, so with q = b - 1 the cell is
///
///   q / stride + offset   for q below the decade's top (10 base),
///
/// taking the first decade whose top q lies below, with integer quotients;
/// below the first decade the stride is 1 as well, and each decade's cells
/// follow those of the one before it (the resulting table is shown beside
/// kScaleDecades). A cell never straddles a sampled bin: the pairs counted up to sampled
/// bin S are exactly those in cells up to cellOfScaled(S - 1). Every x of
/// kBinsInUse and above, an infinity or a NaN, which lands in bins no
/// sample reads (binOf's headroom and its clamp), goes to the cell
/// kBeyondScaleCell. x = 12345.6 gives q = 12345 and cell 1923 (the 24th
/// cell of the third decade); x = 0.3 gives cell 0, the bin of distance 0.
struct CellDecade {
  double top;         ///< q below this (and not below an earlier top) is in the decade
  double reciprocal;  ///< 1 / stride, rounded to double
  double offset;      ///< the decade's first cell less base / stride
};

namespace cell_detail {

// The decades' cells in one walk: each decade's cells follow those of the
// one before it, and the cell after the last is the one beyond the scale.
struct CellLayout {
  std::array<CellDecade, kScaleDecades.size()> decades{};
  std::int32_t cells = 0;
};

constexpr CellLayout cellLayout() {
  CellLayout layout;
  std::int32_t bottom = 0;
  for (std::size_t i = 0; i < kScaleDecades.size(); ++i) {
    const std::int32_t top = 10 * kScaleDecades[i].base;
    const std::int32_t stride = i == 0 ? 1 : kScaleDecades[i].stride;
    layout.decades[i] = {static_cast<double>(top), 1.0 / static_cast<double>(stride),
                         static_cast<double>(layout.cells - bottom / stride)};
    layout.cells += (top - bottom) / stride;
    bottom = top;
  }
  return layout;
}

}  // namespace cell_detail

inline constexpr std::array<CellDecade, kScaleDecades.size()> kCellDecades = cell_detail::cellLayout().decades;
inline constexpr std::int32_t kBeyondScaleCell = cell_detail::cellLayout().cells;
inline constexpr std::int32_t kDistanceCells = kBeyondScaleCell + 1;
static_assert(kCellDecades.back().top == kBinsInUse, "the cells end where the scale ends");
static_assert(kBeyondScaleCell == 3700);

/// The cell arithmetic on one double or on a vector of doubles (the lanes
/// are separate values): for x already clamped to kBinsInUse and
/// q = trunc(x), the sum q * (1 / stride) + offset + bias that cellOfScaled
/// truncates, where `bias` is a whole number of cells below 2^20 added to
/// the offset (the sum lies at least 0.0009 below the next integer, so a
/// whole bias never carries it across one). Each operation is rounded once
/// to double, in this order on every target. Always inlined, so that a
/// vector kernel keeps it in its own target's instructions.
template <typename D>
[[gnu::always_inline]] inline void cellSum(const D& x, const D& q, const D& bias, D& sum) {
  constexpr std::size_t kLast = kCellDecades.size() - 1;
  D reciprocal = D{} + kCellDecades[kLast].reciprocal;
  D offset = bias + kCellDecades[kLast].offset;
  for (std::size_t i = kLast; i-- > 0;) {
    reciprocal = x < kCellDecades[i].top ? D{} + kCellDecades[i].reciprocal : reciprocal;
    offset = x < kCellDecades[i].top ? bias + kCellDecades[i].offset : offset;
  }
  sum = q * reciprocal + offset;
}

/// The cell of a scaled squared distance x >= 0 (or NaN), computed in double
/// in exactly this order so that the vectorised counter gives the same cell:
/// x clamped to kBinsInUse (NaN included), q = trunc(x) back in double, then
/// trunc(q * (1 / stride) + offset) with the reciprocal rounded to double.
/// Each reciprocal 1, 0.1, 0.01, 0.001 rounds upwards, so q * (1 / stride)
/// never falls below an exact integer quotient and stays below the next one.
inline std::int32_t cellOfScaled(double scaled) {
  constexpr auto kTop = static_cast<double>(kBinsInUse);
  const double x = scaled < kTop ? scaled : kTop;
  const double q = static_cast<double>(static_cast<std::int32_t>(x));
  double sum;
  cellSum(x, q, 0.0, sum);
  return static_cast<std::int32_t>(sum);
}

/// The accumulated counts at the sampled bins from per-cell pair counts
/// (kDistanceCells entries): the count at sampled bin S is the sum of the
/// cells 0 .. cellOfScaled(S - 1). Cell kBeyondScaleCell takes no part.
SampledCounts sampledCountsFromCells(const std::int64_t* cellCounts);

}  // namespace corrsum
