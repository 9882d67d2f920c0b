// The counting kernel, written once over a pack of lanes and instantiated
// by each target's translation unit (engine/kernels/<target>.cc), which
// the build compiles with that target's flags. Compiling each target as a
// whole, rather than one function under a target attribute, lets the
// optimiser treat the kernel like any other code of its unit: it keeps the
// cell table's address in a register across the increments by itself.
//
// Everything here has internal linkage (the unnamed namespace) and calls
// no out-of-line template of the standard library: a function a wider
// target compiled must never be merged with, and then run in place of,
// the baseline program's copy of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/close_plan.h"
#include "engine/pass_plan.h"
#include "engine/distance_cells.h"

// The kernel's helpers pass vectors by value, but they are always inlined
// into the entry points of their target: no vector crosses a call, so the
// calling convention the compilers warn about never applies.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

namespace corrsum::kernels {
namespace {

[[gnu::always_inline]] inline std::int64_t lesser(std::int64_t a, std::int64_t b) { return b < a ? b : a; }

// A pack of kLanes doubles (D) with the cell index of each lane (I), as
// GCC/Clang vector extensions; the arithmetic operators, comparisons and
// selections are the language's own. kUnroll vectors of accumulators stay
// in registers.
template <int kLanesOf, typename IndexOf, int kUnrollOf>
struct VectorPack {
  static constexpr int kLanes = kLanesOf;
  static constexpr int kUnroll = kUnrollOf;
  using Index = IndexOf;
  typedef double D __attribute__((vector_size(8 * kLanesOf)));
  typedef IndexOf I __attribute__((vector_size(sizeof(IndexOf) * kLanesOf)));

  [[gnu::always_inline]] static inline D load(const double* p) {
    D v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static inline void store(double* p, const D& v) { std::memcpy(p, &v, sizeof v); }
  // Truncation towards zero; the values are in [0, kBinsInUse + 2^20).
  [[gnu::always_inline]] static inline I toIndex(const D& x) { return __builtin_convertvector(x, I); }
  [[gnu::always_inline]] static inline D trunc(const D& x) { return __builtin_convertvector(toIndex(x), D); }
  [[gnu::always_inline]] static inline Index lane(const I& v, int l) { return v[l]; }
  [[gnu::always_inline]] static inline void storeIndices(Index* p, const I& v) { std::memcpy(p, &v, sizeof v); }
  [[gnu::always_inline]] static inline I laneNumbers() {
    I v{};
    for (int l = 0; l < kLanes; ++l) v[l] = l;
    return v;
  }
  // kLanes 32-bit integers, widened to double (exactly).
  // (A template, so that the compiler forms the vector types only when it
  // instantiates it.)
  template <typename Int = std::int32_t>
  [[gnu::always_inline]] static inline D loadWidened(const Int* p) {
    typedef Int J __attribute__((vector_size(sizeof(Int) * kLanesOf)));
    J v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, D);
  }
  // Whether any lane of a comparison's result is true (a test of the
  // whole vector against zero, not lane by lane).
  template <typename M>
  [[gnu::always_inline]] static inline bool anyOf(const M& mask) {
    const M none{};
    return std::memcmp(&mask, &none, sizeof mask) != 0;
  }
  // 1 where the comparison's lane is true, else 0.
  template <typename M>
  [[gnu::always_inline]] static inline D onesOf(const M& mask) {
    return mask ? D{} + 1.0 : D{};
  }
  // a where the comparison's lane is true, else b, for cell indices.
  template <typename M>
  [[gnu::always_inline]] static inline I select(const M& mask, const I& a, const I& b) {
    return __builtin_convertvector(mask, I) != 0 ? a : b;
  }
};

// The same over one plain double and int.
template <int kUnrollOf>
struct ScalarPack {
  static constexpr int kLanes = 1;
  static constexpr int kUnroll = kUnrollOf;
  using Index = std::int32_t;
  using D = double;
  using I = std::int32_t;

