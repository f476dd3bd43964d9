// With a tape speed and a ratio of one's own, every mode of the command line prints what the
// model's functions give for that deck (whose exactness against independent arithmetic the
// model's tests show): the readings, the table, where to stop, where a time is left, spans and
// fits, each read back from the CSV output. And the calibration: a known ratio is found again
// from the model's own times, and with noisy times the residuals printed are the differences.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "calculator/tape_model.h"
#include "calculator/tape_search.h"
#include "cli/number_text.h"
#include "cli/output_format.h"
#include "cli/printable.h"
#include "cli/reading.h"
#include "cli/recorder_values.h"
#include "cli/search.h"
#include "tests/support/streams.h"

namespace {

using calculator::cassette_rows;
using calculator::Deck;

// The command line with these arguments, carried out in-process without a settings file.
test_support::CliRun run(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> views(arguments.begin(), arguments.end());
  const app::Command command = app::parse_command_line(views);
  EXPECT_EQ(command.action, app::Action::print_figures) << app::usage_error_text(command);
  return test_support::run_cli(command.request);
}

// The records of CSV output without its header; no field of these outputs is quoted.
std::vector<std::vector<std::string>> records_of(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  std::size_t start = csv.find("\r\n") + 2;
  for (std::size_t end = csv.find("\r\n", start); end != std::string::npos;
       start = end + 2, end = csv.find("\r\n", start)) {
    std::vector<std::string> fields;
    const std::string record = csv.substr(start, end - start);
    std::size_t from = 0;
    for (std::size_t comma = record.find(','); comma != std::string::npos;
         from = comma + 1, comma = record.find(',', from)) {
      fields.push_back(record.substr(from, comma - from));
    }
    fields.push_back(record.substr(from));
    records.push_back(fields);
  }
  return records;
}

std::string flag(bool set) { return set ? "1" : "0"; }

// A deck of its own, the options that choose it, and the recorder's fields that end every CSV
// record (K, its source, the speed, its source).
struct DeckCase {
  std::vector<std::string> options;
  Deck deck;
  std::vector<std::string> recorder;
};

std::vector<DeckCase> decks() {
  return {
      {{"--speed", "beta2", "--ratio", "1,2"},
       {1.2f, calculator::length_per_minute_at(20.0f)},
       {"1.2", "Option", "beta2", "Option"}},
      {{"--speed", "beta3"},
       {calculator::reading_factor, calculator::length_per_minute_at(13.33f)},
       {"1.1", "eingebaut", "beta3", "Option"}},
      {{"--speed", "beta1", "--ratio", "0.95"},
       {0.95f, calculator::length_per_minute_at(40.0f)},
       {"0.95", "Option", "beta1", "Option"}},
      {{"--speed", "19.05", "--ratio", "1.0625"},
       {1.0625f, calculator::length_per_minute_at(19.05f)},
       {"1.0625", "Option", "19.05", "Option"}},
      {{"--ratio", "1.13"},
       {1.13f, calculator::length_per_minute},
       {"1.13", "Option", "pal", "eingebaut"}},
  };
}

// -c for every cassette, in the table's order.
std::vector<std::string> every_cassette() {
  std::vector<std::string> options;
  for (const calculator::CassetteRow& row : cassette_rows) {
    options.push_back("-c");
    options.emplace_back(row.label);
  }
  return options;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CommandLineDecks, readings_and_the_table) {
  const std::vector<float> readings = {0.0f, 100.0f, 235.0f, 777.5f, 1400.0f, 2000.0f, 9000.0f};
  for (const DeckCase& d : decks()) {
    SCOPED_TRACE(d.options[1]);
    std::vector<std::string> arguments = joined(d.options, every_cassette());
    arguments.insert(arguments.end(), {"--format", "csv"});
    for (const float reading : readings) arguments.push_back(cli::reading_text(reading));
    const test_support::CliRun figures = run(arguments);
    EXPECT_EQ(figures.status, 0);
    EXPECT_EQ(figures.errors, "");
    const auto records = records_of(figures.output);
    ASSERT_EQ(records.size(), readings.size() * cassette_rows.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      const float reading = readings[i / cassette_rows.size()];
      const calculator::CassetteRow& row = cassette_rows[i % cassette_rows.size()];
      const calculator::RowMinutes at = calculator::minutes_at(row, reading, d.deck);
      EXPECT_EQ(records[i], joined({cli::reading_text(reading), std::string(row.label),
                                    cli::minutes_text(at.run), cli::minutes_text(at.remaining),
                                    flag(at.remaining < 0.0f)},
                                   d.recorder));
    }

    const test_support::CliRun table =
        run(joined(d.options, {"--table", "--from", "100", "--step", "450", "--to", "2000",
                               "--format", "csv"}));
    EXPECT_EQ(table.status, 0);
    const auto lines = records_of(table.output);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const float reading = 100.0f + 450.0f * static_cast<float>(i);
      std::vector<std::string> expected = {cli::reading_text(reading)};
      for (const calculator::CassetteRow& row : cassette_rows) {
        const calculator::RowMinutes at = calculator::minutes_at(row, reading, d.deck);
        expected.push_back(at.remaining < 0.0f ? "" : cli::minutes_text(at.run));
      }
      EXPECT_EQ(lines[i], joined(expected, d.recorder));
    }
  }
}

