// The parts of a path the report reads from its text alone: the name after
// the last slash and that name's extension.
#pragma once

#include <string_view>

namespace corrsum::report {

/// The name after the last '/', or the whole path without one:
/// "runs/henon.txt" gives "henon.txt", "henon.txt" itself, "runs/" "".
std::string_view baseNameOf(std::string_view path);

/// The base name's text after its last '.', or "" when it has none:
/// "runs/d2.svg" gives "svg", "runs.v2/curve" "", and ".svg" "svg" (a
/// figure may be named so).
std::string_view extensionOf(std::string_view path);

/// The base name without its extension and the dot before it, a leading
/// dot kept (a hidden name): "runs/ndim7.tms" gives "ndim7", ".7" ".7".
std::string_view stemOf(std::string_view path);

}  // namespace corrsum::report
