// The searches of the command line and the calibration: the model's searches (tape_search.h) for
// the chosen cassettes, as answers to write (answer_format.h) and failures to report.
//
//   spulenlauf --at 1:30 -c 750         where_to_stop: the reading at which 90 minutes have run
//   spulenlauf --left 30 -c 750         where_left: the reading from which at most 30 remain
//   spulenlauf --span 1210 1875 -c 750  span_answer: the minutes between two readings
//   spulenlauf --fits 90 --after 1400 -c 830   fit_answer: whether 90 minutes fit behind 1400
//   spulenlauf --calibrate 1000=1:30 -c 750    calibration_answer: the ratio K of one's recorder
//
// Every figure is the model's own for the deck in use (Deck{}: the result page's), laid out as
// the readings' figures are. A cassette that cannot answer (a time beyond its capacity) is a
// failure of its own and the others are still answered; a reading beyond the model (an
// overflow) is one failure, and no cassette is answered after it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/tape_model.h"
#include "calculator/tape_search.h"
#include "cli/answer_format.h"
#include "cli/recorder_values.h"

namespace cli {

// A counter reading given to a search: as typed, for its messages, and its value.
struct ReadingValue {
  std::string text;
  float value = 0;

  bool operator==(const ReadingValue&) const = default;
};

// A measured point of --calibrate READING=TIME: at the reading, the minutes had run.
struct MeasuredPoint {
  float reading = 0;  // positive
  float minutes = 0;  // not negative

  bool operator==(const MeasuredPoint&) const = default;
};

// What the search options ask for.
struct Search {
  float minutes = 0;                  // --at, --left, --fits: the time, in minutes
  ReadingValue from;                  // --span A, --after A
  ReadingValue to;                    // --span B
  std::vector<MeasuredPoint> points;  // --calibrate, in the order given
  bool save = false;                  // --save: keep the ratio found in the settings file

  bool operator==(const Search&) const = default;
};

// A cassette that could not be answered, or a reading that none can: one error line, without the
// program's name, and its place among the lines.
struct Failure {
  std::size_t before_line;  // the lines answered before it (indices in Answer::lines)
  std::string text;
};

// An answer with its lines, and the failures in the order they were met among them: the figures
// and the error lines come out in the order of the cassettes asked for.
struct Answer {
  AnswerLayout layout;
  std::vector<std::vector<Value>> lines;
  std::vector<Failure> failures;  // by before_line, in order

  // Adds a failure behind the lines so far.
  void fail(std::string text) { failures.push_back({lines.size(), std::move(text)}); }
};

// --at: per cassette (indices in calculator::cassette_rows) the smallest whole reading at which
// `minutes` have run, with the minutes run and remaining there. `hours_minutes` adds the time in
// hours and minutes to the headline.
Answer where_to_stop(float minutes, std::span<const std::size_t> cassettes,
                     const calculator::Deck& deck, bool hours_minutes);

// --left: per cassette the smallest whole reading at which at most `minutes` remain.
Answer where_left(float minutes, std::span<const std::size_t> cassettes,
                  const calculator::Deck& deck, bool hours_minutes);

// --span: per cassette the minutes from `from` to `to`, marked when negative (`to` lies before
// `from`) and when the later reading is past the end of the tape.
Answer span_answer(const ReadingValue& from, const ReadingValue& to,
                   std::span<const std::size_t> cassettes, const calculator::Deck& deck);

// --fits: per cassette whether `minutes` fit behind `after`, with the minutes remaining there and
// what is left over behind the recording (below zero: by how much it is too long).
Answer fit_answer(float minutes, const ReadingValue& after, std::span<const std::size_t> cassettes,
                  const calculator::Deck& deck, bool hours_minutes);

// The ratio for the points measured on cassette `row` at the deck's tape speed (its ratio plays
// no part). Raises what calculator::calibrate raises.
calculator::Calibration calibration_of(std::size_t row, std::span<const MeasuredPoint> points,
                                       const calculator::Deck& deck);

// The K to show, to use and to save: of the equally good ratios the one with the shortest decimal
// (ratio_stretch.h), which gives the same minutes at every point as calibration.ratio.
float ratio_to_use(const calculator::Calibration& calibration);

// What a calibration is shown with beside its figures.
struct CalibrationContext {
  Speed speed;                              // the tape speed it was made for
  std::optional<Speed> speed_option;        // --speed, when given: named in the hint for its use
  std::optional<std::string> saved_to;      // the settings file it was saved in, if it was
  std::optional<std::string> own_recorder;  // a chart's line about a speed not built in
};

// --calibrate: the ratio found, the stretch of equally good ratios, and per point the measured
// minutes, the model's minutes with the ratio found and their difference; then how to use it.
// CSV and JSON give every figure exactly; the text, for a person, K as ratio_to_use, the stretch
// rounded outward (rounded_stretch) and the minutes with one decimal as every other answer.
Answer calibration_answer(std::size_t row, std::span<const MeasuredPoint> points,
                          const calculator::Calibration& calibration,
                          const CalibrationContext& context);

// --calibrate --format svg: the chart of the calibration (chart.h): the measured points, the
// model's minutes run for the K found against the reading (the figures the table gives with
// --ratio K), and the deviation of each point, labelled as the text shows it.
std::string calibration_chart(std::size_t row, std::span<const MeasuredPoint> points,
                              const calculator::Calibration& calibration,
                              const CalibrationContext& context);

}  // namespace cli
