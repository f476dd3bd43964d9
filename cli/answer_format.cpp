/*
 * Turns one table-shaped answer into text, CSV or JSON, through three writers behind one interface
 * that append to the caller's string. make_answer_writer picks the writer; the caller then calls
 * begin once, add per line in order, and end once. The text writer formats the whole answer at
 * construction to fix its column widths, then formats each line again when it is added. CSV and
 * JSON need no such measuring, and leave the figures to the field functions.
 */
#include "cli/answer_format.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "cli/printable.h"
#include "cli/texts.h"

namespace cli {

namespace {

// --- text ----------------------------------------------------------------------------------

struct TextColumn {
  // Empty for words, flags and the extra hours column.
  std::string heading;
  bool left;  // aligned to the left (words, flags); figures to the right
  // Widest of the heading and the cells; it stays 0 if all of them are empty, and write_line then
  // drops the column.
  std::size_t width = 0;
};

constexpr std::string_view column_gap = "  ";

// Writes an aligned table. The entries of columns_ match the cells of cells_of one to one, not the
// layout's columns, since one minutes field can give two cells.
class TextAnswerWriter final : public AnswerWriter {
 public:
  // Lays out the columns first, then widens them over all lines. `lines` is read only here and not
  // kept, so it need not outlive the constructor.
  TextAnswerWriter(AnswerLayout layout, bool hours_minutes,
                   std::span<const std::vector<Value>> lines)
      : layout_(std::move(layout)), hours_minutes_(hours_minutes), any_line_(!lines.empty()) {
    for (const Field& field : layout_.columns) {
      const bool left = field.kind == ValueKind::word || field.kind == ValueKind::flag;
      // Words (the cassette's label) and flags (a remark) speak for themselves, as the labels
      // and remarks of the readings do: no heading over them.
      columns_.push_back({left ? "" : std::string(field.heading), left});
      // The hours column must directly follow its figure, the order in which cells_of pushes the
      // two cells.
      if (with_hours(field.kind)) columns_.push_back({"", false});
    }
    for (TextColumn& column : columns_) column.width = columns_of(column.heading);
    for (const std::vector<Value>& line : lines) {
      const std::vector<std::string> cells = cells_of(line);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        columns_[i].width = std::max(columns_[i].width, columns_of(cells[i]));
      }
    }
  }

  // Writes the headline and, where there is one, the row of headings.
  void begin(std::string& out) override {
    if (!any_line_) return;
    for (const std::string& line : layout_.headline) out += line + "\n";
    // If every heading is empty, write_line would still put out a blank line, so the row is left
    // out.
    const bool any_heading =
        std::any_of(columns_.begin(), columns_.end(),
                    [](const TextColumn& column) { return !column.heading.empty(); });
    if (any_heading) {
      std::vector<std::string> headings;
      for (const TextColumn& column : columns_) headings.push_back(column.heading);
      write_line(out, headings);
    }
  }

  void add(std::string& out, const AnswerLine& line) override {
    assert(any_line_ && "a line the widths were not measured for");
    write_line(out, cells_of(line.values));
  }

  void end(std::string& out) override {
    if (!any_line_) return;
    if (!layout_.notes.empty()) out += '\n';
    for (const std::string& note : layout_.notes) out += note + "\n";
  }

 private:
  // The cells of one line, used both for measuring and for writing, so that the two cannot differ.
  // Values are matched to columns by position.
  std::vector<std::string> cells_of(std::span<const Value> values) const {
    assert(values.size() == layout_.columns.size());
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Field& field = layout_.columns[i];
      const Value& value = values[i];
      switch (field.kind) {
        case ValueKind::word:
          cells.push_back(value.word);
          break;
        case ValueKind::flag:
          cells.emplace_back(value.flag ? field.yes : field.no);
          break;
        default:
          cells.push_back(text_figure_of(field, value));
          // The unit is part of the cell and so counts in the width: "90.1 min" takes 8 columns,
          // as many as its heading "Laufzeit".
          if (in_minutes(field.kind)) cells.back() += " " + std::string(texts::minutes);
          if (with_hours(field.kind)) cells.push_back(hours_minutes_text(value.number));
          break;
      }
    }
    return cells;
  }

  // Differences are in minutes too but get no hours column. The constructor and cells_of both ask
  // here, which keeps columns and cells in step.
  bool with_hours(ValueKind kind) const {
    return hours_minutes_ && (kind == ValueKind::minutes || kind == ValueKind::exact_minutes ||
                              kind == ValueKind::fine_minutes);
  }

