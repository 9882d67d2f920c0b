/*
 * Turns an input that could not be read into a Failed: notEnoughMemory gives Kind::memory, any
 * other status Kind::system, with the input's systemError.
 */
#include "report/files/input_failure.h"

namespace corrsum::report {

Failed inputFailure(const std::string& path, const InputBytes& input) {
  const Failed::Kind kind = input.status == InputStatus::notEnoughMemory ? Failed::Kind::memory : Failed::Kind::system;
  return Failed{inputFailureText(path, input), kind, input.systemError};
}

}  // namespace corrsum::report
