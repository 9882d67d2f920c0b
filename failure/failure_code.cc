/*
 * Maps each severity to its report word.
 */
#include "failure/failure_code.h"

namespace corrsum {

std::string_view severityWord(Severity severity) {
  switch (severity) {
    case Severity::info: return "info";
    case Severity::error: return "error";
    case Severity::severe: return "severe";
  }
  // Reached only for a value outside the enumerators.
  return "severe";
}

}  // namespace corrsum
