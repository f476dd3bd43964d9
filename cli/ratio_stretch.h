// The ratio K that a calibration finds, in figures a person reads. A calibration gives a stretch
// of binary32 ratios that all fit equally well (calculator::Calibration); any of them gives the
// same minutes at every point, so the one to show and to use is the one with the shortest
// decimal, and the stretch is named in the digits that tell its ends apart:
//
//   shortest_ratio(1.0604546f, 1.0606439f, 1.0608333f) -> 1.0606f   (number_text: "1.0606")
//   rounded_stretch(1.0604546f, 1.0608333f)            -> {"1.0604", "1.0609"}
//
// Both round the shortest decimals of the binary32 figures (number_text) in decimal, exactly, and
// read every candidate back with the program's own number input, so "lies inside the stretch" is
// a comparison of binary32 values, not of decimals rounded by someone else.
#pragma once

#include <string>

namespace cli {

// The ratio in [lowest, highest] (positive, finite, lowest <= middle <= highest) whose shortest
// decimal (number_text) has the fewest significant digits; of those the one nearest `middle`.
float shortest_ratio(float lowest, float middle, float highest);

// The ends of a stretch of ratios, rounded outward (`from` down, `to` up) to the decimal place of
// the first digit of its width, so that the ends read apart and the named stretch holds the whole
// stretch: 1.0604546 .. 1.0608333 (width 0.00038) -> 1.0604 .. 1.0609. lowest < highest.
struct RoundedStretch {
  std::string from;  // as number_text writes it
  std::string to;    // likewise
};
RoundedStretch rounded_stretch(float lowest, float highest);

}  // namespace cli
