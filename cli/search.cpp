/*
 * Turns search and calibration requests into an Answer, a layout plus lines of values and failure
 * texts, or into an SVG chart; nothing is printed here. Each answer fills the layout first and
 * then adds one line per cassette, or per measured point for the calibration. A model error on one
 * cassette becomes a failure of that cassette and the rest still answer, while an unusable reading
 * ends the whole answer with a single failure. The calibration runs in two stages: calibration_of
 * fits K and lets runtime errors through to its caller, then calibration_answer or
 * calibration_chart presents the result. Those two need the same row and the same points in the
 * same order as the fit.
 */
#include "cli/search.h"

#include <algorithm>

#include "cli/chart.h"
#include "cli/number_text.h"
#include "cli/printable.h"
#include "cli/ratio_stretch.h"
#include "cli/recorder_values.h"
#include "cli/table.h"
#include "cli/texts.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

using calculator::cassette_rows;
using calculator::Deck;

// The row is used as an index into cassette_rows without a check, here and throughout the code
// below, so callers must pass valid indices.
std::string_view label_of(std::size_t row) { return cassette_rows[row].label; }

std::string minutes_words(float minutes) {
  return number_text(minutes) + " " + std::string(texts::minutes);
}

// "90 min", with hours and minutes "90 min (1:30)".
std::string time_words(float minutes, bool hours_minutes) {
  std::string words = minutes_words(minutes);
  if (hours_minutes) words += " (" + hours_minutes_text(minutes) + ")";
  return words;
}

// The failure of a reading beyond the model, which is the same for every cassette (the scaled
// reading and the revolution count do not depend on the cassette); none when it is fine.
std::optional<std::string> reading_failure(const ReadingValue& reading, const Deck& deck) {
  try {
    // Called only to see whether it throws; the count itself is dropped. Both steps belong inside
    // the try because the scaling as well as the counting is part of the check.
    calculator::revolution_count(calculator::scale_reading(reading.value, deck));
  } catch (const console::RuntimeError& error) {
    return std::string(texts::reading) + " " + quoted_input(reading.text) + ": " +
           runtime_error_text(error.number);
  }
  return std::nullopt;
}

// Answers each cassette with `line` (its values, or nothing after adding a failure), a runtime
// error of the model reported as that cassette's failure.
template <class Line>
void answer_each(Answer& answer, std::span<const std::size_t> cassettes, Line&& line) {
  for (const std::size_t row : cassettes) {
    try {
      // The values are complete before anything is appended, so an error thrown halfway through a
      // cassette leaves no partial line behind. With three cassettes of which the second throws,
      // the answer holds two lines and one failure.
      std::optional<std::vector<Value>> values = line(row);
      if (values) answer.lines.push_back(std::move(*values));
    } catch (const console::RuntimeError& error) {
      answer.fail(std::string(label_of(row)) + ": " + runtime_error_text(error.number));
    }
  }
}

// --at and --left: the search `find` for `minutes` on each cassette, the figures at the reading.
template <class Find>
Answer reading_answer(float minutes, std::span<const std::size_t> cassettes, const Deck& deck,
                      bool hours_minutes, std::string_view looked_for, Field wanted, Find&& find) {
  Answer answer;
  answer.layout.headline = {std::string(looked_for) + " " + time_words(minutes, hours_minutes) +
                            ":"};
  answer.layout.head = {wanted};
  answer.layout.head_values = {Value::of_number(minutes)};
  answer.layout.lines_name = "cassettes";
  answer.layout.columns = {fields::cassette, fields::reading, fields::minutes_run,
                           fields::minutes_remaining, fields::past_end};
  // Two outcomes of the search are failures in words of their own rather than runtime errors: the
  // time is longer than the cassette holds, or the counter's last whole reading comes too early.
  // Both return nothing after answer.fail, as answer_each requires.
  answer_each(answer, cassettes, [&](std::size_t row) -> std::optional<std::vector<Value>> {
    const calculator::CassetteRow& cassette = cassette_rows[row];
    const calculator::ReadingFound found = find(cassette, minutes, deck);
    switch (found.placement) {
      case calculator::Placement::beyond_capacity:
        answer.fail(minutes_words(minutes) + " passen nicht auf " + std::string(cassette.label) +
                    " (sie fasst " + minutes_words(calculator::capacity_minutes(cassette, deck)) +
                    ")");
        return std::nullopt;
      case calculator::Placement::beyond_counter:
        answer.fail(std::string(looked_for) + " " + minutes_words(minutes) + " wird auf " +
                    std::string(cassette.label) + " bis zum Zählwerkstand " +
                    reading_text(calculator::last_whole_reading(deck)) + " nicht erreicht");
        return std::nullopt;
      case calculator::Placement::found:
        break;
    }
    // The figures are computed afresh at the reading found instead of repeating the time asked
    // for, since the two need not agree exactly. The flag for the tape's end follows from the same
    // figures: remaining time below zero means past the end, exactly zero does not.
    const calculator::RowMinutes at = calculator::minutes_at(cassette, found.reading, deck);
    return std::vector<Value>{Value::of_word(cassette.label), Value::of_number(found.reading),
                              Value::of_number(at.run), Value::of_number(at.remaining),
                              Value::of_flag(at.remaining < 0.0f)};
  });
  return answer;
}

}  // namespace