// Where to stop and where a time is left: the reading the model's search finds and the figures
// there, or a failure line for a cassette that does not hold the time.
TEST(CommandLineDecks, where_to_stop_and_where_a_time_is_left) {
  const std::vector<float> times = {0.0f, 0.1f, 12.5f, 45.0f, 90.0f, 150.0f, 240.0f};
  for (const DeckCase& d : decks()) {
    SCOPED_TRACE(d.options[1]);
    for (const bool left : {false, true}) {
      for (const float minutes : times) {
        SCOPED_TRACE(minutes);
        const test_support::CliRun answer =
            run(joined(joined(d.options, every_cassette()),
                       {left ? "--left" : "--at", cli::number_text(minutes), "--format", "csv"}));
        std::vector<std::vector<std::string>> expected;
        std::size_t failures = 0;
        for (const calculator::CassetteRow& row : cassette_rows) {
          const calculator::ReadingFound found =
              left ? calculator::reading_left(row, minutes, d.deck)
                   : calculator::reading_at(row, minutes, d.deck);
          if (found.placement != calculator::Placement::found) {
            ++failures;
            continue;
          }
          const calculator::RowMinutes at = calculator::minutes_at(row, found.reading, d.deck);
          expected.push_back(joined({cli::number_text(minutes), std::string(row.label),
                                     cli::reading_text(found.reading), cli::minutes_text(at.run),
                                     cli::minutes_text(at.remaining), flag(at.remaining < 0.0f)},
                                    d.recorder));
        }
        EXPECT_EQ(records_of(answer.output), expected);
        EXPECT_EQ(answer.status, failures > 0 ? 1 : 0);
        std::size_t lines = 0;
        for (const char c : answer.errors) lines += c == '\n';
        EXPECT_EQ(lines, failures) << answer.errors;
      }
    }
  }
}

TEST(CommandLineDecks, spans_and_fits) {
  struct Readings {
    float from;
    float to;
  };
  const Readings spans[] = {{0, 500}, {500, 1000}, {1000, 500}, {1210, 1875}, {100, 100.2f}};
  const float times[] = {0.0f, 30.0f, 90.0f};
  for (const DeckCase& d : decks()) {
    SCOPED_TRACE(d.options[1]);
    for (const Readings& span : spans) {
      const std::string from = cli::reading_text(span.from);
      const std::string to = cli::reading_text(span.to);
      SCOPED_TRACE(from + " " + to);
      const test_support::CliRun answer =
          run(joined(joined(d.options, every_cassette()), {"--span", from, to, "--format", "csv"}));
      EXPECT_EQ(answer.status, 0);
      std::vector<std::vector<std::string>> expected;
      for (const calculator::CassetteRow& row : cassette_rows) {
        const float minutes = calculator::span_minutes(row, span.from, span.to, d.deck);
        const float later = std::max(span.from, span.to);
        expected.push_back(joined(
            {from, to, std::string(row.label), cli::minutes_text(minutes), flag(minutes < 0.0f),
             flag(calculator::minutes_at(row, later, d.deck).remaining < 0.0f)},
            d.recorder));
      }
      EXPECT_EQ(records_of(answer.output), expected);

      for (const float minutes : times) {
        const test_support::CliRun fit =
            run(joined(joined(d.options, every_cassette()),
                       {"--fits", cli::number_text(minutes), "--after", from, "--format", "csv"}));
        EXPECT_EQ(fit.status, 0);
        std::vector<std::vector<std::string>> fits;
        for (const calculator::CassetteRow& row : cassette_rows) {
          const calculator::Fit f = calculator::fits_after(row, span.from, minutes, d.deck);
          fits.push_back(
              joined({cli::number_text(minutes), from, std::string(row.label), flag(f.fits),
                      cli::minutes_text(f.remaining), cli::minutes_text(f.left_over)},
                     d.recorder));
        }
        EXPECT_EQ(records_of(fit.output), fits);
      }
    }
  }
}

// --- Calibration ---------------------------------------------------------------------------

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A field of the calibration's CSV: 0 cassette, 1 speed, 2 K, 3 lowest, 4 highest, then per
// point 5 reading, 6 measured, 7 model, 8 residual.
float number_in(const std::string& field) {
  const std::optional<float> value = cli::parse_reading(field);
  EXPECT_TRUE(value.has_value()) << field;
  return value.value_or(0.0f);
}