  // Pads each cell to its column and strips the spaces at the end, which a left-aligned last
  // column would leave. For "L-750" and "707" under "Zählwerkstand" (13 wide), the line is the
  // label, the gap of 2, 10 spaces of padding, then the figure.
  void write_line(std::string& out, const std::vector<std::string>& cells) const {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (columns_[i].width == 0) continue;  // a flag that no line has set
      // Tested on the line, not on i == 0, so that dropped columns at the start leave no gap
      // behind.
      if (!line.empty()) line += column_gap;
      assert(columns_of(cells[i]) <= columns_[i].width &&
             "a line the widths were not measured for");
      // An unsigned subtraction: a cell wider than its column would wrap to a huge padding, hence
      // the assertion before it.
      const std::size_t padding = columns_[i].width - columns_of(cells[i]);
      if (!columns_[i].left) line.append(padding, ' ');
      line += cells[i];
      if (columns_[i].left) line.append(padding, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }

  AnswerLayout layout_;
  bool hours_minutes_;
  bool any_line_;                    // some line will be added: without one nothing is written
  std::vector<TextColumn> columns_;  // a figure in hours and minutes has its own
};

// --- csv -----------------------------------------------------------------------------------

class CsvAnswerWriter final : public AnswerWriter {
 public:
  // Header and records are built from the same layout, dialect and tail, so their fields line up.
  CsvAnswerWriter(AnswerLayout layout, CsvDialect dialect, RecordTail tail)
      : layout_(std::move(layout)), dialect_(dialect), tail_(std::move(tail)) {}

  void begin(std::string& out) override {
    out += csv_header(layout_.head, layout_.columns, dialect_, tail_);
  }

  void add(std::string& out, const AnswerLine& line) override {
    out += csv_record(layout_.head, layout_.head_values, layout_.columns, line.values, dialect_,
                      tail_);
  }

  void end(std::string&) override {}

 private:
  AnswerLayout layout_;
  CsvDialect dialect_;
  RecordTail tail_;
};

// --- json ----------------------------------------------------------------------------------

class JsonAnswerWriter final : public AnswerWriter {
 public:
  // Writes the object piecewise: begin leaves the array open, and the text is valid JSON only
  // after end.
  JsonAnswerWriter(AnswerLayout layout, RecordTail tail)
      : layout_(std::move(layout)), tail_(std::move(tail)) {}

  void begin(std::string& out) override {
    out += "{";
    for (std::size_t i = 0; i < layout_.head.size(); ++i) {
      // The comma can follow every member, because the array of lines always comes after them. The
      // tail's members go before the array too.
      out += json_member(layout_.head[i], layout_.head_values[i]) + ", ";
    }
    for (std::size_t i = 0; i < tail_.fields.size(); ++i) {
      out += json_member(tail_.fields[i], tail_.values[i]) + ", ";
    }
    out += json_string(layout_.lines_name) + ": [";
  }

  void add(std::string& out, const AnswerLine& line) override {
    out += first_ ? "\n" : ",\n";
    first_ = false;
    out += "  {" + json_members(layout_.columns, line.values) + "}";
  }

  // Without lines the array closes at once as "[]}"; otherwise the bracket gets a line of its own.
  void end(std::string& out) override { out += first_ ? "]}\n" : "\n]}\n"; }

 private:
  AnswerLayout layout_;
  RecordTail tail_;
  bool first_ = true;  // no line written yet: no comma before it
};

}  // namespace

// The layout is moved into the writer and the tail copied, but lines_name is a view whose
// characters must outlive the writer. The svg format has no writer here: it trips the assertion,
// or yields null where assertions are compiled out.
std::unique_ptr<AnswerWriter> make_answer_writer(const OutputOptions& options, AnswerLayout layout,
                                                 std::span<const std::vector<Value>> lines,
                                                 const RecordTail& tail) {
  assert(layout.head.size() == layout.head_values.size());
  switch (options.format) {
    case Format::text:
      return std::make_unique<TextAnswerWriter>(std::move(layout), options.hours_minutes, lines);
    case Format::csv:
      return std::make_unique<CsvAnswerWriter>(std::move(layout), options.csv, tail);
    case Format::json:
      return std::make_unique<JsonAnswerWriter>(std::move(layout), tail);
    case Format::svg:
      break;  // the calibration's chart is drawn whole (calibration_chart)
  }
  assert(false && "a format without an answer writer");
  return nullptr;
}

}  // namespace cli
