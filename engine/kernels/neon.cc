// The NEON kernel: 2 lanes with 64-bit cells (one conversion instruction
// from doubles), 8 of the 32 registers holding accumulators.
#include "engine/kernels/kernel_entries.h"

#if CORRSUM_AARCH64
#include "engine/kernels/generic_kernel.h"

CORRSUM_DEFINE_KERNEL(Neon, VectorPack<2, std::int64_t, 8>)
#endif
