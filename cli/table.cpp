/*
 * Turns a range of counter readings into exact decimal steps and writes the table's lines as text,
 * CSV, JSON or an SVG chart. Numbers are held as whole units with a count of decimals, and the
 * grid brings its bounds and step to one scale, so that no step gathers rounding errors. Each
 * writer takes begin once, add per line in the order of the readings, then end once, and appends
 * to the string it is handed. Text, CSV and JSON put out a line as it comes, while the chart stays
 * silent until end.
 */
#include "cli/table.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "calculator/tape_model.h"
#include "cli/chart.h"
#include "cli/fields.h"
#include "cli/reading.h"
#include "cli/texts.h"

namespace cli {

namespace {

// Integer arithmetic keeps the scaling exact; an exponent above 18 would no longer fit
// std::int64_t.
std::int64_t power_of_ten(int exponent) {
  std::int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

// Scales only upward, as fewer decimals would drop digits: 1.5 is 15 units with 1 decimal, and in
// 3 decimals 15 * 100 = 1500 units.
std::int64_t in_decimals(const TableNumber& number, int decimals) {
  assert(number.decimals <= decimals);
  return number.units * power_of_ten(decimals - number.decimals);
}

// Keeps the order of `columns`, whose entries must be valid indices of cassette_rows.
std::vector<std::string_view> labels_of(std::span<const std::size_t> columns) {
  std::vector<std::string_view> labels;
  for (const std::size_t row : columns) labels.push_back(calculator::cassette_rows[row].label);
  return labels;
}

// --- text ----------------------------------------------------------------------------------

constexpr std::string_view reading_heading = fields::reading.heading;
constexpr std::size_t reading_width = texts::reading_columns;  // as wide as its heading
constexpr std::size_t cell_width = 8;  // a blank at least, then "L-125" or "250.0"
// Even a table with every cassette once stays within the width of a text page.
static_assert(reading_width + calculator::cassette_row_count * cell_width <= text_columns);

// Width counts bytes. A text as wide as the column or wider goes out whole, without a blank before
// it.
void append_right(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// Drops the padding that empty cells at the end of a line leave behind; the loop stops at the
// previous line's LF at the latest.
void end_text_line(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

class TextTableWriter final : public TableWriter {
 public:
  explicit TextTableWriter(std::span<const std::size_t> columns) : labels_(labels_of(columns)) {}

  void begin(std::string& out) override { header(out); }

  void add(std::string& out, const TableLine& line) override {
    // The heading is repeated before the line that opens a new page, not after the one that fills
    // a page, so a table ending on a full page has no heading without lines under it. The test for
    // zero keeps the first heading, written by begin, from being doubled.
    if (lines_ > 0 && lines_ % table_lines_per_page == 0) {
      out += '\n';
      header(out);
    }
    ++lines_;
    append_right(out, line.reading, reading_width);
    for (const std::optional<float>& minutes : line.minutes_run) {
      // An empty cell is still padded to its width, or the cassettes to its right would slip under
      // the wrong label.
      append_right(out, minutes ? minutes_text(*minutes) : "", cell_width);
    }
    end_text_line(out);
  }

  void end(std::string&) override {}

 private:
  void header(std::string& out) const {
    out += reading_heading;
    for (const std::string_view label : labels_) append_right(out, label, cell_width);
    end_text_line(out);
  }

  std::vector<std::string_view> labels_;  // the column headings
  std::size_t lines_ = 0;                 // lines written so far
};

// --- csv and json --------------------------------------------------------------------------

// A line's reading, as the grid wrote it, and one column of the minutes run per cassette, named
// by its label; JSON gathers the columns in an object named as the minutes run are.
constexpr Field reading_field{fields::reading.heading, fields::reading.json_name,
                              ValueKind::figure};

class TableFields {
 public:
  explicit TableFields(std::span<const std::size_t> columns) {
    for (const std::string_view label : labels_of(columns)) {
      columns_.push_back(Field{label, label, ValueKind::minutes, {}, {}, false});
    }
  }

  std::span<const Field> columns() const { return columns_; }

  // One value per cell, empty ones included, because values and columns() are matched by position.
  static std::vector<Value> values_of(const TableLine& line) {
    std::vector<Value> values;
    for (const std::optional<float>& minutes : line.minutes_run) {
      values.push_back(minutes ? Value::of_number(*minutes) : Value::none());
    }
    return values;
  }

 private:
  std::vector<Field> columns_;
};

class CsvTableWriter final : public TableWriter {
 public:
  CsvTableWriter(CsvDialect dialect, std::span<const std::size_t> columns, RecordTail tail)
      : dialect_(dialect), fields_(columns), tail_(std::move(tail)) {}

  void begin(std::string& out) override {
    out += csv_header({&reading_field, 1}, fields_.columns(), dialect_, tail_);
  }

  void add(std::string& out, const TableLine& line) override {
    // The reading goes out as the grid's text rather than by way of a float, which could not hold
    // every decimal exactly.
    const Value reading = Value::of_word(line.reading);
    out += csv_record({&reading_field, 1}, {&reading, 1}, fields_.columns(),
                      TableFields::values_of(line), dialect_, tail_);
  }

  void end(std::string&) override {}

 private:
  CsvDialect dialect_;
  TableFields fields_;
  RecordTail tail_;
};

class JsonTableWriter final : public TableWriter {
 public:
  JsonTableWriter(std::span<const std::size_t> columns, RecordTail tail)
      : fields_(columns), tail_(std::move(tail)) {}

  void begin(std::string& out) override { out += "["; }

  void add(std::string& out, const TableLine& line) override {
    // The separator stands before each object, so no line needs to know whether another follows.
    out += first_ ? "\n" : ",\n";
    first_ = false;
    out += "  {" + json_member(reading_field, Value::of_word(line.reading)) + json_tail(tail_) +
           ", " + json_string(fields::minutes_run.json_name) + ": {" +
           json_members(fields_.columns(), TableFields::values_of(line)) + "}}";
  }

  // A table without lines becomes "[]"; otherwise the bracket closes on a line of its own.
  void end(std::string& out) override { out += first_ ? "]\n" : "\n]\n"; }

 private:
  TableFields fields_;
  RecordTail tail_;
  bool first_ = true;  // no line written yet: no comma before it
};

// --- svg -----------------------------------------------------------------------------------

// The chart needs every line before it can choose its scales: the lines are gathered, and the
// whole document goes out at the end. A cassette's curve ends where its cell first stays empty,
// which is the end of its tape.
class SvgTableWriter final : public TableWriter {
 public:
  SvgTableWriter(std::span<const std::size_t> columns, std::vector<std::string> subtitle,
                 bool to_the_tapes_end)
      : to_the_tapes_end_(to_the_tapes_end) {
    chart_.title = std::string(texts::table_title);
    chart_.subtitle = std::move(subtitle);
    chart_.x_axis = std::string(fields::reading.heading);
    chart_.y_axis =
        std::string(fields::minutes_run.heading) + " (" + std::string(texts::minutes) + ")";
    for (const std::string_view label : labels_of(columns)) {
      chart_.curves.push_back(ChartCurve{
          std::string(label), {}, false, std::string(texts::tape_end) + " " + std::string(label)});
    }
  }

  void begin(std::string&) override {}

  void add(std::string&, const TableLine& line) override {
    // Curves were made in the order of the columns, so index i means the same cassette in both; a
    // line needs a cell for each curve.
    for (std::size_t i = 0; i < chart_.curves.size(); ++i) {
      ChartCurve& curve = chart_.curves[i];
      const std::optional<float>& minutes = line.minutes_run[i];
      if (curve.ends) continue;
      if (!minutes) {
        // Empty cells before the first point do not end a curve. Cells of empty, 10.0, 20.0, empty
        // give two points, and the fourth cell ends the curve; whatever follows is ignored.
        curve.ends = !curve.points.empty();
        continue;
      }
      // The point is built from the same rounded text that the text table shows.
      curve.points.push_back(chart_point(std::string(line.reading), minutes_text(*minutes)));
    }
  }

  void end(std::string& out) override {
    // A curve filled up to the last line never met the empty cell that marks its end in add, so
    // the mark is set here. Without the flag such a curve merely stops with the range asked for. A
    // curve without points gets no mark.
    if (to_the_tapes_end_) {
      for (ChartCurve& curve : chart_.curves) curve.ends = !curve.points.empty();
    }
    out += svg_chart(chart_);
  }

 private:
  Chart chart_;
  bool to_the_tapes_end_;  // the lines stop where the last cassette is past its end
};

}  // namespace

// Takes an optional minus, digits and one point or comma: "-1,50" gives -150 units with 2
// decimals, so trailing zeros count. "5." and ".5" pass, while "", "-", "." and a plus sign do
// not. A second point fails as a character that is no digit.
std::optional<TableNumber> parse_table_number(std::string_view text) {
  TableNumber number;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find_first_of(".,");
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Checked before any digit is added up, which bounds the size of units; leading zeros count
  // towards the limit.
  if (whole.size() > table_max_whole_digits || fraction.size() > table_max_decimals) {
    return std::nullopt;
  }
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      number.units = number.units * 10 + (c - '0');
    }
  }
  number.decimals = static_cast<int>(fraction.size());
  if (negative) number.units = -number.units;
  return number;
}

// The finest of the numbers given sets the scale: from 1 with step 0.25 becomes 100 and 25 units
// in 2 decimals. The step must be positive, since reading finds the end by passing `to`.
TableGrid::TableGrid(const TableRange& range) {
  assert(range.step.units > 0);
  decimals_ = std::max(range.from.decimals, range.step.decimals);
  if (range.to) decimals_ = std::max(decimals_, range.to->decimals);
  from_ = in_decimals(range.from, decimals_);
  step_ = in_decimals(range.step, decimals_);
  if (range.to) to_ = in_decimals(*range.to, decimals_);
}

std::optional<std::string> TableGrid::reading(std::size_t index) const {
  // Each reading is computed from its index, not from the one before, so they can be asked for in
  // any order.
  const std::int64_t units = from_ + static_cast<std::int64_t>(index) * step_;
  // `to` itself still belongs to the grid, but is not forced into it: from 0 to 10 by 3 gives 0,
  // 3, 6, 9. Without `to` the grid has no end, and the caller has to stop.
  if (to_ && units > *to_) return std::nullopt;
  // Negated as unsigned, because the lowest std::int64_t has no positive counterpart.
  const std::uint64_t magnitude =
      units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string digits = std::to_string(magnitude);
  const auto decimals = static_cast<std::size_t>(decimals_);
  // Zeros in front guarantee a digit before the point: 5 units in 2 decimals become "005", then
  // "0.05".
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
  return (units < 0 ? "-" : "") + digits;
}

// The writers read `columns` only while they are constructed, so the span need not outlive this
// call. Lines added later must have their cells in that same order.
std::unique_ptr<TableWriter> make_table_writer(const OutputOptions& options,
                                               std::span<const std::size_t> columns,
                                               const TableContext& context) {
  const RecordTail& tail = context.tail;
  switch (options.format) {
    case Format::text:
      return std::make_unique<TextTableWriter>(columns);
    case Format::csv:
      return std::make_unique<CsvTableWriter>(options.csv, columns, tail);
    case Format::json:
      return std::make_unique<JsonTableWriter>(columns, tail);
    case Format::svg:
      return std::make_unique<SvgTableWriter>(columns, context.subtitle, context.to_the_tapes_end);
  }
  assert(false && "a format without a table writer");
  return nullptr;
}

}  // namespace cli
