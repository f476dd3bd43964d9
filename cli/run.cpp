#include "cli/run.h"

#include <array>
#include <cassert>
#include <filesystem>
#include <optional>

#include "calculator/tape_model.h"
#include "calculator/tape_search.h"
#include "cli/line_reader.h"
#include "cli/printable.h"
#include "cli/reading.h"
#include "cli/recorder.h"
#include "cli/settings.h"
#include "cli/texts.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

constexpr std::string_view program_name = "spulenlauf";

// How much of standard input is read at a time.
constexpr std::size_t input_chunk = 64 * 1024;

// Why a reading longer than any number is refused.
std::string too_long_text() {
  return std::string(texts::too_long) + " (mehr als " + std::to_string(longest_reading) + " " +
         std::string(texts::characters) + ")";
}

// A reading that was computed.
struct Computed {
  float reading;                           // the value of the text
  std::vector<CassetteFigures> cassettes;  // its rows
};

// One run: the pending output, the error lines, and whether anything failed.
class Run {
 public:
  Run(Streams& streams, const calculator::Deck& deck, std::optional<RecorderInEffect> recorder = {})
      : streams_(streams), deck_(deck), recorder_(std::move(recorder)) {}

  std::string& out() { return pending_; }

  // Hands the pending output on; false once the output is closed.
  bool flush() {
    if (!pending_.empty()) {
      streams_.output.write(pending_);
      pending_.clear();
    }
    return !streams_.output.closed();
  }

  // One error line, "spulenlauf: " and `message`, after the figures of everything before it.
  void fail(std::string_view message) {
    failed_ = true;
    flush();
    streams_.errors.write(std::string(program_name) + ": " + std::string(message) + "\n");
  }

  // One error line about `input`.
  void report(std::optional<std::size_t> line, std::string_view input, std::string_view what) {
    std::string message;
    if (line) {
      message += texts::line;
      message += ' ';
      message += std::to_string(*line);
      message += ": ";
    }
    message += texts::reading;
    message += ' ';
    message += quoted_input(input);
    message += ": ";
    message += what;
    fail(message);
  }

  // The reading in `input` and its figures, or its error reported. Nothing when it failed.
  // `cut`: `input` is only the start of a line of standard input that was longer.
  std::optional<Computed> compute(std::optional<std::size_t> line, std::string_view input,
                                  std::span<const std::size_t> cassettes, bool cut = false) {
    if (cut || input.size() > longest_reading) {
      report(line, input, too_long_text());
      return std::nullopt;
    }
    try {
      const std::optional<float> reading = parse_reading(input);
      if (!reading) {
        report(line, input, texts::not_a_number);
        return std::nullopt;
      }
      return Computed{*reading, figures_for(*reading, cassettes, deck_)};
    } catch (const console::RuntimeError& error) {
      report(line, input, runtime_error_text(error.number));
      return std::nullopt;
    }
  }

  // Refuses the request with one error line, before anything of it has been handed on: what
  // the options ask for together has nothing to show.
  void refuse(std::string_view what) {
    pending_.clear();
    refused_ = true;
    streams_.errors.write(std::string(program_name) + ": " + std::string(what) + "\n");
  }

  Streams& streams() { return streams_; }
  const calculator::Deck& deck() const { return deck_; }

  // The recorder in effect as the fields behind every CSV record and JSON object.
  RecordTail tail() const { return {recorder_fields(), recorder_values(*recorder_)}; }

  // The line that says that one's own recorder is in effect, if it is: above the text's answer
  // and under a chart's title. `speed_only` for the calibration, which uses only the speed.
  std::optional<std::string> own_recorder_line(bool speed_only = false) const {
    const bool own = speed_only ? is_own_speed(*recorder_) : is_own_recorder(*recorder_);
    if (!own) return std::nullopt;
    return recorder_line(*recorder_, speed_only);
  }

  // The line above the text's answer.
  void say_own_recorder(const OutputOptions& options, bool speed_only = false) {
    if (options.format != Format::text) return;
    if (const std::optional<std::string> line = own_recorder_line(speed_only)) {
      pending_ += *line + "\n";
    }
  }
  int status() const { return refused_ ? exit_usage : failed_ ? exit_failure : exit_success; }

 private:
  Streams& streams_;
  calculator::Deck deck_;                     // the recorder the figures are computed for
  std::optional<RecorderInEffect> recorder_;  // its figures and where they come from
  std::string pending_;                       // output not yet handed on
  bool failed_ = false;                       // some input failed
  bool refused_ = false;                      // the request was refused as a whole
};

