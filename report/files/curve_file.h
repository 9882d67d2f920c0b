// Reading a curve file: the rows of ln r and ln C(r) that one corrsum job
// wrote for one embedding dimension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/curve_point.h"
#include "report/outcome.h"

namespace corrsum::report {

/// A row is two real fields of 15 columns, 30 columns in all, ended by
/// CR LF (a bare LF is taken too, and the last row may lack its line end).
inline constexpr int kCurveFieldWidth = 15;
inline constexpr int kCurveRowWidth = 2 * kCurveFieldWidth;

/// The value of one 15-column field: blanks, one token, blanks. The token
/// is "Infinity", "-Infinity", "NaN", or a decimal number with an optional
/// "-", digits, an optional point and fraction, and an optional exponent:
/// " -0.6891631    " gives -0.6891631, "  5.0000001E-02" 0.050000001,
/// "   1234567.    " 1234567. Anything else (a blank field, two tokens,
/// "+1", "1,5", "0x10") gives nothing.
std::optional<double> parseCurveField(std::string_view field);

/// What a curve file held, or where and why reading it stopped.
struct CurveReadResult {
  /// The rows in file order, each repeated row (a bin sampled twice writes
  /// the same row twice in a row) kept once.
  std::vector<CurvePoint> points;
  /// 0 when the whole file was read; else the 1-based line of the first
  /// bad row, with the reason in `fault`. `points` then holds the rows
  /// before it.
  int faultLine = 0;
  std::string fault;

  bool ok() const { return faultLine == 0; }
};

/// Reads the rows of `bytes`, cut into lines as corrsum cuts its records.
/// A row is bad when it is not 30 columns, when a field is not a number as
/// above or not finite, when ln C is above 0, when its ln r does not rise
/// above the previous row's (corrsum samples ever larger bins, so only a
/// repeated row keeps ln r, and it is kept once), or when its ln C falls
/// below the previous row's. The fault names the row with at most 60 bytes
/// of its text. An empty file reads as no points and no fault; telling that
/// the job counted no pairs is the caller's part. The row
/// " -0.6891631      0.0000000E+00" read twice gives one point
/// (-0.6891631, 0).
CurveReadResult readCurve(std::string_view bytes);

/// Far above any curve corrsum writes (a few hundred rows of 32 bytes): a
/// larger file, or a stream giving more, is no curve file and is refused.
inline constexpr std::uint64_t kCurveFileLimit = 64'000'000;

/// A curve file read and its rows taken, or the one-line failure: a refused
/// open or read (Failed::Kind::system with its errno: a missing c2.dat gives
/// ENOENT), "not enough memory to read c2.dat (1.2 MB)" (Kind::memory), a
/// file beyond kCurveFileLimit, or "c2.dat: line 2: malformed row: ..."
/// (Kind::invalid, keeping the rows before it).
using CurveFile = Outcome<CurveReadResult>;
CurveFile readCurveFile(const std::string& path);

}  // namespace corrsum::report