Answer where_to_stop(float minutes, std::span<const std::size_t> cassettes, const Deck& deck,
                     bool hours_minutes) {
  // The lambda only passes its arguments on to calculator::reading_at, giving it the (row, time,
  // deck) form that reading_answer calls.
  return reading_answer(minutes, cassettes, deck, hours_minutes, texts::at_least,
                        Field{"Laufzeit gesucht", "minutes_run_wanted", ValueKind::exact_minutes},
                        [](const calculator::CassetteRow& row, float time, const Deck& with) {
                          return calculator::reading_at(row, time, with);
                        });
}

Answer where_left(float minutes, std::span<const std::size_t> cassettes, const Deck& deck,
                  bool hours_minutes) {
  // Same path as where_to_stop, but `minutes` is the time that may remain, so
  // calculator::reading_left does the search and the head names a remaining time.
  return reading_answer(
      minutes, cassettes, deck, hours_minutes, texts::at_most_left,
      Field{"Restzeit gesucht", "minutes_remaining_wanted", ValueKind::exact_minutes},
      [](const calculator::CassetteRow& row, float time, const Deck& with) {
        return calculator::reading_left(row, time, with);
      });
}

Answer span_answer(const ReadingValue& from, const ReadingValue& to,
                   std::span<const std::size_t> cassettes, const Deck& deck) {
  Answer answer;
  answer.layout.headline = {std::string(texts::from) + " " + std::string(texts::reading) + " " +
                            reading_text(from.value) + " " + std::string(texts::to) + " " +
                            reading_text(to.value) + ":"};
  answer.layout.head = {Field{"Zählwerkstand von", "from", ValueKind::reading},
                        Field{"Zählwerkstand bis", "to", ValueKind::reading}};
  answer.layout.head_values = {Value::of_number(from.value), Value::of_number(to.value)};
  answer.layout.lines_name = "cassettes";
  answer.layout.columns = {fields::cassette, Field{texts::span, "minutes", ValueKind::minutes},
                           Field{texts::backwards, "backwards", ValueKind::flag, texts::backwards},
                           fields::past_end};
  // Checked before any cassette, because such a failure does not depend on the cassette and
  // answer_each would otherwise repeat it for each one. The first bad reading ends the answer, so
  // two bad readings give one failure. The layout is already filled in, as write_answer makes its
  // writer from it even when there are no lines.
  for (const ReadingValue* reading : {&from, &to}) {
    if (std::optional<std::string> failure = reading_failure(*reading, deck)) {
      answer.fail(std::move(*failure));
      return answer;
    }
  }
  // The readings may come in falling order, and the end of the tape has to be judged at the larger
  // one. From 300 to 100, the check is made at 300.
  const float later = std::max(from.value, to.value);
  answer_each(answer, cassettes, [&](std::size_t row) -> std::optional<std::vector<Value>> {
    const calculator::CassetteRow& cassette = cassette_rows[row];
    // The readings go in as given, not sorted, so that the sign survives: a negative span is what
    // sets the backwards flag below.
    const float minutes = calculator::span_minutes(cassette, from.value, to.value, deck);
    const bool past_end = calculator::minutes_at(cassette, later, deck).remaining < 0.0f;
    return std::vector<Value>{Value::of_word(cassette.label), Value::of_number(minutes),
                              Value::of_flag(minutes < 0.0f), Value::of_flag(past_end)};
  });
  return answer;
}

