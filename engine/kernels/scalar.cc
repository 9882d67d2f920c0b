// The scalar kernel: one pair at a time, on any processor.
#include "engine/kernels/kernel_entries.h"
#include "engine/kernels/generic_kernel.h"

CORRSUM_DEFINE_KERNEL(Scalar, ScalarPack<8>)
