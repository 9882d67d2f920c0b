/*
 * Builds the report for a logarithm that cannot be taken, SING or DOMAIN, adds the traceback
 * block, and ends the run with status 3.
 */
#include "failure/math_failure.h"

#include <string>

#include "failure/run_end.h"
#include "failure/traceback_block.h"

namespace corrsum {

void mathFailure(MathKind kind) {
  std::string report = kind == MathKind::sing ? "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n"
                                              : "\r\nrun-time error M6201: MATH\r\n- log: DOMAIN error\r\n";
  report += captureTracebackBlock();
  terminateRun(report, 3);
}

}  // namespace corrsum
