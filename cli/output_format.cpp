#include "cli/output_format.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <vector>

#include "calculator/tape_model.h"
#include "cli/fields.h"
#include "cli/texts.h"
#include "console/number_output.h"
#include "console/runtime_error.h"

namespace cli {

namespace {

// The minutes field of the page's row pictures, "####.#".
constexpr console::FieldShape minutes_field{4, true, 1};
// Whole minutes, rounded half up like the minutes field; wide enough for every minutes value of
// the model (below 100 000 in magnitude), so that it never needs the overflow marker.
constexpr console::FieldShape whole_minutes_field{6, false, 0};

// A field's text without its leading blanks and its overflow marker.
std::string without_padding(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" %");
  return std::string(start == std::string_view::npos ? "" : text.substr(start));
}

// `text` right-aligned in `width` columns; `text` is ASCII.
std::string right(std::string_view text, std::size_t width) {
  std::string result;
  if (text.size() < width) result.assign(width - text.size(), ' ');
  result += text;
  return result;
}

std::string_view label_of(const CassetteFigures& figures) {
  return calculator::cassette_rows[figures.row].label;
}

// --- text ----------------------------------------------------------------------------------

// Columns of a cassette line: the label, two blanks, the minutes run, two blanks, the minutes
// remaining, and the remark behind two more blanks; each time column as wide as the widest figure
// of the deck (time_columns_for), so the columns stay aligned throughout a run. With the model's
// deck and hours and minutes a line with the remark has 75 columns.
constexpr std::string_view gap = "  ";

class TextWriter final : public ReadingsWriter {
 public:
  TextWriter(bool hours_minutes, const TimeColumns& widths)
      : hours_minutes_(hours_minutes), widths_(widths) {}

  void begin(std::string&) override {}

  void add(std::string& out, const ReadingResult& result) override {
    if (!first_) out += '\n';
    first_ = false;
    out += fields::reading.heading;
    out += ": ";
    out += reading_text(result.reading);
    out += '\n';
    // The headings stand over the minutes; the hours and minutes beside them need none.
    out += std::string(5 + gap.size(), ' ');
    out += right(fields::minutes_run.heading, widths_.run + 1 + texts::minutes.size());
    if (hours_minutes_) out += std::string(gap.size() + widths_.run_hm, ' ');
    out += gap;
    out += right(fields::minutes_remaining.heading, widths_.remaining + 1 + texts::minutes.size());
    out += '\n';
    for (const CassetteFigures& figures : result.cassettes) {
      out += label_of(figures);
      out += gap;
      time_columns(out, figures.minutes_run, widths_.run, widths_.run_hm);
      out += gap;
      time_columns(out, figures.minutes_remaining, widths_.remaining, widths_.remaining_hm);
      if (figures.past_end()) {
        out += gap;
        out += fields::past_end.yes;
      }
      out += '\n';
    }
  }

  void end(std::string&) override {}

 private:
  void time_columns(std::string& out, float minutes, std::size_t width, std::size_t hm_width) {
    out += right(minutes_text(minutes), width);
    out += ' ';
    out += texts::minutes;
    if (hours_minutes_) {
      out += gap;
      out += right(hours_minutes_text(minutes), hm_width);
    }
  }

  bool hours_minutes_;  // each time also as hours and minutes
  TimeColumns widths_;  // of the time columns
  bool first_ = true;   // no reading written yet: no blank line before it
};

// --- csv and json --------------------------------------------------------------------------

// A reading's record: the reading as typed heads CSV's records, and JSON's object holds also its
// value; each cassette is a line.
constexpr Field csv_head[] = {fields::input};
constexpr Field json_head[] = {fields::input, fields::exact_reading};
constexpr Field cassette_columns[] = {fields::cassette, fields::minutes_run,
                                      fields::minutes_remaining, fields::past_end};

std::vector<Value> cassette_values(const CassetteFigures& figures) {
  return {Value::of_word(label_of(figures)), Value::of_number(figures.minutes_run),
          Value::of_number(figures.minutes_remaining), Value::of_flag(figures.past_end())};
}

class CsvWriter final : public ReadingsWriter {
 public:
  CsvWriter(CsvDialect dialect, RecordTail tail) : dialect_(dialect), tail_(std::move(tail)) {}

  void begin(std::string& out) override {
    out += csv_header(csv_head, cassette_columns, dialect_, tail_);
  }

  void add(std::string& out, const ReadingResult& result) override {
    const Value head[] = {Value::of_word(result.input)};
    for (const CassetteFigures& figures : result.cassettes) {
      out +=
          csv_record(csv_head, head, cassette_columns, cassette_values(figures), dialect_, tail_);
    }
  }

  void end(std::string&) override {}

 private:
  CsvDialect dialect_;
  RecordTail tail_;
};

class JsonWriter final : public ReadingsWriter {
 public:
  explicit JsonWriter(RecordTail tail) : tail_(std::move(tail)) {}

