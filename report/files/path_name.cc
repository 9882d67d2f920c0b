/*
 * Splits a path's text at its last slash and at the base name's last dot, returning views into the
 * caller's text without touching the file system.
 */
#include "report/files/path_name.h"

namespace corrsum::report {

std::string_view baseNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view extensionOf(std::string_view path) {
  const std::string_view name = baseNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

std::string_view stemOf(std::string_view path) {
  const std::string_view name = baseNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  // The last dot is the one cut, so "a.b.c" gives "a.b".
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace corrsum::report
