// The output formats of the command line: the figures of readings as UTF-8 text, as CSV and as
// JSON, built as bytes; writing them out is the caller's.
//
// Every figure is laid out by number output exactly as the result page lays it out, the minutes
// by the field "####.#" (rounded half up to one decimal) and the reading by the free format, and
// only the blanks and the overflow marker "%" of the page's fixed width are left off:
//   minutes_text(16.6355457f) -> "16.6"     (the page: "  16.6")
//   minutes_text(38770.5625f) -> "38770.6"  (the page: "%38770.6")
//   reading_text(0.4f)        -> ".4"       (the page: "Zählwerkstand: .4 ")
//
// text, for a person at a terminal (at most 80 columns, no trailing blanks, LF line ends):
//   Zählwerkstand: 235
//             Laufzeit      Restzeit
//   L-125     41.2 min     -11.2 min  Bandende überschritten
//   L-250     41.2 min      23.8 min
// csv (RFC 4180: CR LF record ends, fields quoted where needed), one record per cassette:
//   Zählwerkstand,Kassette,Laufzeit (min),Restzeit (min),Bandende überschritten
//   235,L-125,41.2,-11.2,1
// and for German spreadsheets semicolons and decimal commas: 235;L-125;41,2;-11,2;1
// json, one document for the whole run, written reading by reading; the reading as the shortest
// decimal that reads back as its binary32 (29788.635 where the page shows 29788.63):
//   [
//     {"input": "235", "reading": 235, "cassettes": [
//       {"cassette": "L-125", "minutes_run": 41.2, "minutes_remaining": -11.2, "past_end": true},
//       ...
//     ]}
//   ]
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/reading.h"

namespace cli {

enum class Format : std::uint8_t {
  text,  // UTF-8 lines for a person
  csv,   // RFC 4180
  json,  // one JSON document
  svg,   // a chart (chart.h): the table and the calibration only
};

// How CSV separates fields and writes the decimal point.
struct CsvDialect {
  char separator;      // between fields
  char decimal_point;  // in every figure

  bool operator==(const CsvDialect&) const = default;
};
inline constexpr CsvDialect csv_international{',', '.'};
inline constexpr CsvDialect csv_german{';', ','};  // what German spreadsheets read

struct OutputOptions {
  Format format = Format::text;
  CsvDialect csv = csv_international;  // for Format::csv
  bool hours_minutes = false;          // text: each time also as hours and minutes

  bool operator==(const OutputOptions&) const = default;
};

// A minutes value as the page's field "####.#" shows it, without the field's leading blanks and
// overflow marker: "16.6", "0.0", "-0.0" (a negative value that rounds to zero keeps its sign),
// "-11.2", "38770.6".
std::string minutes_text(float minutes);

// The widest line of the text layouts, in columns.
inline constexpr std::size_t text_columns = 80;

// A minutes value in hours and whole minutes, rounded half up to the minute as the page rounds:
// "0:17" for 16.6355457, "1:05" for 65.0, "-0:11" for -11.1528473, "646:11" for 38770.5625;
// "0:00" for every value that rounds to no minute, -0.3 included.
std::string hours_minutes_text(float minutes);

// The widths of the text's time columns: as wide as the widest figure that `deck` gives for any
// reading of any cassette, so that the columns of a run stay aligned. For Deck{} they are those of
// L-125 at the largest reading: {7, 8, 7, 8} for "64775.9", "-64745.9", "1079:36", "-1079:06".
struct TimeColumns {
  std::size_t run;           // minutes run
  std::size_t remaining;     // minutes remaining
  std::size_t run_hm;        // hours and minutes run
  std::size_t remaining_hm;  // hours and minutes remaining

  bool operator==(const TimeColumns&) const = default;
};
TimeColumns time_columns_for(const calculator::Deck& deck);

// A counter reading as the page shows it behind "Zählwerkstand:", in free format without its
// sign position's blank: "100", ".4", "-5", "29788.63", "1.234568E+07".
std::string reading_text(float reading);

// `figure` (a text of minutes_text or reading_text, or a table line's reading) as a JSON number: a
// "0" before a point that starts it ("-.5" -> "-0.5"); the rest is already JSON.
std::string json_number(std::string_view figure);

// `text` as a JSON string, quoted, with '"', '\' and control bytes escaped.
std::string json_string(std::string_view text);

// `field` as one CSV field: as it is, unless it holds the separator, a quote, CR or LF, then in
// quotes with each quote doubled.
std::string csv_field(std::string_view field, CsvDialect dialect);

// `figure` with its decimal point written as the dialect's.
std::string csv_figure(std::string_view figure, CsvDialect dialect);

// One reading that was computed: the text as it was typed, its value and its rows.
struct ReadingResult {
  std::string_view input;                      // as typed, for CSV and JSON
  float reading;                               // the value read from it
  std::span<const CassetteFigures> cassettes;  // the rows, in the order to show
};

// Writes the records of one run in one format: begin comes first, then add for each record,
// then end; each appends its bytes to `out`, so that the caller decides when they go out.
template <class Record>
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  virtual void begin(std::string& out) = 0;
  virtual void add(std::string& out, const Record& record) = 0;
  virtual void end(std::string& out) = 0;
};

// A record for each reading that was computed; a failed reading writes nothing.
using ReadingsWriter = RecordWriter<ReadingResult>;

struct RecordTail;  // fields.h

// The text's time columns are as wide as time_columns_for(deck) says; CSV's records and JSON's
// objects end with `tail`'s fields.
std::unique_ptr<ReadingsWriter> make_readings_writer(const OutputOptions& options,
                                                     const calculator::Deck& deck = {});
std::unique_ptr<ReadingsWriter> make_readings_writer(const OutputOptions& options,
                                                     const calculator::Deck& deck,
                                                     const RecordTail& tail);

}  // namespace cli
