// The fields of the command line's answers, described once: what a field is called in the text
// and in CSV's header, its key in JSON, and what kind of value it holds, which decides how each
// format writes the value. The readings, the table and the searches' answers all write their CSV
// records and JSON objects through these operations, so a field's names stand here or in the
// one row that describes it, and nowhere else.
//
//   csv_heading(fields::minutes_run, csv_international)  -> "Laufzeit (min)"
//   csv_value(fields::minutes_run, Value::of_number(16.6355457f), csv_german) -> "16,6"
//   json_member(fields::past_end, Value::of_flag(true))  -> "\"past_end\": true"
//   json_value(fields::minutes_run, Value::none())       -> "null"  (CSV: an empty field)
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_format.h"
#include "cli/texts.h"

namespace cli {

// What a value is, and so how each format writes it.
enum class ValueKind : std::uint8_t {
  word,             // a text: text as it is, CSV a field, JSON a string ("L-750")
  figure,           // a figure already laid out, held as a word ("0.5"): CSV with the dialect's
                    // point, JSON a number
  reading,          // a counter reading, as the page shows it ("707", ".4")
  minutes,          // minutes as the page rounds them: "90.1 min" (with --hm also "1:30")
  exact_minutes,    // minutes in their shortest exact decimal: "44.95 min" (with --hm also "0:45")
  difference,       // a difference of minutes, exact, never in hours: "-0.0625 min"
  fine_minutes,     // minutes that CSV and JSON give exactly (70.010124) and the text as the page
                    // rounds them, for a person: "70.0 min" (with --hm also "1:10")
  fine_difference,  // a difference likewise: exact in CSV and JSON, "1.0 min" in the text
  number,           // a number in its shortest exact decimal, without a unit: "1.1035156"
  flag,             // yes or no: text the field's words, CSV 1 or 0, JSON true or false
};

// One field of an answer: a head value or a column of its lines.
struct Field {
  std::string_view heading;    // the text's column heading and CSV's header (CSV adds " (min)"
                               // to minutes); a word's and a flag's column have no heading in
                               // the text
  std::string_view json_name;  // its name in JSON
  ValueKind kind;
  std::string_view yes = {};    // flag: what the text shows when it is set
  std::string_view no = {};     // flag: what the text shows when it is not (empty: nothing)
  bool unit_in_heading = true;  // minutes: CSV's header names the unit (not where the heading
                                // is a cassette's label, as in the table)
};

struct Value {
  std::string word;     // ValueKind::word and figure
  float number = 0;     // the readings and minutes kinds, and number
  bool flag = false;    // ValueKind::flag
  bool absent = false;  // no value: CSV an empty field, JSON null, text an empty cell

  static Value of_word(std::string_view text) { return Value{std::string(text), 0, false}; }
  static Value of_number(float number) { return Value{{}, number, false}; }
  static Value of_flag(bool flag) { return Value{{}, 0, flag}; }
  static Value none() { return Value{{}, 0, false, true}; }
};

// The fields that several answers share.
namespace fields {
inline constexpr Field input{texts::reading, "input", ValueKind::word};  // a reading as typed
inline constexpr Field exact_reading{texts::reading, "reading", ValueKind::number};  // its value
inline constexpr Field reading{texts::reading, "reading", ValueKind::reading};
inline constexpr Field cassette{texts::cassette, "cassette", ValueKind::word};
inline constexpr Field minutes_run{texts::minutes_run, "minutes_run", ValueKind::minutes};
inline constexpr Field minutes_remaining{texts::minutes_remaining, "minutes_remaining",
                                         ValueKind::minutes};
inline constexpr Field past_end{texts::past_end, "past_end", ValueKind::flag, texts::past_end};
}  // namespace fields

// Whether values of `kind` are minutes, with the unit behind them.
bool in_minutes(ValueKind kind);

// The figure of a value of a number kind (or a figure), without a unit, as text shows it and
// as CSV (before its decimal point) and JSON (before json_number) write it.
std::string figure_of(const Field& field, const Value& value);

// The figure of a value as the text shows it, without a unit: figure_of, but the fine kinds
// rounded as the page rounds minutes.
std::string text_figure_of(const Field& field, const Value& value);

// The field's heading as one CSV field, with " (min)" behind minutes.
std::string csv_heading(const Field& field, CsvDialect dialect);

// The value as one CSV field.
std::string csv_value(const Field& field, const Value& value, CsvDialect dialect);

// The value as JSON.
std::string json_value(const Field& field, const Value& value);

// "\"name\": value".
std::string json_member(const Field& field, const Value& value);

// The members of `values` (one per field) joined by ", ".
std::string json_members(std::span<const Field> fields, std::span<const Value> values);

// Fields that every record of a run has behind its own: CSV's last fields, and in JSON members
// behind the record's own values (before its lines). The recorder in effect is such a tail.
struct RecordTail {
  std::span<const Field> fields;
  std::vector<Value> values;  // one per field
};

// The end of a CSV record.
inline constexpr std::string_view csv_record_end = "\r\n";

// A CSV header record for `head`, `columns` and the tail, each field's heading, ending with CR LF.
std::string csv_header(std::span<const Field> head, std::span<const Field> columns,
                       CsvDialect dialect, const RecordTail& tail = {});

// A CSV record of the values of `head`, `columns` and the tail, ending with CR LF.
std::string csv_record(std::span<const Field> head, std::span<const Value> head_values,
                       std::span<const Field> columns, std::span<const Value> values,
                       CsvDialect dialect, const RecordTail& tail = {});

// The tail's JSON members, each with ", " in front of it (nothing for no tail).
std::string json_tail(const RecordTail& tail);

}  // namespace cli
