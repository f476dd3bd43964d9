#include "cli/run.h"

#include <array>
#include <cassert>
#include <optional>

#include "calculator/tape_model.h"
#include "cli/line_reader.h"
#include "cli/printable.h"
#include "cli/reading.h"
#include "cli/texts.h"
#include "console/messages.h"
#include "console/runtime_error.h"
#include "platform/cp437.h"

namespace cli {

namespace {

constexpr std::string_view program_name = "spulenlauf";

// How much of standard input is read at a time.
constexpr std::size_t input_chunk = 64 * 1024;

// A runtime error's text, from the message table, in UTF-8.
std::string error_text_utf8(std::uint8_t number) {
  std::string text;
  for (const char c : console::error_text(number)) {
    text += platform::cp437_utf8(static_cast<std::uint8_t>(c));
  }
  return text;
}

// A reading that was computed.
struct Computed {
  float reading;                           // the value of the text
  std::vector<CassetteFigures> cassettes;  // its rows
};

// One run: the pending output, the error lines, and whether anything failed.
class Run {
 public:
  explicit Run(Streams& streams) : streams_(streams) {}

  std::string& out() { return pending_; }

  // Hands the pending output on; false once the output is closed.
  bool flush() {
    if (!pending_.empty()) {
      streams_.output.write(pending_);
      pending_.clear();
    }
    return !streams_.output.closed();
  }

  // One error line about `input`, after the figures of everything before it.
  void report(std::optional<std::size_t> line, std::string_view input, std::string_view what) {
    failed_ = true;
    flush();
    std::string message(program_name);
    message += ": ";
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
    message += '\n';
    streams_.errors.write(message);
  }

  // The reading in `input` and its figures, or its error reported. Nothing when it failed.
  std::optional<Computed> compute(std::optional<std::size_t> line, std::string_view input,
                                  std::span<const std::size_t> cassettes) {
    try {
      const std::optional<float> reading = parse_reading(input);
      if (!reading) {
        report(line, input, texts::not_a_number);
        return std::nullopt;
      }
      return Computed{*reading, figures_for(*reading, cassettes)};
    } catch (const console::RuntimeError& error) {
      report(line, input, error_text_utf8(error.number));
      return std::nullopt;
    }
  }

  Streams& streams() { return streams_; }
  int status() const { return failed_ ? exit_failure : exit_success; }

 private:
  Streams& streams_;
  std::string pending_;  // output not yet handed on
  bool failed_ = false;  // some input failed
};

// The readings of the request and, at each "-", of standard input, one at a time. False when
// the output was closed on the way.
bool write_readings(const Request& request, Run& run) {
  const std::unique_ptr<ReadingsWriter> writer = make_readings_writer(request.output);
  writer->begin(run.out());
  auto one = [&](std::optional<std::size_t> line, std::string_view input) {
    const std::optional<Computed> computed = run.compute(line, input, request.cassettes);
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
        if (!one(line.number, line.text)) return false;
      }
    }
    if (const std::optional<InputLine> last = reader.finish()) {
      if (!one(last->number, last->text)) return false;
    }
  }
  writer->end(run.out());
  return run.flush();
}

// The table, line by line. False when the output was closed on the way.
bool write_table(const Request& request, Run& run) {
  std::vector<std::size_t> columns = request.cassettes;
  if (columns.empty()) {
    for (std::size_t row = 0; row < calculator::cassette_rows.size(); ++row) columns.push_back(row);
  }
  const TableGrid grid(request.range);
  const std::unique_ptr<TableWriter> writer = make_table_writer(request.output, columns);
  writer->begin(run.out());
  std::vector<std::optional<float>> cells(columns.size());
  for (std::size_t index = 0;; ++index) {
    const std::optional<std::string> text = grid.reading(index);
    if (!text) break;
    const std::optional<Computed> computed = run.compute(std::nullopt, *text, columns);
    if (!computed) break;  // beyond the model: no later line can be computed either
    bool any = false;
    for (std::size_t i = 0; i < computed->cassettes.size(); ++i) {
      const CassetteFigures& cell = computed->cassettes[i];
      cells[i] = cell.past_end() ? std::nullopt : std::optional<float>(cell.minutes_run);
      any = any || cells[i].has_value();
    }
    if (!any && grid.open_ended()) break;
    writer->add(run.out(), {*text, cells});
    if (!run.flush()) return false;
  }
  writer->end(run.out());
  return run.flush();
}

}  // namespace

int run_request(const Request& request, Streams& streams) {
  Run run(streams);
  switch (request.mode) {
    case Request::Mode::readings:
      write_readings(request, run);
      break;
    case Request::Mode::table:
      write_table(request, run);
      break;
  }
  return run.status();
}

std::string quoted_input(std::string_view input) { return "„" + printable(input) + "“"; }

}  // namespace cli
