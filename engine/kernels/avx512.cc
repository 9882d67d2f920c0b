// The AVX-512 kernel: 8 lanes, 16 of the 32 vector registers holding
// accumulators. Built with -mavx512f -mavx512dq -mavx512vl -mavx512bw and
// 512-bit vectors preferred; run only where the processor has them.
#include "engine/kernels/kernel_entries.h"

#if CORRSUM_X86_64
#include "engine/kernels/generic_kernel.h"

CORRSUM_DEFINE_KERNEL(Avx512, VectorPack<8, std::int64_t, 16>)
#endif
