#include "engine/kernel_dispatch.h"

#include "engine/kernels/kernel_entries.h"

namespace corrsum {

bool isSupported(InstructionSet set) {
  switch (set) {
#if CORRSUM_X86_64
    case InstructionSet::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    case InstructionSet::avx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::sse2:
      return true;  // part of every x86-64
#endif
#if CORRSUM_AARCH64
    case InstructionSet::neon:
      return true;  // part of every aarch64
#endif
    case InstructionSet::scalar:
      return true;
    default:
      return false;
  }
}

InstructionSet bestInstructionSet() {
  for (InstructionSet set : kInstructionSetsByPreference)
    if (isSupported(set)) return set;
  return InstructionSet::scalar;
}

std::string_view nameOf(InstructionSet set) {
  switch (set) {
    case InstructionSet::avx512:
      return "AVX-512";
    case InstructionSet::avx2:
      return "AVX2";
    case InstructionSet::sse2:
      return "SSE2";
    case InstructionSet::neon:
      return "NEON";
    case InstructionSet::scalar:
      break;
  }
  return "scalar";
}

namespace {

struct KernelName {
  std::string_view name;
  InstructionSet set;
};

constexpr KernelName kKernelNames[] = {{"avx512", InstructionSet::avx512},
                                       {"avx2", InstructionSet::avx2},
                                       {"sse2", InstructionSet::sse2},
                                       {"neon", InstructionSet::neon},
                                       {"scalar", InstructionSet::scalar}};

}  // namespace

std::optional<InstructionSet> instructionSetNamed(std::string_view name) {
  for (const KernelName& known : kKernelNames)
    if (known.name == name) return known.set;
  return std::nullopt;
}

InstructionSet instructionSetForSetting(const char* setting) {
  if (setting != nullptr) {
    const std::optional<InstructionSet> named = instructionSetNamed(setting);
    if (named && isSupported(*named)) return *named;
  }
  return bestInstructionSet();
}

KernelEntry kernelFor(InstructionSet set) {
  switch (set) {
#if CORRSUM_X86_64
    case InstructionSet::avx512:
      return {kernels::countChunksAvx512, kernels::cellBatchAvx512};
    case InstructionSet::avx2:
      return {kernels::countChunksAvx2, kernels::cellBatchAvx2};
    case InstructionSet::sse2:
      return {kernels::countChunksSse2, kernels::cellBatchSse2};
#endif
#if CORRSUM_AARCH64
    case InstructionSet::neon:
      return {kernels::countChunksNeon, kernels::cellBatchNeon};
#endif
    default:
      break;
  }
  return {kernels::countChunksScalar, kernels::cellBatchScalar};
}

}  // namespace corrsum