  void begin(std::string& out) override { out += "[\n"; }

  void add(std::string& out, const ReadingResult& result) override {
    if (!first_) out += ",\n";
    first_ = false;
    // The reading's value reads back as the same binary32, unlike the page's figure.
    const Value head[] = {Value::of_word(result.input), Value::of_number(result.reading)};
    out += "  {" + json_members(json_head, head) + json_tail(tail_) + ", \"cassettes\": [";
    for (std::size_t i = 0; i < result.cassettes.size(); ++i) {
      out += i == 0 ? "\n" : ",\n";
      out += "    {" + json_members(cassette_columns, cassette_values(result.cassettes[i])) + "}";
    }
    out += "\n  ]}";
  }

  void end(std::string& out) override { out += first_ ? "]\n" : "\n]\n"; }

 private:
  RecordTail tail_;
  bool first_ = true;  // no reading written yet: no comma before it
};

}  // namespace

std::string minutes_text(float minutes) {
  return without_padding(console::format_field(minutes, minutes_field).view());
}

std::string hours_minutes_text(float minutes) {
  const std::string whole =
      without_padding(console::format_field(minutes, whole_minutes_field).view());
  const bool negative = whole.front() == '-';
  // The whole minutes divided by 60 digit by digit, as written: a deck's minutes may have more
  // digits than any integer type holds.
  std::string hours;
  int rest = 0;  // 0..59
  for (const char c : std::string_view(whole).substr(negative ? 1 : 0)) {
    assert(c >= '0' && c <= '9');
    rest = rest * 10 + (c - '0');
    if (!hours.empty() || rest >= 60) hours += static_cast<char>('0' + rest / 60);
    rest %= 60;
  }
  if (hours.empty()) hours = "0";
  // A time that rounds to no minute has no sign: "-0:00" would read as a time before the start.
  std::string text = negative && (hours != "0" || rest != 0) ? "-" : "";
  text += hours;
  text += ':';
  text += static_cast<char>('0' + rest / 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
}

TimeColumns time_columns_for(const calculator::Deck& deck) {
  // A figure of a row lies between its figures at no turn (nothing run, the whole capacity left)
  // and at the most turns a reading gives, where the most has run and the least is left.
  constexpr float most_turns = std::numeric_limits<std::int16_t>::max();
  TimeColumns widths{std::string_view("0.0").size(), 0, std::string_view("0:00").size(), 0};
  const auto widen = [](std::size_t& width, std::string_view text) {
    width = std::max(width, text.size());
  };
  for (const calculator::CassetteRow& row : calculator::cassette_rows) {
    try {
      const float capacity = calculator::capacity_minutes(row, deck);
      const float wound = calculator::wind_group(calculator::group_of(row), most_turns);
      const float run = calculator::minutes_run(wound, deck);
      const float left = calculator::minutes_remaining(capacity, wound, deck);
      widen(widths.run, minutes_text(run));
      widen(widths.run_hm, hours_minutes_text(run));
      for (const float remaining : {capacity, left}) {
        widen(widths.remaining, minutes_text(remaining));
        widen(widths.remaining_hm, hours_minutes_text(remaining));
      }
    } catch (const console::RuntimeError&) {
      // Minutes beyond binary32: no reading of that row gives a figure there either.
    }
  }
  return widths;
}

std::string reading_text(float reading) {
  return without_padding(console::format_free(reading).view());
}

std::string json_number(std::string_view figure) {
  std::string number(figure);
  const std::size_t digits = !number.empty() && number.front() == '-' ? 1 : 0;
  if (number.size() > digits && number[digits] == '.') number.insert(digits, 1, '0');
  return number;
}

std::string json_string(std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string csv_field(std::string_view field, CsvDialect dialect) {
  if (field.find_first_of(std::string{dialect.separator, '"', '\r', '\n'}) ==
      std::string_view::npos) {
    return std::string(field);
  }
  std::string quoted = "\"";
  for (const char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string csv_figure(std::string_view figure, CsvDialect dialect) {
  std::string text(figure);
  for (char& c : text) {
    if (c == '.') c = dialect.decimal_point;
  }
  return text;
}

std::unique_ptr<ReadingsWriter> make_readings_writer(const OutputOptions& options,
                                                     const calculator::Deck& deck) {
  return make_readings_writer(options, deck, RecordTail{});
}

std::unique_ptr<ReadingsWriter> make_readings_writer(const OutputOptions& options,
                                                     const calculator::Deck& deck,
                                                     const RecordTail& tail) {
  switch (options.format) {
    case Format::text:
      return std::make_unique<TextWriter>(options.hours_minutes, time_columns_for(deck));
    case Format::csv:
      return std::make_unique<CsvWriter>(options.csv, tail);
    case Format::json:
      return std::make_unique<JsonWriter>(tail);
    case Format::svg:
      break;  // no chart of readings: the command line refuses it
  }
  assert(false && "a format without a writer");
  return nullptr;
}

}  // namespace cli