Answer fit_answer(float minutes, const ReadingValue& after, std::span<const std::size_t> cassettes,
                  const Deck& deck, bool hours_minutes) {
  Answer answer;
  answer.layout.headline = {time_words(minutes, hours_minutes) + " " + std::string(texts::behind) +
                            " " + std::string(texts::reading) + " " + reading_text(after.value) +
                            ":"};
  answer.layout.head = {Field{"Aufnahme", "minutes", ValueKind::exact_minutes},
                        Field{"hinter Zählwerkstand", "after", ValueKind::reading}};
  answer.layout.head_values = {Value::of_number(minutes), Value::of_number(after.value)};
  answer.layout.lines_name = "cassettes";
  answer.layout.columns = {
      fields::cassette,
      Field{texts::fits, "fits", ValueKind::flag, texts::fits, texts::does_not_fit},
      fields::minutes_remaining, Field{texts::left_over, "minutes_left_over", ValueKind::minutes}};
  // Only the starting reading is checked here; as in span_answer, one failure then stands for all
  // cassettes.
  if (std::optional<std::string> failure = reading_failure(after, deck)) {
    answer.fail(std::move(*failure));
    return answer;
  }
  answer_each(answer, cassettes, [&](std::size_t row) -> std::optional<std::vector<Value>> {
    const calculator::CassetteRow& cassette = cassette_rows[row];
    // A recording that does not fit is still an answer: it gets a line with the flag unset and no
    // failure, so it does not change the exit status. Only a runtime error of the model counts as
    // a failure here.
    const calculator::Fit fit = calculator::fits_after(cassette, after.value, minutes, deck);
    return std::vector<Value>{Value::of_word(cassette.label), Value::of_flag(fit.fits),
                              Value::of_number(fit.remaining), Value::of_number(fit.left_over)};
  });
  return answer;
}

calculator::Calibration calibration_of(std::size_t row, std::span<const MeasuredPoint> points,
                                       const Deck& deck) {
  std::vector<calculator::CalibrationPoint> measured;
  for (const MeasuredPoint& point : points) measured.push_back({point.reading, point.minutes});
  // Only the deck's speed goes into the fit; its ratio is left out because the ratio is what is
  // being sought. Runtime errors are not caught here: write_calibration tells them apart by their
  // site to choose its message.
  return calculator::calibrate(cassette_rows[row], measured, deck.length_per_minute);
}

namespace {

// Combines the fitted K with the speed from the context. That speed has to be the one
// calibration_of fitted with, or the model's minutes would not match the residuals shown beside
// them.
Deck calibrated_deck(const calculator::Calibration& calibration,
                     const CalibrationContext& context) {
  return Deck{calibration.ratio, context.speed.length_per_minute};
}

// "Kalibrierung auf L-750, Bandgeschwindigkeit pal (18.73 mm/s)".
std::string calibration_title(const calculator::CassetteRow& cassette,
                              const CalibrationContext& context) {
  std::string speed_words = speed_text(context.speed);
  // A named speed shows its name, so the figure is added in brackets; a speed without a name is
  // already written as a number and needs only the unit.
  if (!context.speed.name.empty()) {
    speed_words += " (" + number_text(context.speed.mm_per_second) + " mm/s)";
  } else {
    speed_words += " mm/s";
  }
  return "Kalibrierung auf " + std::string(cassette.label) + ", " + std::string(texts::speed) +
         " " + speed_words;
}

}  // namespace

// The K to show, type and save, chosen from the stretch that fits equally well. The notes, the
// chart's subtitle and write_calibration all take it from here, so the K a user reads is the K
// that is saved.
float ratio_to_use(const calculator::Calibration& calibration) {
  return shortest_ratio(calibration.lowest, calibration.ratio, calibration.highest);
}