  [[gnu::always_inline]] static inline D load(const double* p) { return *p; }
  [[gnu::always_inline]] static inline void store(double* p, D v) { *p = v; }
  [[gnu::always_inline]] static inline I toIndex(D x) { return static_cast<I>(x); }
  [[gnu::always_inline]] static inline D trunc(D x) { return static_cast<D>(toIndex(x)); }
  [[gnu::always_inline]] static inline Index lane(I v, int) { return v; }
  [[gnu::always_inline]] static inline void storeIndices(Index* p, I v) { *p = v; }
  [[gnu::always_inline]] static inline I laneNumbers() { return 0; }
  [[gnu::always_inline]] static inline D loadWidened(const std::int32_t* p) { return static_cast<D>(*p); }
  [[gnu::always_inline]] static inline bool anyOf(bool mask) { return mask; }
  [[gnu::always_inline]] static inline D onesOf(bool mask) { return mask ? 1.0 : 0.0; }
  [[gnu::always_inline]] static inline I select(bool mask, I a, I b) { return mask ? a : b; }
};

template <typename P>
struct Kernel {
  using D = typename P::D;
  using I = typename P::I;
  using Index = typename P::Index;
  static constexpr int kLanes = P::kLanes;
  static constexpr int kUnroll = P::kUnroll;
  static constexpr int kTile = kLanes * kUnroll;
  static_assert(kWidestTile % kTile == 0);

  // cellOfScaled, lane by lane, in the same operations (cellSum).
  [[gnu::always_inline]] static inline I cellsOf(const D& scaled) {
    const D top = D{} + static_cast<double>(kBinsInUse);
    const D x = scaled < top ? scaled : top;  // NaN takes top
    D sum;
    cellSum(x, P::trunc(x), D{}, sum);
    return P::toIndex(sum);
  }

  [[gnu::always_inline]] static inline void cellBatch(const double* scaled, std::int32_t* cells, std::size_t n) {
    for (std::size_t i = 0; i < n; i += kLanes) {
      double in[kLanes] = {};
      for (std::size_t l = 0; l < kLanes && i + l < n; ++l) in[l] = scaled[i + l];
      const I c = cellsOf(P::load(in));
      for (std::size_t l = 0; l < kLanes && i + l < n; ++l)
        cells[i + l] = static_cast<std::int32_t>(P::lane(c, static_cast<int>(l)));
    }
  }

  // Bins one tile of accumulated sums for one level; lanes past the
  // level's last partner go to the discard cell.
  [[gnu::always_inline]] static inline void countTile(const D* sums, double rat, std::int64_t remaining,
                                                      std::uint32_t* table) {
    const I laneNumbers = P::laneNumbers();
    const D scale = D{} + rat;
    alignas(64) Index indices[kTile];
#pragma GCC unroll 16
    for (int u = 0; u < kUnroll; ++u) {
      I cells = cellsOf(sums[u] * scale);
      if (remaining < kTile - 1) {
        const auto valid = laneNumbers + static_cast<Index>(u * kLanes) <= static_cast<Index>(remaining);
        cells = valid ? cells : I{} + kDiscardCell;
      }
      P::storeIndices(indices + u * kLanes, cells);
    }
#pragma GCC unroll 16
    for (int l = 0; l < kTile; ++l) ++table[indices[l]];
  }

