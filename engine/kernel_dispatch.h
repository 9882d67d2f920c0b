// The counting kernels: which instruction sets this build has a kernel
// for, which of them the processor runs, and the choice among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corrsum {

struct PassPlan;
struct ThreadTables;
struct CloseGridPlan;
struct CloseTally;

/// The kernel the counter runs with. On x86-64 the vector width is chosen
/// at run time from what the processor offers, so one build runs on any
/// x86-64; aarch64 always has NEON; the scalar kernel runs anywhere. Every
/// kernel gives the same counts.
enum class InstructionSet { sse2, avx2, avx512, neon, scalar };

/// Every kernel, the widest first; bestInstructionSet takes the first that
/// isSupported. The widest is not always the fastest (on some processors
/// AVX2 outruns AVX-512), which is why a counter measures them before it
/// chooses (kernel_choice.h).
inline constexpr InstructionSet kInstructionSetsByPreference[] = {
    InstructionSet::avx512, InstructionSet::avx2, InstructionSet::sse2, InstructionSet::neon, InstructionSet::scalar};

/// The widest kernel this build and this processor can run.
InstructionSet bestInstructionSet();
/// Every kernel this build and this processor can run, widest first; on
/// any x86-64 at least SSE2 and scalar, on aarch64 NEON and scalar.
std::vector<InstructionSet> supportedInstructionSets();
/// Whether this build has the kernel and this processor can run it: the
/// x86 sets on x86-64 only, NEON on aarch64 only, scalar everywhere.
bool isSupported(InstructionSet set);
/// "AVX-512", "AVX2", "SSE2", "NEON", "scalar".
std::string_view nameOf(InstructionSet set);
/// The kernel's name for kKernelVariable: "avx512", "avx2", "sse2",
/// "neon", "scalar".
std::string_view settingOf(InstructionSet set);

/// The environment variable that forces a kernel, for tests and
/// measurements: CORRSUM_KERNEL=avx512 runs the AVX-512 kernel.
inline constexpr const char* kKernelVariable = "CORRSUM_KERNEL";

/// The set a kernel setting names: "avx512", "avx2", "sse2", "neon" or
/// "scalar", exactly; nothing for any other text.
std::optional<InstructionSet> instructionSetNamed(std::string_view name);

/// The entry points of one kernel. countChunks counts the chunks of a pass
/// that it takes (see PassPlan); cellBatch forms the cells of n scaled
/// distances as the kernel does, for tests against cellOfScaled; closeRun
/// compares the reference at position p of a close count's grid with the
/// candidates at positions [first, end), adding the pairs closer than the
/// grid's r2 into `cells` (level g of the grid at g * kDistanceCells) and
/// what it checked into `tally` (see ClosePairCounter).
struct KernelEntry {
  void (*countChunks)(const PassPlan& plan, ThreadTables& tables);
  void (*cellBatch)(const double* scaled, std::int32_t* cells, std::size_t n);
  void (*closeRun)(const CloseGridPlan& grid, std::int64_t p, std::int64_t first, std::int64_t end,
                   std::int64_t* cells, CloseTally& tally);
};

/// The kernel of `set`, the scalar one when this build has none for it.
/// The caller checks isSupported first: an x86 kernel runs on any x86-64
/// build, whether the processor has the instructions or not.
KernelEntry kernelFor(InstructionSet set);

}  // namespace corrsum
