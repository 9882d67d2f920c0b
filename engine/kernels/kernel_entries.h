// The entry points of the per-target kernels, each defined in a
// translation unit of its own (engine/kernels/<target>.cc) that the build
// compiles with that target's instruction-set flags. Only the dispatcher
// calls them, and only after checking that the processor runs the target.
#pragma once

#include <cstddef>
#include <cstdint>

// The processor families with kernels of their own; any other takes the
// scalar kernel.
#if defined(__x86_64__)
#define CORRSUM_X86_64 1
#else
#define CORRSUM_X86_64 0
#endif
#if defined(__aarch64__)
#define CORRSUM_AARCH64 1
#else
#define CORRSUM_AARCH64 0
#endif

namespace corrsum {

struct PassPlan;
struct ThreadTables;
struct CloseGridPlan;
struct CloseTally;

namespace kernels {

#define CORRSUM_DECLARE_KERNEL(Name)                                     \
  void countChunks##Name(const PassPlan& plan, ThreadTables& tables);    \
  void cellBatch##Name(const double* scaled, std::int32_t* cells, std::size_t n); \
  void closeRun##Name(const CloseGridPlan& grid, std::int64_t p, std::int64_t first, std::int64_t end, \
                      std::int64_t* cells, CloseTally& tally);

#if CORRSUM_X86_64
CORRSUM_DECLARE_KERNEL(Avx512)
CORRSUM_DECLARE_KERNEL(Avx2)
CORRSUM_DECLARE_KERNEL(Sse2)
#endif
#if CORRSUM_AARCH64
CORRSUM_DECLARE_KERNEL(Neon)
#endif
CORRSUM_DECLARE_KERNEL(Scalar)

#undef CORRSUM_DECLARE_KERNEL

}  // namespace kernels
}  // namespace corrsum
