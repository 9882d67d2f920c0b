// The console records of the dialogue, the loading and the job banner as a
// user sees them (the writer's blank in column 1, CR LF), written out once
// for every test that compares the console.
#pragma once

#include <string>

namespace corrsum::testing {

inline const std::string kNamePrompt = "  Enter INPUT FileName (----.TMS)\r\n";
inline const std::string kCountPrompt = "  Enter the number of points in the INPUT File\r\n";
inline const std::string kTimePrompt = "  Enter the Decorrelation Time T=?\r\n";
inline const std::string kRangePrompt =
    "  Extend the dynamic range (1-YES 0-NO) ?\r\n"
    "  1-YES is recommended for very small numbers\r\n";
inline const std::string kJobCountPrompt = "  Enter the NUMBER of Embed.-Dimens. to be used\r\n";
/// Every record of the dialogue before the first job's questions.
inline const std::string kPrompts = kNamePrompt + kCountPrompt + kTimePrompt + kRangePrompt + kJobCountPrompt;

/// An integer as the writer's 12-column field.
inline std::string field12(int value) {
  const std::string digits = std::to_string(value);
  return std::string(12 - digits.size(), ' ') + digits;
}

inline std::string dimensionPrompt(int i) { return "  Enter the " + field12(i) + "-th Embeding dimension ?\r\n"; }
inline std::string outputPrompt(int i) { return "  Enter the " + field12(i) + "-th OUTPUT FileName (----.dat)\r\n"; }
/// Both questions of job i.
inline std::string jobPrompts(int i) { return dimensionPrompt(i) + outputPrompt(i); }

/// The count record and the start record.
inline std::string loaded(int count) {
  return "  Number of points in the input-Filename =" + field12(count) + "\r\n  ****START CALCULATIONS *****\r\n";
}

/// A job's banner between its two separators; `name` at most 64 bytes.
inline std::string banner(int ndim, const std::string& name) {
  return "\r\n\r\n ******* NDIM=" + field12(ndim) + " **********\r\n ******* Filename=\r\n " + name +
         std::string(64 - name.size(), ' ') + " ***\r\n\r\n\r\n";
}

}  // namespace corrsum::testing
