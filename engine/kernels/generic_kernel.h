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

}  // namespace
}  // namespace corrsum::kernels

// The two entry points of one target over its pack (the macro's last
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
  }
