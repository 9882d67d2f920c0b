// MathFailure: the report form of a logarithm of the curve values that
// cannot be taken.
#pragma once

namespace corrsum {

enum class MathKind { domain, sing };

/// Writes, in one write: an empty line, "run-time error M6201: MATH" (6202
/// for SING), "- log: DOMAIN error" ("SING"), each ended by CR LF, and the
/// traceback block; then ends the run with exit status 3.
[[noreturn]] void mathFailure(MathKind kind);

}  // namespace corrsum
