// Searches in the tape-time model: from minutes back to the counter, the minutes between two
// readings, and the ratio of one's own recorder from measured points.
//
// Every figure compared here is the model's own, bit for bit (minutes_at and its parts), so an
// answer can be checked by computing the figures at it. The counter shows whole numbers: the
// searches for a reading look at the whole readings 0, 1, 2, ... up to last_whole_reading(deck).
//
// Why a search for the smallest reading works: for every winding group the wound length never
// decreases as the revolution count grows (each turn adds diameter x 3.1415 > 0, and each rounding
// is monotone), the count never decreases as the reading grows, and the minutes are a monotone
// rounding of the wound length. A cassette's figures come from its own group alone (whether the
// result page would show the row plays no part), so there is no step back at a group's limit
// either; a test walks every count of every group and every whole reading. "The minutes run at
// reading r are at least TIME" is therefore false up to some reading and true from there on.
//
// The searches work on revolution counts (each step one wind_group), starting from the count at
// which a smooth approximation of the winding reaches the wanted length. The start only saves
// steps; the answer is the smallest count for which the exact test holds, whatever the start.
//
// Times are minutes as binary32 (`1:30` is 90). A time that is negative or not finite raises
// runtime error 5 at ErrorSite::search_minutes; the deck's figures are checked as check_deck does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "calculator/tape_model.h"