  // Pairs are taken by lag: for lag h, the pairs (j, j + h) for j = 1 ..
  // L - h. Their component differences x(p + h) - x(p) and squares are the
  // same for every pair that uses position p, so each block of references
  // first fills a strip of squares, and each pair then only adds its m
  // squares in increasing k, from the first: exactly the reference's sum.
  [[gnu::always_inline]] static inline void countChunks(const PassPlan& plan, ThreadTables& tables) {
    const double* x = plan.x;
    const std::int64_t t = plan.t;
    const std::int64_t n = plan.n;
    const PassDimension* levels = plan.levels;
    const std::int64_t widest = levels[0].last;
    const std::int64_t block = plan.block;
    double* strip = tables.strip.data();
    std::uint32_t* const* levelCells = tables.levelCells.data();
    for (;;) {
      const int chunk = plan.nextChunk->fetch_add(1, std::memory_order_relaxed);
      if (chunk >= plan.chunkCount) break;
      for (std::int64_t h = plan.chunkStarts[chunk]; h < plan.chunkStarts[chunk + 1]; ++h) {
        // The tables of a cancelled count are thrown away unflushed.
        if (passCancelled(plan)) return;
        int active = plan.levelCount;
        while (active > 0 && levels[active - 1].last <= h) --active;
        if (active == 0) continue;
        const std::int64_t lastReference = widest - h;
        const auto pairs = static_cast<std::uint64_t>(lastReference);
        if (tables.pending + pairs > kFlushLimit) flushCells(tables, plan.levelCount);
        tables.pending += pairs;

        for (std::int64_t j0 = 1; j0 <= lastReference; j0 += block) {
          while (levels[active - 1].last - h < j0) --active;
          // Squares for positions j0 .. stripEnd - 1: far enough for every
          // component of the block's tiles, and never past x(n - 1) plus
          // the padding (L + (m - 1) T = n - 1 for every dimension).
          const std::int64_t stripEnd = lesser(j0 + block + (levels[active - 1].m - 1) * t + kTile, n + kTile - h);
#pragma GCC unroll 4
          for (std::int64_t p = j0; p < stripEnd; p += kLanes) {
            const D d = P::load(x + p + h) - P::load(x + p);
            P::store(strip + (p - j0), d * d);
          }
          const std::int64_t blockEnd = lesser(j0 + block - 1, lastReference);
          for (std::int64_t i0 = j0; i0 <= blockEnd; i0 += kTile) {
            while (levels[active - 1].last - h < i0) --active;
            const double* row = strip + (i0 - j0);
            D sums[kUnroll];
#pragma GCC unroll 16
            for (int u = 0; u < kUnroll; ++u) sums[u] = P::load(row + u * kLanes);
            // Add components up to each active level's m in turn, and bin
            // the sums there for that level.
            std::int32_t k = 1;
            for (int g = 0; g < active; ++g) {
              for (; k < levels[g].m; ++k) {
                const double* component = row + k * t;
#pragma GCC unroll 16
                for (int u = 0; u < kUnroll; ++u) sums[u] = P::load(component + u * kLanes) + sums[u];
              }
              countTile(sums, levels[g].rat, levels[g].last - h - i0, levelCells[g]);
            }
          }
        }
      }
      chunkCounted(plan, chunk);
    }
    flushCells(tables, plan.levelCount);
  }
};

// The close count's comparisons (see ClosePairCounter): the reference at
// position p of a grid against the candidates at positions [first, end),
// a block of them at a time, lanes in parallel. The grid's coordinates
// give each candidate's first sum; a lane stays live while its sum lies
// below r2, it is outside the Theiler window and the level's vectors reach
// it. Level by level the live lanes add their further components, each
// pair's sum in increasing k exactly as the all-pairs kernel forms it
// (d = x' - x, s = d * d + s, each rounded alone), and are binned; dead
// lanes go to their discard cells. A sum only grows with k, so a lane dead at
// one level is dead at every later one, and a vector or block with no live
// lane is left.
template <typename P>
struct CloseKernel {
  using D = typename P::D;
  using I = typename P::I;
  using Index = typename P::Index;
  using Mask = decltype(D{} < D{});
  static constexpr int kLanes = P::kLanes;
  static constexpr int kBlock = 256;
  static constexpr int kVectors = kBlock / kLanes;
  static_assert(kBlock % kLanes == 0 && kLanes <= kClosePadding);
  static constexpr double kLaneNumbers[kClosePadding] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

