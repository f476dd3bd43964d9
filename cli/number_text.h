// Numbers as the command line writes them where they must read back exactly (the settings file,
// the calibration's K, the CSV's figures): the shortest decimal that reads back as the same
// binary32, in the program's own number syntax.
//
//   number_text(1.1f) -> "1.1"          number_value("1,1") -> 1.1f
//   number_text(1e-30f) -> "1E-30"      number_value("1.2.3") -> std::nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The shortest decimal that reads back as exactly `value` (finite): 1.1f -> "1.1",
// 1123.7999f -> "1123.7999", 2400 -> "2400", 0.0001f -> "0.0001", 1e-30f -> "1E-30".
std::string number_text(float value);

// The one number that `text` holds, read as a reading is (a decimal comma taken as the point),
// or std::nullopt, also for a number beyond binary32 or a suffix that does not fit.
std::optional<float> number_value(std::string_view text);

}  // namespace cli
