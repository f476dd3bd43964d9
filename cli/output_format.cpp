#include "cli/output_format.h"

#include <cassert>

#include "calculator/tape_model.h"
#include "cli/texts.h"
#include "console/number_output.h"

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
// remaining, and the remark behind two more blanks. The widths take the widest figures of the
// model ("38770.6", "-38520.6", "646:11", "-642:01"), so the columns stay aligned throughout.
constexpr std::size_t run_width = 7;
constexpr std::size_t remaining_width = 8;
constexpr std::size_t run_hm_width = 6;
constexpr std::size_t remaining_hm_width = 7;
constexpr std::string_view gap = "  ";

class TextWriter final : public ReadingsWriter {
 public:
  explicit TextWriter(bool hours_minutes) : hours_minutes_(hours_minutes) {}

  void begin(std::string&) override {}

  void add(std::string& out, const ReadingResult& result) override {
    if (!first_) out += '\n';
    first_ = false;
    out += texts::reading;
    out += ": ";
    out += reading_text(result.reading);
    out += '\n';
    // The headings stand over the minutes; the hours and minutes beside them need none.
    out += std::string(5 + gap.size(), ' ');
    out += right(texts::minutes_run, run_width + 1 + texts::minutes.size());
    if (hours_minutes_) out += std::string(gap.size() + run_hm_width, ' ');
    out += gap;
    out += right(texts::minutes_remaining, remaining_width + 1 + texts::minutes.size());
    out += '\n';
    for (const CassetteFigures& figures : result.cassettes) {
      out += label_of(figures);
      out += gap;
      time_columns(out, figures.minutes_run, run_width, run_hm_width);
      out += gap;
      time_columns(out, figures.minutes_remaining, remaining_width, remaining_hm_width);
      if (figures.past_end()) {
        out += gap;
        out += texts::past_end;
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
  bool first_ = true;   // no reading written yet: no blank line before it
};

// --- csv -----------------------------------------------------------------------------------

constexpr std::string_view csv_record_end = "\r\n";

class CsvWriter final : public ReadingsWriter {
 public:
  explicit CsvWriter(CsvDialect dialect) : dialect_(dialect) {}

  void begin(std::string& out) override {
    const auto in_minutes = [](std::string_view what) {
      return std::string(what) + " (" + std::string(texts::minutes) + ")";
    };
    const std::string header[] = {
        std::string(texts::reading), std::string(texts::cassette), in_minutes(texts::minutes_run),
        in_minutes(texts::minutes_remaining), std::string(texts::past_end)};
    for (std::size_t i = 0; i < std::size(header); ++i) {
      if (i > 0) out += dialect_.separator;
      out += csv_field(header[i], dialect_);
    }
    out += csv_record_end;
  }

  void add(std::string& out, const ReadingResult& result) override {
    const std::string input = csv_field(result.input, dialect_);
    for (const CassetteFigures& figures : result.cassettes) {
      out += input;
      out += dialect_.separator;
      out += label_of(figures);
      out += dialect_.separator;
      out += csv_figure(minutes_text(figures.minutes_run), dialect_);
      out += dialect_.separator;
      out += csv_figure(minutes_text(figures.minutes_remaining), dialect_);
      out += dialect_.separator;
      out += figures.past_end() ? '1' : '0';
      out += csv_record_end;
    }
  }

  void end(std::string&) override {}

 private:
  CsvDialect dialect_;
};

// --- json ----------------------------------------------------------------------------------

class JsonWriter final : public ReadingsWriter {
 public:
  void begin(std::string& out) override { out += "[\n"; }

  void add(std::string& out, const ReadingResult& result) override {
    if (!first_) out += ",\n";
    first_ = false;
    out += "  {\"input\": ";
    out += json_string(result.input);
    out += ", \"reading\": ";
    out += json_number(reading_text(result.reading));
    out += ", \"cassettes\": [";
    for (std::size_t i = 0; i < result.cassettes.size(); ++i) {
      const CassetteFigures& figures = result.cassettes[i];
      out += i == 0 ? "\n" : ",\n";
      out += "    {\"cassette\": ";
      out += json_string(label_of(figures));
      out += ", \"minutes_run\": ";
      out += json_number(minutes_text(figures.minutes_run));
      out += ", \"minutes_remaining\": ";
      out += json_number(minutes_text(figures.minutes_remaining));
      out += ", \"past_end\": ";
      out += figures.past_end() ? "true" : "false";
      out += '}';
    }
    out += "\n  ]}";
  }

  void end(std::string& out) override { out += first_ ? "]\n" : "\n]\n"; }

 private:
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
  long total = 0;
  for (const char c : std::string_view(whole).substr(negative ? 1 : 0)) {
    assert(c >= '0' && c <= '9');
    total = total * 10 + (c - '0');
  }
  const long hours = total / 60;
  const long rest = total % 60;
  std::string text = negative ? "-" : "";
  text += std::to_string(hours);
  text += ':';
  text += static_cast<char>('0' + rest / 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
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

std::unique_ptr<ReadingsWriter> make_readings_writer(const OutputOptions& options) {
  switch (options.format) {
    case Format::text:
      return std::make_unique<TextWriter>(options.hours_minutes);
    case Format::csv:
      return std::make_unique<CsvWriter>(options.csv);
    case Format::json:
      return std::make_unique<JsonWriter>();
  }
  assert(false && "a format without a writer");
  return nullptr;
}

}  // namespace cli
