// The failure of a file's bytes that could not be read whole, in the words
// every reader of the report uses.
#pragma once

#include <string>

#include "report/outcome.h"
#include "textio/input_bytes.h"

namespace corrsum::report {

/// The Failed of an input that the system refused or that memory could not
/// hold (InputStatus openRefused, readRefused, notEnoughMemory): the text of
/// inputFailureText, with the kind and errno for a caller that maps them.
/// A missing s.txt gives {"s.txt: cannot open: No such file or directory",
/// Failed::Kind::system, ENOENT}.
Failed inputFailure(const std::string& path, const InputBytes& input);

}  // namespace corrsum::report