Answer calibration_answer(std::size_t row, std::span<const MeasuredPoint> points,
                          const calculator::Calibration& calibration,
                          const CalibrationContext& context) {
  const calculator::CassetteRow& cassette = cassette_rows[row];
  // The model column uses the fitted ratio itself, not the shorter one from ratio_to_use that the
  // notes recommend. The head values also carry the fitted ratio and its exact bounds, so the K
  // there can have more digits than the K in the notes.
  const Deck deck = calibrated_deck(calibration, context);
  const std::string ratio = number_text(ratio_to_use(calibration));

  Answer answer;
  AnswerLayout& layout = answer.layout;
  layout.headline = {calibration_title(cassette, context) + ":"};
  layout.head = {fields::cassette, Field{texts::speed, "speed", ValueKind::word},
                 Field{"K", "ratio", ValueKind::number},
                 Field{"K von", "ratio_lowest", ValueKind::number},
                 Field{"K bis", "ratio_highest", ValueKind::number}};
  layout.head_values = {Value::of_word(cassette.label), Value::of_word(speed_text(context.speed)),
                        Value::of_number(calibration.ratio), Value::of_number(calibration.lowest),
                        Value::of_number(calibration.highest)};
  if (context.saved_to) {
    layout.head.push_back(Field{"gespeichert in", "saved_to", ValueKind::word});
    layout.head_values.push_back(Value::of_word(*context.saved_to));
  }
  layout.lines_name = "points";
  layout.columns = {fields::reading,
                    Field{texts::measured, "minutes_measured", ValueKind::fine_minutes},
                    Field{texts::model, "minutes_model", ValueKind::fine_minutes},
                    Field{texts::residual, "residual", ValueKind::fine_difference}};

  layout.notes.push_back("K = " + ratio +
                         " Umdrehungen je Zählwerkseinheit (ohne Kalibrierung 1.1);");
  // Equal bounds mean a single K fits best, and a stretch from a number to itself would say
  // nothing. The rounded bounds in the other branch are for this sentence only.
  if (calibration.lowest == calibration.highest) {
    layout.notes.push_back("kein anderes K passt gleich gut.");
  } else {
    const RoundedStretch stretch = rounded_stretch(calibration.lowest, calibration.highest);
    layout.notes.push_back("jedes K von etwa " + stretch.from + " bis " + stretch.to +
                           " passt gleich gut.");
  }
  // write_calibration sets saved_to only after the file has been written. When saving fails, this
  // branch is skipped and the user still gets the options to type.
  if (context.saved_to) {
    layout.notes.push_back("Gespeichert in " + printable(*context.saved_to) + ".");
  } else {
    std::string options = std::string(texts::options::ratio) + " " + ratio;
    // K was fitted for one particular speed, so a speed given with the request has to be repeated
    // along with the ratio. A speed taken from the settings file or the default applies again by
    // itself and is not mentioned.
    if (context.speed_option) {
      options += " " + std::string(texts::options::speed) + " " + speed_text(*context.speed_option);
    }
    const std::string use = "Verwenden mit „" + options + "“";
    const std::string save = "oder mit „" + std::string(texts::options::save) + "“ speichern.";
    // On one line where it fits 80 columns, else on two (a speed and a K of many digits).
    if (columns_of(use) + 1 + columns_of(save) <= text_columns) {
      layout.notes.push_back(use + " " + save);
    } else {
      layout.notes.push_back(use);
      layout.notes.push_back(save);
    }
  }

  for (std::size_t i = 0; i < points.size(); ++i) {
    const float model = calculator::minutes_at(cassette, points[i].reading, deck).run;
    // Residuals are matched to points by index alone, so calibration.residuals needs an entry for
    // each point, in the same order.
    answer.lines.push_back({Value::of_number(points[i].reading),
                            Value::of_number(points[i].minutes), Value::of_number(model),
                            Value::of_number(calibration.residuals[i])});
  }
  return answer;
}

