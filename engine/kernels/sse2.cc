// The SSE2 kernel: 2 lanes, the baseline of every x86-64.
#include "engine/kernels/kernel_entries.h"

#if CORRSUM_X86_64
#include "engine/kernels/generic_kernel.h"

CORRSUM_DEFINE_KERNEL(Sse2, VectorPack<2, std::int32_t, 4>)
#endif