// The model's own times at a known ratio give that ratio back: the stretch of equally good
// ratios holds it, and every residual is 0.
TEST(CommandLineCalibration, a_known_ratio_is_found_again) {
  const float readings[] = {300.0f, 700.0f, 1100.0f};
  for (const DeckCase& d : decks()) {
    SCOPED_TRACE(d.options[1]);
    for (const std::size_t row : {std::size_t{4}, std::size_t{6}}) {  // L-750, L-960
      std::vector<std::string> arguments = {"-c", std::string(cassette_rows[row].label), "--format",
                                            "csv"};
      if (d.options[0] == "--speed") arguments.insert(arguments.end(), {"--speed", d.options[1]});
      for (const float reading : readings) {
        const float minutes = calculator::minutes_at(cassette_rows[row], reading, d.deck).run;
        arguments.insert(arguments.end(), {"--calibrate", cli::reading_text(reading) + "=" +
                                                              cli::number_text(minutes)});
      }
      const test_support::CliRun calibrated = run(arguments);
      EXPECT_EQ(calibrated.status, 0);
      EXPECT_EQ(calibrated.errors, "");
      const auto records = records_of(calibrated.output);
      ASSERT_EQ(records.size(), std::size(readings));
      EXPECT_LE(number_in(records[0][3]), d.deck.ratio);
      EXPECT_GE(number_in(records[0][4]), d.deck.ratio);
      for (const auto& record : records) EXPECT_EQ(record[8], "0") << record[5];
    }
  }
}

// With noisy times the residual printed for each point is binary32(model - measured), the model
// computed with the ratio printed, which also reads back exactly as --ratio.
TEST(CommandLineCalibration, residuals_are_the_differences) {
  struct Point {
    const char* reading;
    const char* minutes;
  };
  const std::vector<std::vector<Point>> runs = {
      {{"600", "1:09"}},
      {{"600", "1:09"}, {"1100", "2:34"}},
      {{"250", "30,2"}, {"800", "101.7"}, {"1200", "181"}, {"1250", "185.5"}},
  };
  for (const std::vector<Point>& points : runs) {
    std::vector<std::string> arguments = {"-c", "750", "--speed", "beta2", "--format", "csv"};
    for (const Point& point : points) {
      arguments.insert(arguments.end(),
                       {"--calibrate", std::string(point.reading) + "=" + point.minutes});
    }
    const test_support::CliRun calibrated = run(arguments);
    EXPECT_EQ(calibrated.status, 0);
    const auto records = records_of(calibrated.output);
    ASSERT_EQ(records.size(), points.size());
    const std::optional<float> ratio = cli::parse_ratio(records[0][2]);
    ASSERT_TRUE(ratio.has_value());
    const Deck deck{*ratio, calculator::length_per_minute_at(20.0f)};
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(points[i].reading);
      const float reading = number_in(records[i][5]);
      const float measured = *cli::parse_time(points[i].minutes);
      const float model = calculator::minutes_at(cassette_rows[4], reading, deck).run;
      EXPECT_EQ(bits(number_in(records[i][6])), bits(measured));
      EXPECT_EQ(bits(number_in(records[i][7])), bits(model));
      // Both are binary32 of similar size: their difference is exact in double, rounded once.
      const auto difference = static_cast<float>(double{model} - double{measured});
      EXPECT_EQ(records[i][8], cli::number_text(difference));
    }
  }
}

}  // namespace

namespace {

// The hint how to use K stays within 80 columns: on one line where it fits, else split before
// "oder mit „--save“ speichern." (a K and a speed of many digits).
TEST(CommandLineCalibration, hint_fits_eighty_columns) {
  const std::vector<cli::MeasuredPoint> points{{1000.0f, 120.0f}};
  struct Case {
    float ratio;                     // a stretch of this one ratio, shown with all its digits
    std::optional<float> speed;      // --speed
    std::vector<std::string> notes;  // the hint's lines
  };
  const Case cases[] = {
      {1.1f, std::nullopt, {"Verwenden mit „--ratio 1.1“ oder mit „--save“ speichern."}},
      {1.1f, 20.0f, {"Verwenden mit „--ratio 1.1 --speed beta2“ oder mit „--save“ speichern."}},
      {0.100000024f,
       5.0000005f,
       {"Verwenden mit „--ratio 0.100000024 --speed 5.0000005“", "oder mit „--save“ speichern."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes.front());
    calculator::Calibration calibration{c.ratio, c.ratio, c.ratio, {0.0f}};
    cli::CalibrationContext context{cli::default_speed(), std::nullopt, std::nullopt, std::nullopt};
    if (c.speed) context.speed = *(context.speed_option = cli::speed_at(*c.speed));
    const cli::Answer answer = cli::calibration_answer(4, points, calibration, context);
    const std::vector<std::string>& notes = answer.layout.notes;
    ASSERT_GE(notes.size(), c.notes.size());
    EXPECT_EQ(std::vector<std::string>(notes.end() - static_cast<std::ptrdiff_t>(c.notes.size()),
                                       notes.end()),
              c.notes);
    for (const std::string& note : notes) EXPECT_LE(cli::columns_of(note), cli::text_columns);
  }
}

}  // namespace