std::string calibration_chart(std::size_t row, std::span<const MeasuredPoint> points,
                              const calculator::Calibration& calibration,
                              const CalibrationContext& context) {
  const calculator::CassetteRow& cassette = cassette_rows[row];
  const Deck deck = calibrated_deck(calibration, context);
  Chart chart;
  chart.title = calibration_title(cassette, context);
  chart.subtitle = {"K = " + number_text(ratio_to_use(calibration)) +
                    " Umdrehungen je Zählwerkseinheit; die Kurve: " + std::string(texts::model) +
                    " mit K = " + number_text(calibration.ratio)};
  // write_calibration returns a chart without going through write_answer, which puts this line
  // above a text answer, so the chart has to carry it itself.
  if (context.own_recorder) chart.subtitle.push_back(*context.own_recorder);
  chart.x_axis = std::string(fields::reading.heading);
  chart.y_axis =
      std::string(fields::minutes_run.heading) + " (" + std::string(texts::minutes) + ")";
  chart.marks_name = std::string(texts::measured);

  // The model's curve as the table draws it, over a quarter more than the largest reading
  // measured, in whole steps of 1, 2 or 5 times a power of ten, about two hundred of them.
  float widest = 0;
  for (const MeasuredPoint& point : points) widest = std::max(widest, point.reading);
  const double end = static_cast<double>(widest) * 1.25;
  std::int64_t step = 1;
  // Tries 1, 2, 5, 10, 20, 50 and so on until at most 200 steps cover the range. With a largest
  // reading of 1000, end is 1250: step 5 still gives 250 steps, step 10 gives 125 and is taken.
  // The outer condition repeats the inner test, so the break leaves both loops.
  for (std::int64_t power = 1; end / static_cast<double>(step) > 200; power *= 10) {
    for (const std::int64_t mantissa : {1, 2, 5}) {
      step = mantissa * power;
      if (end / static_cast<double>(step) <= 200) break;
    }
  }
  // Dropping the fraction and adding one puts the grid's end beyond `end`, even when the division
  // comes out even: 1250 in steps of 10 gives 126 steps and an end of 1260. It also keeps one step
  // when all measured readings are 0.
  const auto steps = static_cast<std::int64_t>(end / static_cast<double>(step)) + 1;
  const TableGrid grid(TableRange{{0, 0}, TableNumber{steps * step, 0}, TableNumber{step, 0}});
  ChartCurve curve{std::string(texts::model) + " " + std::string(cassette.label),
                   {},
                   false,
                   std::string(texts::tape_end) + " " + std::string(cassette.label)};
  for (std::size_t index = 0;; ++index) {
    const std::optional<std::string> text = grid.reading(index);
    if (!text) break;
    try {
      // Goes through the text and parse_reading, as a table line does, so the label and the value
      // of a point come from the same number.
      const float reading = *parse_reading(*text);
      const calculator::RowMinutes at = calculator::minutes_at(cassette, reading, deck);
      if (at.remaining < 0.0f) {
        // Marks the tape's end only when the curve stopped because the tape ran out and at least
        // one point was drawn before it. Leaving the loop at the grid's last reading or through a
        // runtime error does not set it.
        curve.ends = !curve.points.empty();
        break;
      }
      curve.points.push_back(chart_point(*text, minutes_text(at.run)));
    } catch (const console::RuntimeError&) {
      break;  // beyond the model: no later reading either
    }
  }
  chart.curves.push_back(std::move(curve));

  for (std::size_t i = 0; i < points.size(); ++i) {
    // Computed at the measured reading itself and not looked up on the curve: measured readings
    // need not lie on the grid, and the curve may have stopped before them.
    const float model = calculator::minutes_at(cassette, points[i].reading, deck).run;
    const std::string reading = reading_text(points[i].reading);
    const float residual = calibration.residuals[i];
    // Each mark pairs the measured point with the model's point at the same reading. The residual
    // is passed twice, once as a plain number and once as a label, where a positive value gets an
    // explicit plus sign and zero gets none.
    chart.marks.push_back({chart_point(reading, number_text(points[i].minutes)),
                           chart_point(reading, number_text(model)), number_text(residual),
                           (residual > 0.0f ? "+" : "") + minutes_text(residual) + " " +
                               std::string(texts::minutes)});
  }
  return svg_chart(chart);
}

}  // namespace cli