// The readings of the request and, at each "-", of standard input, one at a time. False when
// the output was closed on the way.
bool write_readings(const Request& request, Run& run) {
  const std::unique_ptr<ReadingsWriter> writer =
      make_readings_writer(request.output, run.deck(), run.tail());
  run.say_own_recorder(request.output);
  // The CSV header (and the opening of the JSON array) goes out at once: a program at the other
  // end of a pipe may read it before it writes its first reading.
  writer->begin(run.out());
  if (!run.flush()) return false;
  auto one = [&](std::optional<std::size_t> line, std::string_view input, bool cut = false) {
    const std::optional<Computed> computed = run.compute(line, input, request.cassettes, cut);
    if (computed) writer->add(run.out(), {input, computed->reading, computed->cassettes});
    return run.flush();
  };

  std::vector<char> buffer;
  std::vector<InputLine> lines;
  for (const std::string& argument : request.readings) {
    if (argument != standard_input_argument) {
      if (!one(std::nullopt, argument)) return false;
      continue;
    }
    buffer.resize(input_chunk);
    LineReader reader;
    for (;;) {
      const std::size_t count = run.streams().input.read(buffer.data(), buffer.size());
      if (count == 0) break;
      lines.clear();
      reader.feed({buffer.data(), count}, lines);
      for (const InputLine& line : lines) {
        if (!one(line.number, line.text, line.too_long)) return false;
      }
    }
    if (const std::optional<InputLine> last = reader.finish()) {
      if (!one(last->number, last->text, last->too_long)) return false;
    }
  }
  writer->end(run.out());
  return run.flush();
}

// Why a table without --to is refused when every cassette is past its end at its first line.
std::string beyond_default_end_text(std::string_view from) {
  return quoted_input(std::string(texts::options::from) + " " + std::string(from)) + " " +
         std::string(texts::beyond_end) + " (" + std::string(texts::beyond_end_with) + " " + "„" +
         std::string(texts::options::to) + "“ " + std::string(texts::beyond_end_lines) + ")";
}

// The table, line by line. False when the output was closed on the way.
bool write_table(const Request& request, Run& run) {
  std::vector<std::size_t> columns = request.cassettes;
  if (columns.empty()) {
    for (std::size_t row = 0; row < calculator::cassette_rows.size(); ++row) columns.push_back(row);
  }
  const TableGrid grid(request.range);
  TableContext context{{}, run.tail(), grid.open_ended()};
  if (std::optional<std::string> line = run.own_recorder_line()) context.subtitle.push_back(*line);
  const std::unique_ptr<TableWriter> writer = make_table_writer(request.output, columns, context);
  run.say_own_recorder(request.output);
  writer->begin(run.out());
  // Every cassette ends long before the counter's reach (with any ratio a recorder can have), so
  // a table that runs to the end of its cassettes stops there at the latest, as past every end.
  const float last_reading = calculator::last_whole_reading(run.deck());
  std::vector<std::optional<float>> cells(columns.size());
  for (std::size_t index = 0;; ++index) {
    const std::optional<std::string> text = grid.reading(index);
    if (!text) break;
    bool any = false;
    const std::optional<float> value = grid.open_ended() ? parse_reading(*text) : std::nullopt;
    if (!value || *value <= last_reading) {
      const std::optional<Computed> computed = run.compute(std::nullopt, *text, columns);
      if (!computed) break;  // beyond the model: no later line can be computed either
      for (std::size_t i = 0; i < computed->cassettes.size(); ++i) {
        const CassetteFigures& cell = computed->cassettes[i];
        cells[i] = cell.past_end() ? std::nullopt : std::optional<float>(cell.minutes_run);
        any = any || cells[i].has_value();
      }
    }
    if (!any && grid.open_ended()) {
      // The default end lies below the first line: refused as a range the wrong way round is,
      // rather than a table of its header alone.
      if (index > 0) break;
      run.refuse(beyond_default_end_text(*text));
      return true;
    }
    writer->add(run.out(), {*text, cells});
    if (!run.flush()) return false;
  }
  writer->end(run.out());
  return run.flush();
}