  [[gnu::always_inline]] static inline void run(const CloseGridPlan& grid, std::int64_t p, std::int64_t first,
                                                std::int64_t end, std::int64_t* cells, CloseTally& tally) {
    const double* coords = grid.coords;
    const std::int64_t stride = grid.stride;
    const D x0 = D{} + coords[p];
    const D x1 = D{} + (grid.axes == 2 ? coords[stride + p] : 0.0);
    const D bound = D{} + grid.r2;
    const D reference = D{} + static_cast<double>(grid.index[p]);
    const D window = D{} + static_cast<double>(grid.theiler);
    const I discard = P::laneNumbers() + static_cast<Index>(kDiscardCloseCell);
    alignas(64) double sums[kBlock];
    alignas(64) double tops[kBlock];
    Mask live[kVectors];
    alignas(64) Index laneCells[kLanes];
    tally.candidates += end - first;
    D closeLanes{};  // whole numbers below 2^53: exact
    for (std::int64_t c0 = first; c0 < end; c0 += kBlock) {
      const int width = static_cast<int>(lesser(kBlock, end - c0));
      const int vectors = (width + kLanes - 1) / kLanes;
      Mask liveLanes{};
      for (int v = 0; v < vectors; ++v) {
        const std::int64_t c = c0 + v * kLanes;
        const D d0 = P::load(coords + c) - x0;
        D s = d0 * d0;
        if (grid.axes == 2) {
          const D d1 = P::load(coords + stride + c) - x1;
          s = d1 * d1 + s;
        }
        const D partner = P::loadWidened(grid.index + c);
        const D lag = partner - reference;
        Mask alive = (s < bound) & ((lag > window) | (lag < -window));
        // Lanes past the run's end; their padding loads are never counted.
        if (width - v * kLanes < kLanes)
          alive = alive & (P::load(kLaneNumbers) < D{} + static_cast<double>(width - v * kLanes));
        P::store(sums + v * kLanes, s);
        P::store(tops + v * kLanes, partner > reference ? partner : reference);
        live[v] = alive;
        closeLanes = closeLanes + P::onesOf(alive);
        liveLanes = liveLanes | alive;
      }
      // Tested once per block: the test reads the vector back through
      // memory, which right after a vector's store would stall.
      bool anyLive = P::anyOf(liveLanes);
      std::int32_t k = grid.axes;
      for (int g = 0; g < grid.levelCount && anyLive; ++g) {
        const CloseLevelPlan& level = grid.levels[g];
        const D scale = D{} + level.rat;
        const D last = D{} + static_cast<double>(level.last);
        std::int64_t* table = cells + static_cast<std::int64_t>(g) * kCloseCellStride;
        liveLanes = Mask{};
        for (int v = 0; v < vectors; ++v) {
          if (!P::anyOf(live[v])) continue;
          const std::int64_t c = c0 + v * kLanes;
          D s = P::load(sums + v * kLanes);
          for (std::int32_t component = k; component < level.m; ++component) {
            const D d = P::load(coords + component * stride + c) - (D{} + coords[component * stride + p]);
            s = d * d + s;
          }
          P::store(sums + v * kLanes, s);
          const Mask alive = live[v] & (s < bound) & (P::load(tops + v * kLanes) <= last);
          live[v] = alive;
          const I cell = Kernel<P>::cellsOf(s * scale);
          P::storeIndices(laneCells, P::select(alive, cell, discard));
          for (int l = 0; l < kLanes; ++l) ++table[laneCells[l]];
          liveLanes = liveLanes | alive;
        }
        anyLive = P::anyOf(liveLanes);
        k = level.m;
      }
    }
    alignas(64) double lanes[kLanes];
    P::store(lanes, closeLanes);
    for (int l = 0; l < kLanes; ++l) tally.close += static_cast<std::int64_t>(lanes[l]);
  }
};

}  // namespace
}  // namespace corrsum::kernels

// The entry points of one target over its pack (the macro's last
// argument, which may hold commas). No fused multiply-add
// may appear: the targets name no FMA extension, contraction is off for
// the whole build, and the disassembly is checked for them
// (.ci/fma-check.sh).
#define CORRSUM_DEFINE_KERNEL(Name, ...)                                                           \
  namespace corrsum::kernels {                                                                     \
  void countChunks##Name(const PassPlan& plan, ThreadTables& tables) {                             \
    Kernel<__VA_ARGS__>::countChunks(plan, tables);                                                       \
  }                                                                                                \
  void cellBatch##Name(const double* scaled, std::int32_t* cells, std::size_t n) {                 \
    Kernel<__VA_ARGS__>::cellBatch(scaled, cells, n);                                                     \
  }                                                                                                \
  void closeRun##Name(const CloseGridPlan& grid, std::int64_t p, std::int64_t first, std::int64_t end, \
                      std::int64_t* cells, CloseTally& tally) {                                    \
    CloseKernel<__VA_ARGS__>::run(grid, p, first, end, cells, tally);                              \
  }                                                                                                \
  }
