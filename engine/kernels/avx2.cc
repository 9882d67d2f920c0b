// The AVX2 kernel: 4 lanes with 32-bit cells, 4 vectors of accumulators
// (of the 16 registers). Built with -mavx2, which brings no FMA.
#include "engine/kernels/kernel_entries.h"

#if CORRSUM_X86_64
#include "engine/kernels/generic_kernel.h"

CORRSUM_DEFINE_KERNEL(Avx2, VectorPack<4, std::int32_t, 4>)
#endif
