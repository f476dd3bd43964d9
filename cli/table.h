// The printable table: the minutes run per cassette for counter readings in even steps.
//
// The readings of the table are decimal numbers counted exactly, from A in steps of S, and each
// is computed as if it had been typed: line i has the text of A + i x S, with as many decimals as
// the most precise of A, B and S, and that text is read like any other reading. So the table's
// line 150 shows what `spulenlauf 150` shows, with no drift from adding up binary fractions.
//
// As text (at most 80 columns, the header again after every 60 lines, for printing):
//   Zählwerkstand   L-125   L-250   L-370   L-500   L-750   L-830   L-960
//               0     0.0     0.0     0.0     0.0     0.0     0.0     0.0
//             200    32.9    32.9    20.1    20.1    19.8    19.6    19.6
//             250            40.9 ...
// a cell left empty where its cassette is past the end of its tape. As CSV one table with the
// same columns and empty fields; as JSON an array of lines with null for such a cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fields.h"
#include "cli/output_format.h"

namespace cli {

// A decimal number of the table's range: units x 10^-decimals.
struct TableNumber {
  std::int64_t units = 0;  // the digits as a whole number, with the sign
  int decimals = 0;        // 0..table_max_decimals

  bool operator==(const TableNumber&) const = default;
};

// The most decimals a number of the range may have, and the most digits before its point: with
// these a line's reading is counted exactly in 64 bits whatever the number of lines.
inline constexpr int table_max_decimals = 4;
inline constexpr int table_max_whole_digits = 9;

// `text` as a number of the range: an optional "-", digits, optionally a point or a comma and
// more digits, at least one digit in all; at most table_max_whole_digits before the point and
// table_max_decimals after it. Nothing for any other text. "12,5" -> {125, 1}; "-.5" -> {-5, 1}.
std::optional<TableNumber> parse_table_number(std::string_view text);

struct TableRange {
  TableNumber from{0, 0};         // the first line's reading
  std::optional<TableNumber> to;  // the last reading shown; none: up to where every cassette
                                  // of the table has run past its end
  TableNumber step{50, 0};        // between lines; above zero

  bool operator==(const TableRange&) const = default;
};

// The reading texts of the table's lines.
class TableGrid {
 public:
  explicit TableGrid(const TableRange& range);

  // The reading of line `index` (0 for the first) as text, with the grid's decimals: "0", "50",
  // or with a step of 0.5 "0.0", "0.5". Nothing when it lies beyond the range's end.
  std::optional<std::string> reading(std::size_t index) const;

  // Whether the table ends only where every cassette is past its end.
  bool open_ended() const { return !to_.has_value(); }

 private:
  std::int64_t from_ = 0;           // in units of 10^-decimals_
  std::optional<std::int64_t> to_;  // likewise
  std::int64_t step_ = 0;           // likewise
  int decimals_ = 0;                // of every reading text
};

// One line of the table: the minutes run of each cassette, nothing where it is past its end.
struct TableLine {
  std::string_view reading;                           // as the grid wrote it
  std::span<const std::optional<float>> minutes_run;  // one per column
};

// A record for each line of the table.
using TableWriter = RecordWriter<TableLine>;

// The header repeats after this many lines of the text table, so that each printed page has one.
inline constexpr std::size_t table_lines_per_page = 60;

// What a table is written with beside its lines.
struct TableContext {
  std::vector<std::string> subtitle;  // a chart's lines under its title
  RecordTail tail;                    // the fields that end CSV's records and JSON's lines
  bool to_the_tapes_end = false;      // the table runs to where every cassette is past its end
                                      // (no --to): each cassette's last line is its tape's end
};

// A writer for a table with one column per cassette of `columns` (indices in
// calculator::cassette_rows). As SVG (chart.h) the minutes run against the reading, one curve per
// cassette, each tape's end marked: where its cells end, or with to_the_tapes_end at its last
// line.
std::unique_ptr<TableWriter> make_table_writer(const OutputOptions& options,
                                               std::span<const std::size_t> columns,
                                               const TableContext& context = {});

}  // namespace cli