// An answer of a search, its lines and its failures' error lines in the order they were met (the
// order of the cassettes asked for), each error line after the figures before it. False when the
// output was closed.
bool write_answer(const Answer& answer, const OutputOptions& options, Run& run,
                  bool speed_only = false) {
  const std::unique_ptr<AnswerWriter> writer =
      make_answer_writer(options, answer.layout, answer.lines, run.tail());
  run.say_own_recorder(options, speed_only);
  writer->begin(run.out());
  auto failure = answer.failures.begin();
  for (std::size_t line = 0; line <= answer.lines.size(); ++line) {
    for (; failure != answer.failures.end() && failure->before_line == line; ++failure) {
      run.fail(failure->text);
    }
    if (line < answer.lines.size()) writer->add(run.out(), {answer.lines[line]});
  }
  writer->end(run.out());
  return run.flush();
}

// Where the settings file is, or why there is none.
struct SettingsPlace {
  std::optional<std::filesystem::path> file;
  std::string unplaced;  // without a file: the reason
};

SettingsPlace settings_place(const platform::SettingsFolder& settings_folder) {
  try {
    return {settings_file_in(settings_folder), {}};
  } catch (const SettingsError& error) {
    return {std::nullopt, error.what()};
  }
}

// The calibration, saved when the request asks for it. False when the output was closed.
bool write_calibration(const Request& request, const Settings& settings, const SettingsPlace& place,
                       Run& run) {
  const std::size_t row = request.cassettes.front();
  calculator::Calibration calibration;
  try {
    calibration = calibration_of(row, request.search.points, run.deck());
  } catch (const console::RuntimeError& error) {
    if (error.site == console::ErrorSite::calibration_ratio) {
      run.fail("Kalibrierung: diese Punkte bestimmen kein K von " +
               range_text(calculator::ratio_range) +
               " (am besten passt ein K, das kein Recorder hat, oder jedes gleich gut)");
    } else {
      run.fail("Kalibrierung: " + runtime_error_text(error.number));
    }
    return run.flush();
  }
  CalibrationContext context{settings.speed.value_or(default_speed()), request.settings.speed,
                             std::nullopt, run.own_recorder_line(true)};
  if (request.search.save) {
    try {
      if (!place.file) throw SettingsError(place.unplaced);
      save_settings(*place.file, Settings{ratio_to_use(calibration), request.settings.speed});
      context.saved_to = shown_path(*place.file);
    } catch (const SettingsError& error) {
      run.fail(error.what());
    }
  }
  if (request.output.format == Format::svg) {
    run.out() += calibration_chart(row, request.search.points, calibration, context);
    return run.flush();
  }
  return write_answer(calibration_answer(row, request.search.points, calibration, context),
                      request.output, run, true);
}

}  // namespace

int run_request(const Request& request, Streams& streams,
                const platform::SettingsFolder& settings_folder) {
  const SettingsPlace place = settings_place(settings_folder);
  Settings from_file;
  SettingsFileState file{std::nullopt, place.unplaced, false};
  try {
    if (place.file) {
      file.path = shown_path(*place.file);
      from_file = read_settings(*place.file);
      std::error_code error;
      file.exists = std::filesystem::exists(*place.file, error);
    }
  } catch (const SettingsError& error) {
    Run(streams, {}).fail(error.what());
    return exit_usage;
  }
  const Settings settings = overlay(from_file, request.settings);
  Run run(streams, deck_of(settings), recorder_in_effect(from_file, request.settings, file));
  if (request.mode == Request::Mode::settings) {
    run.out() +=
        settings_report(recorder_in_effect(from_file, request.settings, file), request.output);
    run.flush();
    return run.status();
  }
  const Search& search = request.search;
  const OutputOptions& output = request.output;
  const bool hours_minutes = output.hours_minutes;
  switch (request.mode) {
    case Request::Mode::readings:
      write_readings(request, run);
      break;
    case Request::Mode::table:
      write_table(request, run);
      break;
    case Request::Mode::at:
      write_answer(where_to_stop(search.minutes, request.cassettes, run.deck(), hours_minutes),
                   output, run);
      break;
    case Request::Mode::left:
      write_answer(where_left(search.minutes, request.cassettes, run.deck(), hours_minutes), output,
                   run);
      break;
    case Request::Mode::span:
      write_answer(span_answer(search.from, search.to, request.cassettes, run.deck()), output, run);
      break;
    case Request::Mode::fits:
      write_answer(
          fit_answer(search.minutes, search.from, request.cassettes, run.deck(), hours_minutes),
          output, run);
      break;
    case Request::Mode::calibrate:
      write_calibration(request, settings, place, run);
      break;
    case Request::Mode::settings:
      break;  // answered above
  }
  return run.status();
}

}  // namespace cli
