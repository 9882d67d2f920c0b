// One grid of a close count as the kernels see it: the reference at one
// position against a run of candidate positions.
#pragma once

#include <cstdint>

#include "engine/distance_cells.h"

namespace corrsum {

/// Padding of a grid's arrays: at least the widest kernel's lanes.
inline constexpr std::int64_t kClosePadding = 16;

/// One level of a close count: a distinct (m, Rat) and the last vector
/// with a partner at that m (L of the level).
struct CloseLevelPlan {
  std::int32_t m = 0;
  double rat = 0.0;
  std::int64_t last = 0;
};

/// A grid's vectors in position order (box by box). Component k of the
/// vector at position p is coords[k * stride + p], widened to double
/// (exactly); each component's array and `index` hold at least
/// kClosePadding entries past the last position, zero, so that a kernel
/// may load whole vectors past a run's end. The grid's first one
/// (one-axis grids) or two components are the coordinates it boxes.
struct CloseGridPlan {
  const double* coords = nullptr;
  std::int64_t stride = 0;
  const std::int32_t* index = nullptr;  ///< the vector j at each position
  int axes = 1;
  const CloseLevelPlan* levels = nullptr;  ///< the grid's levels, by increasing m
  int levelCount = 0;
  double r2 = 0.0;
  std::int64_t theiler = 0;  ///< W >= 0: pairs with |j - j'| <= W are left out
};

/// A close count's cells per level in a thread's table: kDistanceCells and
/// then a discard cell per lane, which take the lanes a kernel does not
/// count (one per lane, so that the increments of a vector's dead lanes
/// never wait on one another).
inline constexpr std::int32_t kDiscardCloseCell = kDistanceCells;
inline constexpr std::int64_t kCloseCellStride = kDistanceCells + kClosePadding;

/// What one thread's runs checked: candidates compared, and those closer
/// than r2 in the grid's coordinates and outside the Theiler window.
struct CloseTally {
  std::int64_t candidates = 0;
  std::int64_t close = 0;
};

}  // namespace corrsum
