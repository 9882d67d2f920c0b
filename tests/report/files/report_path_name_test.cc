#include "report/files/path_name.h"

#include <gtest/gtest.h>

#include <string_view>

namespace corrsum::report {
namespace {

// The one reading of a path's text that the titles, the figure formats and
// the dimensions in curve files' names share: a dot in a folder's name is
// no extension, a leading dot hides a name rather than starts a stem.
TEST(ReportPathName, BaseNameExtensionAndStem) {
  struct Case {
    std::string_view path, base, extension, stem;
  };
  const Case cases[] = {
      {"runs/henon.txt", "henon.txt", "txt", "henon"},
      {"henon.txt", "henon.txt", "txt", "henon"},
      {"runs.v2/curve", "curve", "", "curve"},
      {"runs/", "", "", ""},
      {"a/b/ndim7.tms.gz", "ndim7.tms.gz", "gz", "ndim7.tms"},
      {"out/.svg", ".svg", "svg", ".svg"},
      {".7", ".7", "7", ".7"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baseNameOf(c.path), c.base) << c.path;
    EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(stemOf(c.path), c.stem) << c.path;
  }
}

}  // namespace
}  // namespace corrsum::report