namespace calculator {

// The largest whole reading whose revolution count still fits in 16 bits with this deck's ratio
// (the scaled reading below 32767.5), and at most 2^24, above which not every whole number is a
// binary32. Deck{}: 29788.
float last_whole_reading(const Deck& deck);

// What a search for a time on one cassette found.
enum class Placement : std::uint8_t {
  found,            // `reading` is the answer
  beyond_capacity,  // the time is more than the cassette holds: "passt nicht auf L-125"
  beyond_counter,   // the cassette holds it, but no whole reading up to last_whole_reading
                    // reaches it (only with a ratio so small that 2^24 readings give few turns)
};

struct ReadingFound {
  Placement placement;
  float reading;  // the whole counter reading when found, else 0
};

// Where to stop: the smallest whole reading whose minutes run are at least `minutes`; a time
// beyond capacity_minutes(row, deck) does not fit. Example: L-750, 90 minutes, Deck{} -> 707
// (90.1192474 minutes run there, 89.9719162 at 706).
ReadingFound reading_at(const CassetteRow& row, float minutes, const Deck& deck);

// The smallest whole reading at which at most `minutes` remain (minutes remaining <= minutes); a
// time beyond the capacity does not fit. The full capacity gives 0.
ReadingFound reading_left(const CassetteRow& row, float minutes, const Deck& deck);

// The minutes between the readings `from` and `to` (any readings, not only whole ones):
// binary32(q(to) - q(from)) from the two extended quotients, as the minutes remaining are formed.
// Negative when `to` lies before `from`; exactly the minutes run at `to` when `from` is 0.
// Raises what minutes_at raises for either reading.
float span_minutes(const CassetteRow& row, float from, float to, const Deck& deck);

// Whether `minutes` still fit behind `reading`.
struct Fit {
  bool fits;        // minutes <= remaining
  float remaining;  // the minutes remaining at the reading (below zero past the end of the tape)
  float left_over;  // binary32(remaining - minutes): what remains behind the recording; below
                    // zero, by how much it is too long, exactly when it does not fit
};
Fit fits_after(const CassetteRow& row, float reading, float minutes, const Deck& deck);

// --- Calibration ---------------------------------------------------------------------------

// A measured point: at this counter reading, this many minutes had run.
struct CalibrationPoint {
  float reading;  // positive
  float minutes;  // not negative
};

struct Calibration {
  float ratio;    // the K to use: the middle of [lowest, highest]
  float lowest;   // the binary32 ratios from lowest to highest all give the same minutes run at
  float highest;  // every point, the least sum of squares; the ratios just outside do not, or
                  // lie outside ratio_range, which holds the two
  std::vector<float> residuals;  // per point, in the given order: binary32(model minutes run at
                                 // `ratio` - measured minutes)
};

// The ratio K (turns per counter unit) for which the model's minutes run at the points' readings
// come closest to the measured minutes: least squares over all points, the squares of the
// residuals summed exactly. One point gets its time exactly when some K winds a count whose
// minutes are that time; otherwise the nearest count's. The best K of all binary32 ratios is
// looked for, and then only the part of its stretch within ratio_range is kept: points that fit
// best with a ratio no recorder has (10=190 on L-750), or that every ratio of the range fits
// equally well (1E-45=200: not one turn), determine no K and are an error.
//
// Method. The minutes run at a point never decrease as K grows (the scaled reading, the count
// and the minutes are monotone), and positive binary32 values are ordered as their bit patterns,
// so each point's minutes are a step function over the bit patterns of K. Below the smallest K at
// which any point reaches its time every residual is negative and the sum of squares cannot
// grow with K; above the largest K at which every point has passed its time it cannot shrink.
// Between the two (found by bisection over the bit patterns) the K axis falls into stretches on
// which no point's count changes; they are swept upwards, and the stretch with the least sum is
// taken, the first of equal ones. The sweep visits the stretches in the order of the ratios at
// which they start (a queue holds each point's next change) and keeps the exact sum up to date as
// one point's count changes, so its cost grows with the number of changes, not with their
// product with the points. It ends once some point lies above its time by a square as large as
// that least sum, as no larger K can do better. Only K whose counts fit in 16 bits for every
// point are considered.
//
// Raises runtime error 5 at ErrorSite::calibration_point without points, or for a point whose
// reading is not positive or whose minutes are negative or not finite; error 5 at
// ErrorSite::calibration_ratio when the best stretch lies wholly outside ratio_range or holds all
// of it; error 5 at
// ErrorSite::deck_figure for a length per minute (`minute_length`, the deck's) that is no
// positive finite number.
Calibration calibrate(const CassetteRow& row, std::span<const CalibrationPoint> points,
                      float minute_length);

// The searches' two bisections, here for their tests.
namespace detail {

// The smallest n in [lowest, highest] for which `holds` is true, or highest + 1; `holds` is false
// up to some n and true from there on.
template <class Index, class Holds>
Index first_holding(Index lowest, Index highest, Holds&& holds) {
  Index below = lowest - 1;   // holds(below) is false, or below is before the range
  Index above = highest + 1;  // holds(above) is true, or above is behind the range
  while (above - below > 1) {
    const Index middle = below + (above - below) / 2;
    (holds(middle) ? above : below) = middle;
  }
  return above;
}

// The smallest n in [lowest, highest] for which `holds` is true, or highest + 1, as
// first_holding, but starting from a guess: steps that double away from the guess bracket the
// answer, then halving finds it. The answer does not depend on the guess; with a good one a few
// evaluations suffice. lowest - 1 and highest + 1 must be values of Index.
template <class Index, class Holds>
Index first_holding_near(Index lowest, Index highest, Index guess, Holds&& holds) {
  guess = std::clamp(guess, lowest, highest);
  Index below = lowest - 1;   // holds(below) is false, or below is before the range
  Index above = highest + 1;  // holds(above) is true, or above is behind the range
  Index step = 1;
  if (holds(guess)) {
    above = guess;
    while (above - lowest >= step && holds(above - step)) {
      above -= step;
      step *= 2;
    }
    if (above - lowest >= step) below = above - step;
  } else {
    below = guess;
    while (highest - below >= step && !holds(below + step)) {
      below += step;
      step *= 2;
    }
    if (highest - below >= step) above = below + step;
  }
  return first_holding(Index(below + 1), Index(above - 1), holds);
}

// first_holding_near over the counts 0..last.
template <class Holds>
std::int32_t first_count_holding(std::int32_t last, std::int32_t guess, Holds&& holds) {
  return first_holding_near(std::int32_t{0}, last, guess, holds);
}

}  // namespace detail

}  // namespace calculator
