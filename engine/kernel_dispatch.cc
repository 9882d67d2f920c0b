#include "engine/kernel_dispatch.h"

#include "engine/kernels/kernel_entries.h"

namespace corrsum {
namespace {

// One row per kernel: everything dispatch, the kernel setting and the
// tests need to know of it. A new target is one row here and one file in
// engine/kernels/.
struct KernelDescription {
  InstructionSet set;
  std::string_view name;     ///< for people: "AVX-512"
  std::string_view setting;  ///< for CORRSUM_KERNEL: "avx512"
  bool (*runs)();            ///< whether this build has it and the processor runs it
  KernelEntry entry;
};

#if CORRSUM_X86_64
bool runsAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}
bool runsAvx2() { return __builtin_cpu_supports("avx2"); }
#endif
bool runsEverywhere() { return true; }
bool runsNowhere() { return false; }

// In kInstructionSetsByPreference order; a set this build has no kernel
// for keeps its name and setting but never runs.
constexpr KernelDescription kKernels[] = {
#if CORRSUM_X86_64
    {InstructionSet::avx512, "AVX-512", "avx512", runsAvx512, {kernels::countChunksAvx512, kernels::cellBatchAvx512, kernels::closeRunAvx512}},
    {InstructionSet::avx2, "AVX2", "avx2", runsAvx2, {kernels::countChunksAvx2, kernels::cellBatchAvx2, kernels::closeRunAvx2}},
    // SSE2 is part of every x86-64.
    {InstructionSet::sse2, "SSE2", "sse2", runsEverywhere, {kernels::countChunksSse2, kernels::cellBatchSse2, kernels::closeRunSse2}},
#else
    {InstructionSet::avx512, "AVX-512", "avx512", runsNowhere, {kernels::countChunksScalar, kernels::cellBatchScalar, kernels::closeRunScalar}},
    {InstructionSet::avx2, "AVX2", "avx2", runsNowhere, {kernels::countChunksScalar, kernels::cellBatchScalar, kernels::closeRunScalar}},
    {InstructionSet::sse2, "SSE2", "sse2", runsNowhere, {kernels::countChunksScalar, kernels::cellBatchScalar, kernels::closeRunScalar}},
#endif
#if CORRSUM_AARCH64
    // NEON is part of every aarch64.
    {InstructionSet::neon, "NEON", "neon", runsEverywhere, {kernels::countChunksNeon, kernels::cellBatchNeon, kernels::closeRunNeon}},
#else
    {InstructionSet::neon, "NEON", "neon", runsNowhere, {kernels::countChunksScalar, kernels::cellBatchScalar, kernels::closeRunScalar}},
#endif
    {InstructionSet::scalar, "scalar", "scalar", runsEverywhere, {kernels::countChunksScalar, kernels::cellBatchScalar, kernels::closeRunScalar}},
};
static_assert(std::size(kKernels) == std::size(kInstructionSetsByPreference));

constexpr bool tableFollowsPreference() {
  for (std::size_t i = 0; i < std::size(kKernels); ++i)
    if (kKernels[i].set != kInstructionSetsByPreference[i]) return false;
  return true;
}
static_assert(tableFollowsPreference(), "one row per set, in the order of preference");

const KernelDescription& describe(InstructionSet set) {
  for (const KernelDescription& kernel : kKernels)
    if (kernel.set == set) return kernel;
  return kKernels[std::size(kKernels) - 1];
}

}  // namespace

bool isSupported(InstructionSet set) { return describe(set).runs(); }

InstructionSet bestInstructionSet() {
  for (const KernelDescription& kernel : kKernels)
    if (kernel.runs()) return kernel.set;
  return InstructionSet::scalar;
}

std::string_view nameOf(InstructionSet set) { return describe(set).name; }

std::string_view settingOf(InstructionSet set) { return describe(set).setting; }

std::optional<InstructionSet> instructionSetNamed(std::string_view name) {
  for (const KernelDescription& kernel : kKernels)
    if (kernel.setting == name) return kernel.set;
  return std::nullopt;
}

std::vector<InstructionSet> supportedInstructionSets() {
  std::vector<InstructionSet> sets;
  for (const KernelDescription& kernel : kKernels)
    if (kernel.runs()) sets.push_back(kernel.set);
  return sets;
}

KernelEntry kernelFor(InstructionSet set) { return describe(set).entry; }

}  // namespace corrsum
